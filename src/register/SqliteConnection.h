#pragma once

#include "register/RegisterUse.h"
#include "register/SqlConnection.h"

#include <chrono>
#include <filesystem>

struct sqlite3;

namespace cardgen {

// A register in one SQLite file, created with its folder on first use (for Record
// only); write-ahead log, one writer at a time (others wait up to a quarter of a
// minute). For Read it is opened read-only and nothing is created beside it.
class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(std::filesystem::path path, RegisterUse use = RegisterUse::Record);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    [[nodiscard]] std::string location() const override;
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
    // Throws RegisterError for an SQLite status; a busy register says how long was waited since `started`.
    [[noreturn]] void fail(int code, const std::string& doing,
                           std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now()) const;
    // Whether a busy statement outside a transaction should be tried again (after a short pause).
    [[nodiscard]] bool mayWaitAgain(int status, std::chrono::steady_clock::time_point started) const;
    void execute(const std::string& sql);
    void open(const std::string& name, int flags);
    void openForReading();

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
};

} // namespace cardgen
