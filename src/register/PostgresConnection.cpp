#include "register/PostgresConnection.h"

#include "register/RegisterError.h"
#include "register/RegisterSchema.h"

#include <array>
#include <libpq-fe.h>
#include <memory>

namespace cardgen {

namespace {

constexpr Oid kByteaType = 17;
// Any key will do as long as every cardgen uses the same one.
constexpr std::int64_t kWriteLock = 0x4352470031;
constexpr const char* kConnectSeconds = "10";

struct ResultDeleter {
    void operator()(PGresult* result) const noexcept { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

std::string without(std::string text, const std::string& secret) {
    if (secret.empty()) {
        return text;
    }
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The password as the URI spells it: between the user's ':' and the '@'.
std::string spelledPassword(const std::string& uri) {
    const std::size_t scheme = uri.find("://");
    if (scheme == std::string::npos) {
        return {};
    }
    const std::size_t start = scheme + 3;
    const std::size_t authorityEnd = uri.find_first_of("/?", start);
    const std::size_t at = uri.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < start) {
        return {};
    }
    const std::size_t colon = uri.find(':', start);
    return colon == std::string::npos || colon > at ? std::string() : uri.substr(colon + 1, at - colon - 1);
}

} // namespace

std::string redactedUri(const std::string& uri) {
    std::string result = uri;
    if (const std::string password = spelledPassword(uri); !password.empty()) {
        const std::size_t start = uri.find("://") + 3;
        const std::size_t colon = uri.find(':', start);
        result = uri.substr(0, colon + 1) + "***" + uri.substr(colon + 1 + password.size());
    }
    // password=… among the query parameters
    for (std::size_t at = result.find("password="); at != std::string::npos; at = result.find("password=", at + 1)) {
        if (at == 0 || (result[at - 1] != '?' && result[at - 1] != '&')) {
            continue;
        }
        const std::size_t end = result.find('&', at);
        result.replace(at + 9, (end == std::string::npos ? result.size() : end) - at - 9, "***");
    }
    return result;
}

PostgresConnection::PostgresConnection(const std::string& uri)
    : location_(redactedUri(uri)), password_(spelledPassword(uri)) {
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(uri.c_str(), &parseError);
    if (options == nullptr) {
        const std::string detail = parseError != nullptr ? trimmed(parseError) : "out of memory";
        PQfreemem(parseError);
        fail("malformed PostgreSQL URI for", detail);
    }
    for (PQconninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (std::string_view(option->keyword) == "password" && option->val != nullptr && password_.empty()) {
            password_ = option->val;
        }
    }
    PQconninfoFree(options);
    // A time-out unless the URI sets one: a server that does not answer is an error, not a hang.
    const std::array<const char*, 4> keywords = {"connect_timeout", "application_name", "dbname", nullptr};
    const std::array<const char*, 4> values = {kConnectSeconds, "cardgen", uri.c_str(), nullptr};
    connection_ = PQconnectdbParams(keywords.data(), values.data(), 1);
    // The destructor does not run when the constructor throws.
    try {
        if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK) {
            fail("cannot connect to", connection_ ? PQerrorMessage(connection_) : "out of memory");
        }
        query("SET client_min_messages = warning", {});
    } catch (...) {
        PQfinish(connection_);
        throw;
    }
}

PostgresConnection::~PostgresConnection() {
    PQfinish(connection_);
}

void PostgresConnection::fail(const std::string& doing, const std::string& detail) const {
    throw RegisterError(without(doing + " the register " + location_ + ": " + trimmed(detail), password_));
}

void PostgresConnection::beginWrite() {
    query("BEGIN", {});
    query("SELECT pg_advisory_xact_lock($1)", {kWriteLock});
}

void PostgresConnection::beginRead() {
    query("BEGIN", {});
}

void PostgresConnection::commit() {
    query("COMMIT", {});
}

void PostgresConnection::rollback() noexcept {
    if (PQtransactionStatus(connection_) != PQTRANS_IDLE) {
        Result(PQexec(connection_, "ROLLBACK"));
    }
}

std::vector<SqlRow> PostgresConnection::query(const std::string& sql, const std::vector<SqlValue>& parameters) {
    std::vector<std::string> texts(parameters.size());
    std::vector<const char*> values(parameters.size(), nullptr);
    std::vector<int> lengths(parameters.size(), 0);
    std::vector<int> formats(parameters.size(), 0);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const SqlValue& value = parameters[i];
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            texts[i] = std::to_string(*number);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            texts[i] = *text;
        } else if (const auto* bytes = std::get_if<SqlBytes>(&value)) {
            texts[i] = bytes->bytes;
            formats[i] = 1; // binary: bytes go as they are
        } else {
            continue; // null
        }
        values[i] = texts[i].data();
        lengths[i] = static_cast<int>(texts[i].size());
    }
    const Result result(PQexecParams(connection_, sql.c_str(), static_cast<int>(parameters.size()), nullptr,
                                     values.data(), lengths.data(), formats.data(), 0));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const bool lost = PQstatus(connection_) != CONNECTION_OK;
        fail(lost ? "lost the connection to" : "cannot use", PQerrorMessage(connection_));
    }
    std::vector<SqlRow> rows(static_cast<std::size_t>(PQntuples(result.get())));
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        for (int c = 0; c < PQnfields(result.get()); ++c) {
            if (PQgetisnull(result.get(), r, c)) {
                rows[r].emplace_back();
                continue;
            }
            const char* text = PQgetvalue(result.get(), r, c);
            if (PQftype(result.get(), c) != kByteaType) {
                rows[r].emplace_back(std::string(text, static_cast<std::size_t>(PQgetlength(result.get(), r, c))));
                continue;
            }
            std::size_t length = 0;
            unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &length);
            rows[r].emplace_back(std::string(reinterpret_cast<const char*>(bytes), length));
            PQfreemem(bytes);
        }
    }
    return rows;
}

int PostgresConnection::schemaVersion() {
    const bool present = query("SELECT to_regclass('cardgen_register') IS NOT NULL", {}).at(0).at(0) == "t";
    if (!present) {
        return 0;
    }
    const std::vector<SqlRow> rows = query("SELECT schema_version FROM cardgen_register", {});
    if (rows.size() != 1 || !rows[0].at(0)) {
        throw RegisterError("the database " + location_ + " holds a damaged cardgen register (no schema version)");
    }
    return std::stoi(*rows[0][0]);
}

void PostgresConnection::migrateTo(int to) {
    if (to == 1) {
        query("CREATE TABLE cardgen_register (schema_version INTEGER NOT NULL)", {});
        query("INSERT INTO cardgen_register VALUES (0)", {});
    }
    for (const std::string& statement : schemaStep(to, SqlDialect{"BIGSERIAL PRIMARY KEY", "BYTEA", true})) {
        query(statement, {});
    }
    query("UPDATE cardgen_register SET schema_version = $1", {std::int64_t{to}});
}

} // namespace cardgen
