#pragma once

#include "sheets/SheetSettings.h"

#include <string>
#include <string_view>

namespace cardgen {

// --sheet, --caption and --qr: how --format pdf lays the cards out.
struct SheetOptions {
    SheetSettings settings;
    // The last of these options given, for the message when there is no --format pdf.
    std::string_view given;

    // Each gives what is wrong with the value, or empty.
    [[nodiscard]] std::string setSheet(std::string_view name);
    [[nodiscard]] std::string setCaption(std::string_view text);
    [[nodiscard]] std::string setQr();
    // What is wrong with them for a run of this format, or empty.
    [[nodiscard]] std::string check(bool pdf) const;
};

// The sheets' names and what each is, for --help.
[[nodiscard]] std::string sheetNamesHelp();

} // namespace cardgen
