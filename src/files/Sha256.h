#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace cardgen {

// SHA-256 of bytes fed in pieces, as lower-case hex.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::string_view bytes) noexcept;
    [[nodiscard]] std::string hex();

    [[nodiscard]] static std::string of(std::string_view bytes);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace cardgen
