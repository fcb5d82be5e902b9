#pragma once

#include "files/Sha256.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace cardgen {

// The size and SHA-256 of a list's bytes as they went out, taken once for all who
// need them: the hash file's first line names the list by it, the register keeps it.
class ListDigest {
public:
    void add(std::span<const char> bytes) noexcept {
        sha256_.add({bytes.data(), bytes.size()});
        size_ += static_cast<std::int64_t>(bytes.size());
    }
    [[nodiscard]] std::int64_t size() const noexcept { return size_; }
    // Lower-case hex of the bytes so far; the first call ends the digest.
    [[nodiscard]] const std::string& sha256() {
        if (!hex_) {
            hex_ = sha256_.hex();
        }
        return *hex_;
    }

private:
    Sha256 sha256_;
    std::int64_t size_ = 0;
    std::optional<std::string> hex_;
};

} // namespace cardgen
