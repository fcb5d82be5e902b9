#pragma once

#include <string>
#include <vector>

namespace cardgen {

// The newest schema this build reads and writes; a register of a higher version is refused.
inline constexpr int kRegisterSchemaVersion = 3;
// From this version on, the claims hold card numbers with their check characters;
// the claims of a register of before are made again when it is brought up to date.
inline constexpr int kClaimsAsWrittenVersion = 3;

// The column types of one database for the schema's statements.
struct SqlDialect {
    std::string serialKey; // an integer primary key the database counts up
    std::string bytes;     // raw bytes, compared byte by byte
};

// The statements that turn version `to - 1` into version `to`.
[[nodiscard]] std::vector<std::string> schemaStep(int to, const SqlDialect& dialect);

} // namespace cardgen
