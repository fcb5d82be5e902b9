#pragma once

#include "register/SqlConnection.h"

#include <filesystem>

struct sqlite3;

namespace cardgen {

// A register in one SQLite file, created with its folder on first use; write-ahead
// log, one writer at a time (others wait up to a quarter of a minute).
class SqliteConnection final : public SqlConnection {
public:
    explicit SqliteConnection(std::filesystem::path path);
    ~SqliteConnection() override;
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    [[nodiscard]] std::string location() const override;
    void beginWrite() override;
    void beginRead() override;
    void commit() override;
    void rollback() noexcept override;
    std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& parameters) override;
    [[nodiscard]] int schemaVersion() override;
    void migrateTo(int to) override;

private:
    [[noreturn]] void fail(int code, const std::string& doing) const;
    void execute(const std::string& sql);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
};

} // namespace cardgen
