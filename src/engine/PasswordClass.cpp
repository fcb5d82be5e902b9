#include "engine/PasswordClass.h"

namespace cardgen {

const CharacterTable& characterTable(PasswordMode mode) {
    using namespace passwordClasses;
    switch (mode) {
    case PasswordMode::Digits:
        return kDigitsTable;
    case PasswordMode::LowerLetters:
        return kLowerTable;
    case PasswordMode::UpperLetters:
        return kUpperTable;
    case PasswordMode::MixedCaseLetters:
        return kMixedTable;
    case PasswordMode::DigitsLower:
        return kDigitsLowerTable;
    case PasswordMode::DigitsUpper:
        return kDigitsUpperTable;
    }
    throw std::invalid_argument("Unknown password mode.");
}

} // namespace cardgen
