#include "cli/PasswordClassHelp.h"

#include "engine/PasswordClass.h"

#include <cstddef>
#include <string_view>

namespace cardgen {

namespace {

// One row of a table under an option's text: the value in a column of its own, then the text.
std::string helpRow(std::string name, std::size_t width, std::string_view text) {
    name.resize(width, ' ');
    return "  " + name + std::string(text);
}

} // namespace

std::string passwordModesHelp() {
    std::string lines;
    for (const PasswordClass& row : kPasswordClasses) {
        lines += "\n" + helpRow(std::string(row.name), 14, row.description);
    }
    return lines;
}

std::string lookalikeFreeSetsHelp() {
    std::string lines;
    for (const PasswordClass& row : kPasswordClasses) {
        // "digits:" and not "digits": the rows are no values of --no-lookalikes.
        lines += helpRow(std::string(row.name) + ":", 15, row.lookalikeFree.characters()) + "\n";
    }
    return lines;
}

} // namespace cardgen
