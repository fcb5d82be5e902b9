/*
 * Records --sheet, --caption and --qr into SheetSettings, remembering which was given last so that
 * check can name it when there is no --format pdf.
 */
#include "cli/SheetOptions.h"

#include "text/PrintableText.h"

namespace cardgen {

std::string SheetOptions::setSheet(std::string_view name) {
    given = "--sheet";
    if (const SheetLayout* sheet = sheetNamed(name)) {
        settings.sheet = sheet;
        return {};
    }
    // An unknown name gets every known sheet name in the message, comma-separated.
    std::string names;
    for (const SheetLayout& sheet : sheetLayouts()) {
        names += (names.empty() ? "" : ", ") + std::string(sheet.name);
    }
    return "unknown --sheet " + inQuotes(name) + " (use " + names + ")";
}

std::string SheetOptions::setCaption(std::string_view text) {
    given = "--caption";
    settings.caption = text;
    return {};
}

std::string SheetOptions::setQr() {
    given = "--qr";
    settings.qr = true;
    return {};
}

std::string SheetOptions::check(bool pdf) const {
    if (!pdf && !given.empty()) {
        return std::string(given) + " needs --format pdf";
    }
    return {};
}

std::string sheetNamesHelp() {
    std::string text;
    for (const SheetLayout& sheet : sheetLayouts()) {
        std::string name(sheet.name);
        // Pads names to nine columns so the descriptions line up; a longer name pushes its own
        // description right.
        name.resize(9, ' ');
        text += "\n  " + name + std::string(sheet.description);
    }
    return text;
}

} // namespace cardgen
