#pragma once

#include <stdexcept>

namespace cardgen {

// A key, the keyring or GnuPG itself cannot be used as asked; the message says why.
class SealingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace cardgen
