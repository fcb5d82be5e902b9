#pragma once

#include "engine/DigitBlock.h"

#include <string>

namespace cardgen {

// The card numbers a batch holds in the register's claims, as its lines write them.
// A check character is one more character after the running number, so a block of
// a batch with check characters holds every card number with one more digit there:
// its own card numbers, whose check character is a digit, and the plain card numbers
// of the same decade. A letter as check character meets only a batch of the same
// running numbers, which holds the same decades.
[[nodiscard]] DigitBlock claimedBlock(const DigitBlock& made, const std::string& checkScheme);

// A card number of the claims as the batch writes it: with its own check character.
[[nodiscard]] std::string writtenCard(const std::string& claimedCard, const std::string& checkScheme);

} // namespace cardgen
