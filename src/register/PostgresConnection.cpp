#include "register/PostgresConnection.h"

#include "register/RegisterError.h"
#include "register/RegisterSchema.h"
#include "register/RegisterStop.h"
#include "text/Hex.h"

#include <array>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace cardgen {

namespace {

constexpr Oid kByteaType = 17;
// Any key will do as long as every cardgen uses the same one.
constexpr std::int64_t kWriteLock = 0x4352470031;
constexpr const char* kConnectSeconds = "10";
// The longest a statement may run on the server, a wait for the write lock included;
// the client waits a little longer for the answer before it gives the server up.
constexpr int kStatementSeconds = 30;
constexpr auto kAnswerWait = std::chrono::seconds(kStatementSeconds + 5);
constexpr int kPollMilliseconds = 20;


std::string without(std::string text, const std::string& secret) {
    if (secret.empty()) {
        return text;
    }
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        text.replace(at, secret.size(), "***");
    }
    // libpq ends the user's part at the first '@', so the rest of a password with an
    // unescaped '@' reaches its messages as the start of the host name.
    if (const std::size_t at = secret.find('@'); at != std::string::npos) {
        const std::string rest = secret.substr(at + 1) + "@";
        for (std::size_t found = text.find(rest); found != std::string::npos; found = text.find(rest, found)) {
            text.replace(found, rest.size() - 1, "***");
        }
    }
    return text;
}

// The connection's connect_timeout in seconds; libpq counts 1 as 2, and 0 as none.
int connectSeconds(PGconn* connection) {
    int seconds = 0;
    PQconninfoOption* options = PQconninfo(connection);
    for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr; ++option) {
        if (std::string_view(option->keyword) == "connect_timeout" && option->val != nullptr) {
            const std::string_view text(option->val);
            std::from_chars(text.data(), text.data() + text.size(), seconds);
        }
    }
    PQconninfoFree(options);
    return seconds == 1 ? 2 : seconds;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Where the password is spelled in the authority that follows the "://" at `scheme`:
// between the user's ':' and the last '@' before the path; empty when there is none.
std::pair<std::size_t, std::size_t> passwordSpan(const std::string& uri, std::size_t scheme) {
    const std::size_t start = scheme + 3;
    const std::size_t authorityEnd = uri.find_first_of("/?", start);
    const std::size_t at = uri.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    if (at == std::string::npos || at < start) {
        return {0, 0};
    }
    const std::size_t colon = uri.find(':', start);
    return colon == std::string::npos || colon > at ? std::pair<std::size_t, std::size_t>{0, 0}
                                                    : std::pair<std::size_t, std::size_t>{colon + 1, at};
}

// The password as the URI spells it.
std::string spelledPassword(const std::string& uri) {
    const std::size_t scheme = uri.find("://");
    if (scheme == std::string::npos) {
        return {};
    }
    const auto [from, to] = passwordSpan(uri, scheme);
    return uri.substr(from, to - from);
}

} // namespace

bool holdsPassword(const std::string& location) {
    if (!location.starts_with("postgresql://") && !location.starts_with("postgres://")) {
        return false;
    }
    if (!spelledPassword(location).empty()) {
        return true;
    }
    PQconninfoOption* options = PQconninfoParse(location.c_str(), nullptr);
    bool found = false;
    for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr; ++option) {
        found = found || (std::string_view(option->keyword) == "password" && option->val != nullptr && *option->val);
    }
    PQconninfoFree(options);
    return found;
}

std::string redactedUri(const std::string& uri) {
    std::string result = uri;
    // Each mask can join or part what the other reads, so both go again until nothing changes.
    for (int round = 0; round < 16; ++round) {
        const std::string before = result;
        // After every "://": a URI may name another in its parameters.
        for (std::size_t scheme = result.find("://"); scheme != std::string::npos;
             scheme = result.find("://", scheme + 3)) {
            if (const auto [from, to] = passwordSpan(result, scheme); to > from) {
                result.replace(from, to - from, "***");
            }
        }
        // password=… among the query parameters
        for (std::size_t at = result.find("password="); at != std::string::npos;
             at = result.find("password=", at + 1)) {
            if (at == 0 || (result[at - 1] != '?' && result[at - 1] != '&')) {
                continue;
            }
            const std::size_t end = result.find('&', at);
            result.replace(at + 9, (end == std::string::npos ? result.size() : end) - at - 9, "***");
        }
        if (result == before) {
            break;
        }
    }
    return result;
}

PostgresConnection::PostgresConnection(const std::string& uri, RegisterUse use)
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
    connection_ = PQconnectStartParams(keywords.data(), values.data(), 1);
    // The destructor does not run when the constructor throws.
    try {
        if (connection_ == nullptr || PQstatus(connection_) == CONNECTION_BAD) {
            fail("cannot connect to", connection_ ? PQerrorMessage(connection_) : "out of memory");
        }
        awaitConnection();
        query("SET client_min_messages = warning", {});
        query("SET statement_timeout = " + std::to_string(kStatementSeconds * 1000), {});
        query("SET bytea_output = hex", {}); // as the rows are read
        if (use == RegisterUse::Read) {
            query("SET default_transaction_read_only = on", {});
        }
    } catch (...) {
        PQfinish(connection_);
        throw;
    }
}

void PostgresConnection::ResultDeleter::operator()(pg_result* result) const noexcept {
    PQclear(result);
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
    if (connection_ != nullptr && PQtransactionStatus(connection_) != PQTRANS_IDLE) {
        Result(PQexec(connection_, "ROLLBACK"));
    }
}

pg_result* PostgresConnection::run(const std::string& sql, const std::vector<SqlValue>& parameters) {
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
    if (PQsendQueryParams(connection_, sql.c_str(), static_cast<int>(parameters.size()), nullptr, values.data(),
                          lengths.data(), formats.data(), 0) == 0) {
        fail("cannot use", PQerrorMessage(connection_));
    }
    awaitAnswer();
    // The last result is the statement's; an error ends the statement.
    Result result;
    while (PGresult* next = PQgetResult(connection_)) {
        result.reset(next);
    }
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const bool lost = PQstatus(connection_) != CONNECTION_OK;
        fail(lost ? "lost the connection to" : "cannot use", PQerrorMessage(connection_));
    }
    return result.release();
}

bool PostgresConnection::visitRows(pg_result* result, const std::function<bool(SqlRowView)>& visit) {
    const int columns = PQnfields(result);
    std::vector<std::optional<std::string_view>> row(static_cast<std::size_t>(columns));
    // bytea comes as text, "\x" and two hex digits a byte: decoded into room kept for the column.
    std::vector<std::string> decoded(static_cast<std::size_t>(columns));
    for (int r = 0; r < PQntuples(result); ++r) {
        for (int c = 0; c < columns; ++c) {
            std::optional<std::string_view>& value = row[static_cast<std::size_t>(c)];
            if (PQgetisnull(result, r, c)) {
                value.reset();
                continue;
            }
            const std::string_view text(PQgetvalue(result, r, c), static_cast<std::size_t>(PQgetlength(result, r, c)));
            if (PQftype(result, c) != kByteaType) {
                value = text;
                continue;
            }
            if (!text.starts_with("\\x") || text.size() % 2 != 0) {
                fail("cannot read", "a bytea value not in hex output");
            }
            std::string& bytes = decoded[static_cast<std::size_t>(c)];
            bytes.resize(text.size() / 2 - 1);
            if (!readHex(text.substr(2), std::span(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()),
                         HexCase::Either)) {
                fail("cannot read", "a bytea value not in hex output");
            }
            value = bytes;
        }
        if (!visit(row)) {
            return false;
        }
    }
    return true;
}

std::vector<SqlRow> PostgresConnection::query(const std::string& sql, const std::vector<SqlValue>& parameters) {
    const Result result(run(sql, parameters));
    std::vector<SqlRow> rows;
    visitRows(result.get(), [&](SqlRowView view) {
        rows.push_back(ownedRow(view));
        return true;
    });
    return rows;
}

void PostgresConnection::eachRow(const std::string& sql, const std::vector<SqlValue>& parameters,
                                 const std::function<bool(SqlRowView)>& visit) {
    Result result(run(sql, parameters));
    visitRows(result.get(), visit);
    // The last result is freed only once this one is in: a walk a page at a time then
    // reuses one page's memory for the next, rather than handing it back to the system
    // and faulting it in again for every page.
    lastResult_ = std::move(result);
}

void PostgresConnection::awaitAnswer() {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWait;
    while (PQisBusy(connection_) != 0) {
        pollfd socket{PQsocket(connection_), POLLIN, 0};
        const int ready = ::poll(&socket, 1, kPollMilliseconds);
        if (ready < 0 && errno != EINTR) {
            fail("lost the connection to", PQerrorMessage(connection_));
        }
        if (registerWaitStopped() || std::chrono::steady_clock::now() > deadline) {
            const bool stopped = registerWaitStopped();
            // Only closed: a cancel request would wait for a server that may not answer.
            // The server ends the statement and frees its locks by its own time limit.
            PQfinish(connection_);
            connection_ = nullptr;
            throw RegisterError(stopped ? "stopped while waiting for the register " + location_
                                        : "the register " + location_ + " did not answer within " +
                                              std::to_string(kAnswerWait.count()) + " seconds");
        }
        if (ready > 0 && PQconsumeInput(connection_) == 0) {
            fail("lost the connection to", PQerrorMessage(connection_));
        }
    }
}

void PostgresConnection::awaitConnection() {
    // connect_timeout as the URI or our default set it; libpq leaves it to the caller
    // here. Zero or less waits for good (a stop signal still ends the wait).
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (const int seconds = connectSeconds(connection_); seconds > 0) {
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    }
    PostgresPollingStatusType polling = PGRES_POLLING_WRITING;
    while (polling != PGRES_POLLING_OK) {
        if (polling == PGRES_POLLING_FAILED) {
            fail("cannot connect to", PQerrorMessage(connection_));
        }
        pollfd socket{PQsocket(connection_), static_cast<short>(polling == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        const int ready = ::poll(&socket, 1, kPollMilliseconds);
        if (ready < 0 && errno != EINTR) {
            fail("cannot connect to", std::strerror(errno));
        }
        if (registerWaitStopped()) {
            throw RegisterError("stopped while connecting to the register " + location_);
        }
        if (deadline && std::chrono::steady_clock::now() > *deadline) {
            throw RegisterError("cannot connect to the register " + location_ + ": no answer within " +
                                std::to_string(connectSeconds(connection_)) + " seconds");
        }
        if (ready > 0) {
            polling = PQconnectPoll(connection_);
        }
    }
}

int PostgresConnection::schemaVersion() {
    // Read from the catalog as a table, with this statement's snapshot: a name lookup
    // (to_regclass) may miss a table another run made while this one waited for the lock.
    const bool present = query("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                               "ON n.oid = c.relnamespace WHERE c.relname = 'cardgen_register' "
                               "AND n.nspname = current_schema())",
                               {})
                             .at(0)
                             .at(0) == "t";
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
