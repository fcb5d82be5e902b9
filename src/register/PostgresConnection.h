#pragma once

#include "register/RegisterUse.h"
#include "register/SqlConnection.h"

#include <memory>
#include <string>

struct pg_conn;
struct pg_result;

namespace cardgen {

// A register shared by several machines in one PostgreSQL database, given as a
// postgresql:// URI. Writers take one advisory lock, so reservations run one
// after another across every desk.
class PostgresConnection final : public SqlConnection {
public:
    explicit PostgresConnection(const std::string& uri, RegisterUse use = RegisterUse::Record);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    [[nodiscard]] std::string location() const override { return location_; }
    void beginWrite() override;
    void beginRead() override;
    void commit() override;
    void rollback() noexcept override;
    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& parameters) override;
    void eachRow(const std::string& sql, const std::vector<SqlValue>& parameters,
                 const std::function<bool(SqlRowView)>& visit) override;
    [[nodiscard]] int schemaVersion() override;
    void migrateTo(int to) override;

private:
    [[noreturn]] void fail(const std::string& doing, const std::string& detail) const;
    // Until the statement's answer is in, or a stop signal or the client's time limit
    // ends the wait (then the connection is closed and RegisterError thrown).
    void awaitAnswer();
    // The statement's result (the caller frees it), or RegisterError.
    pg_result* run(const std::string& sql, const std::vector<SqlValue>& parameters);
    // The result's rows in place; false once visit gave false.
    bool visitRows(pg_result* result, const std::function<bool(SqlRowView)>& visit);
    // Until the connection is made, polling its socket the same way: libpq's own
    // connect would wait out its time limit whatever signal came.
    void awaitConnection();

    std::string location_; // the URI without its password
    std::string password_; // kept only to strip it from server messages
    pg_conn* connection_ = nullptr;
    struct ResultDeleter {
        void operator()(pg_result* result) const noexcept;
    };
    using Result = std::unique_ptr<pg_result, ResultDeleter>;
    Result lastResult_; // of the last eachRow
};

// Whether a postgresql:// URI spells a password (after the user, or as password=).
[[nodiscard]] bool holdsPassword(const std::string& location);

// The URI with any password replaced by "***", fit for messages.
[[nodiscard]] std::string redactedUri(const std::string& uri);

} // namespace cardgen
