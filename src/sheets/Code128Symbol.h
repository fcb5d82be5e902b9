#pragma once

#include <string>
#include <string_view>
#include <vector>

struct zint_symbol;

namespace cardgen {

// A Code 128 symbol as a row of bars, in modules (narrowest bar widths), quiet
// zones not included. One object is reused from card to card.
class Code128Symbol {
public:
    struct Bar {
        int start;
        int width;
    };

    Code128Symbol();
    ~Code128Symbol();
    Code128Symbol(const Code128Symbol&) = delete;
    Code128Symbol& operator=(const Code128Symbol&) = delete;

    // Encodes printable ASCII text; false, with error() saying why, otherwise.
    [[nodiscard]] bool encode(std::string_view text);
    [[nodiscard]] int modules() const noexcept { return modules_; }
    [[nodiscard]] const std::vector<Bar>& bars() const noexcept { return bars_; }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

    // The quiet zone each side needs, in modules.
    static constexpr int kQuietModules = 10;
    // Bars are one to four modules wide.
    static constexpr int kWidestBar = 4;

private:
    zint_symbol* symbol_;
    int modules_ = 0;
    std::vector<Bar> bars_;
    std::string error_;
};

} // namespace cardgen
