#pragma once

#include <stdexcept>
#include <string>

namespace cardgen {

// The register could not be opened, read or written; what() is a whole sentence
// for the user, naming the register but never a password.
class RegisterError : public std::runtime_error {
public:
    explicit RegisterError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace cardgen
