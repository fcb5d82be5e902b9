#pragma once

#include <string>
#include <vector>

namespace cardgen {

// The newest schema this build reads and writes; a register of a higher version is refused.
inline constexpr int kRegisterSchemaVersion = 4;
// From this version on, every change is an event of a hash-chained log.
inline constexpr int kEventLogVersion = 3;
// From this version on, the claims hold card numbers with their check characters
// and a pending batch names its run; the claims of a register of before are made
// again when it is brought up to date.
inline constexpr int kClaimsAsWrittenVersion = 4;

// The column types of one database for the schema's statements.
struct SqlDialect {
    std::string serialKey; // an integer primary key the database counts up
    std::string bytes;     // raw bytes, compared byte by byte
    bool plpgsql = false;  // triggers call PL/pgSQL functions (PostgreSQL), else have their own body
};

// The statements that turn version `to - 1` into version `to`.
[[nodiscard]] std::vector<std::string> schemaStep(int to, const SqlDialect& dialect);

} // namespace cardgen
