#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace cardgen {

// A value bound to a statement: null, a number, a text, or raw bytes.
struct SqlBytes {
    std::string bytes;
};
using SqlValue = std::variant<std::nullptr_t, std::int64_t, std::string, SqlBytes>;
// A result row: every column as text (numbers in decimal) or raw bytes; null as nothing.
using SqlRow = std::vector<std::optional<std::string>>;

// A row read where the database holds it, valid only while it is visited.
using SqlRowView = std::span<const std::optional<std::string_view>>;

// A row read in place, copied into one the caller keeps.
inline SqlRow ownedRow(SqlRowView view) {
    SqlRow row;
    row.reserve(view.size());
    for (const std::optional<std::string_view>& value : view) {
        row.push_back(value ? std::optional<std::string>(*value) : std::nullopt);
    }
    return row;
}

// A whole-number column of a row; NULL reads as 0.
inline std::int64_t sqlNumber(const std::optional<std::string_view>& value) {
    std::int64_t number = 0;
    if (value) {
        std::from_chars(value->data(), value->data() + value->size(), number);
    }
    return number;
}
inline std::int64_t sqlNumber(const std::optional<std::string>& value) {
    return value ? sqlNumber(std::optional<std::string_view>(*value)) : 0;
}

// What the register needs of a database. Statements number their parameters
// $1, $2, … in the order they first appear.
class SqlConnection {
public:
    virtual ~SqlConnection() = default;

    // The register as messages name it.
    [[nodiscard]] virtual std::string location() const = 0;
    // A transaction that holds the register's write lock until commit or rollback:
    // reservations run one after another, on every machine.
    virtual void beginWrite() = 0;
    virtual void beginRead() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    virtual std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& parameters = {}) = 0;
    // The statement's rows one at a time, read where the database holds them, with no
    // copy; stops when visit gives false. PostgreSQL hands over a whole result at once,
    // so a walk over a large table goes a page at a time.
    virtual void eachRow(const std::string& sql, const std::vector<SqlValue>& parameters,
                         const std::function<bool(SqlRowView)>& visit) = 0;

    // Inside a write transaction: the schema version found (0: a fresh, empty
    // register), then the statements that make version `to` from `to - 1`.
    [[nodiscard]] virtual int schemaVersion() = 0;
    virtual void migrateTo(int to) = 0;
};

} // namespace cardgen
