#include "register/SqliteConnection.h"

#include "register/RegisterError.h"
#include "register/RegisterFile.h"
#include "register/RegisterSchema.h"

#include <sqlite3.h>
#include <system_error>
#include <thread>

namespace cardgen {

namespace {

// "CRG1" in the file header marks a cardgen register among SQLite files.
constexpr std::int64_t kApplicationId = 0x43524731;
// Serves both as SQLite's busy timeout and as the limit of this file's own retries, so the busy
// message can report at most 15 seconds.
constexpr int kBusyMilliseconds = 15000;

// SQLite numbers parameters ?1, ?2, …; the register writes them $1, $2, ….
std::string withSqliteParameters(std::string sql) {
    // Every '$' becomes '?' with its digits kept, so $12 becomes ?12 and binds to the same index.
    for (std::size_t at = sql.find('$'); at != std::string::npos; at = sql.find('$', at + 1)) {
        sql[at] = '?';
    }
    return sql;
}

// Prepares in its constructor and reports the status through the out parameter; the statement is
// finalized when eachRow returns or throws.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql, int& status) {
        status = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement_, nullptr);
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    [[nodiscard]] sqlite3_stmt* get() const noexcept { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// SQLITE_TRANSIENT makes SQLite copy each value, so the parameters need not outlive the steps;
// bytes are bound as a blob and text as UTF-8 text, which SQLite stores and compares as different
// types.
int bind(sqlite3_stmt* statement, int index, const SqlValue& value) {
    if (std::holds_alternative<std::nullptr_t>(value)) {
        return sqlite3_bind_null(statement, index);
    }
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return sqlite3_bind_int64(statement, index, *number);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        return sqlite3_bind_text64(statement, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    const std::string& bytes = std::get<SqlBytes>(value).bytes;
    return sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}

// Views point into SQLite's own buffers and stay valid only until the next step or reset.
std::optional<std::string_view> column(sqlite3_stmt* statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(statement, index);
        const int size = sqlite3_column_bytes(statement, index);
        // A zero-length blob gives a null pointer, and it becomes an empty view rather than NULL.
        return data == nullptr ? std::string_view()
                               : std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
    }
    default: {
        // Integers and floats also come through here, as SQLite's text form, which is how
        // sqlNumber reads them back in decimal.
        const unsigned char* text = sqlite3_column_text(statement, index);
        const int size = sqlite3_column_bytes(statement, index);
        return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
    }
    }
}

} // namespace

SqliteConnection::SqliteConnection(std::filesystem::path path, RegisterUse use) : path_(std::move(path)) {
    // A file: URI is refused before anything is opened, for reading as well as writing.
    refuseSqliteUri(path_.string());
    if (use == RegisterUse::Read) {
        openForReading();
        return;
    }
    // Opened by a path with no link in it, and SQLite told to follow none that appears since.
    open(registerFilePath(path_.string(), use == RegisterUse::Record), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW);
    try {
        // WAL is asked for only when the handle can write.
        if (sqlite3_db_readonly(db_, "main") != 1) {
            // Also the first read: a file that is no database fails here. A read-only
            // register can still be listed; the first write says why it cannot.
            execute("PRAGMA journal_mode=WAL");
        }
    } catch (...) {
        // The destructor does not run when the constructor throws, so the handle is closed here.
        sqlite3_close_v2(db_);
        throw;
    }
}

void SqliteConnection::open(const std::string& name, int flags) {
    const int status = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    // The destructor does not run when the constructor throws.
    try {
        if (status != SQLITE_OK) {
            fail(status, "cannot open");
        }
        // With extended codes on, fail and mayWaitAgain mask with 0xff to get the primary code.
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kBusyMilliseconds);
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

void SqliteConnection::openForReading() {
    std::error_code error;
    // Checked first so that a missing file reports "no register" rather than a lookup failure.
    if (!std::filesystem::exists(path_, error)) {
        throw RegisterError("there is no register at " + location());
    }
    // Another user's link or file in a shared sticky folder is not read either: it
    // could pass off a register of its own making.
    const std::string file = registerFilePath(path_.string(), false);
    open(file, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW);
    try {
        // The query forces a real read, so an unreadable file or a missing shared-memory index
        // fails here and not later.
        execute("SELECT count(*) FROM sqlite_master");
        return;
    } catch (const RegisterError&) {
        const std::filesystem::path log = file + "-wal";
        // When a log exists, an immutable open would ignore its pages, so the first error is
        // rethrown.
        if (std::filesystem::exists(log, error)) {
            throw;
        }
    }
    // A register read by a user who may not add its shared-memory index beside it (a
    // read-only mount, another user's folder) and left with no log to replay: read
    // as the file alone holds it.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    // ?, # and % are percent-escaped so the path is not read as a query, fragment or escape;
    // /d/a?b becomes file:/d/a%3Fb?immutable=1.
    std::string uri = "file:";
    for (const char c : file) {
        if (c == '?' || c == '#' || c == '%') {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += {'%', kHex[(c >> 4) & 0xf], kHex[c & 0xf]};
        } else {
            uri += c;
        }
    }
    open(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOFOLLOW);
    try {
        execute("SELECT count(*) FROM sqlite_master");
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close_v2(db_);
}

std::string SqliteConnection::location() const {
    return path_.string();
}

void SqliteConnection::fail(int code, const std::string& doing, std::chrono::steady_clock::time_point started) const {
    // Extended codes carry the primary code in the low byte.
    const int primary = code & 0xff;
    const std::string where = "the register " + location();
    if (primary == SQLITE_NOTADB) {
        throw RegisterError(location() + " is not a cardgen register (not an SQLite database)");
    }
    // With no handle, the message comes from the code alone.
    const std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    if (primary == SQLITE_READONLY || primary == SQLITE_PERM) {
        throw RegisterError(where + " is read-only: " + detail + " (check the permissions of the file and its folder)");
    }
    if (primary == SQLITE_CANTOPEN) {
        throw RegisterError("cannot open " + where + ": " + detail + " (check the permissions of the file and its folder)");
    }
    if (primary == SQLITE_BUSY) {
        // A wait of 15234 ms prints as 15.2 seconds of at most 15.
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        throw RegisterError(where + " is busy: another program holds it (" + detail + "; waited " +
                            std::to_string(waited.count() / 1000) + "." + std::to_string(waited.count() % 1000 / 100) +
                            " seconds of at most " + std::to_string(kBusyMilliseconds / 1000) + ")");
    }
    throw RegisterError(doing + " " + where + ": " + detail);
}

void SqliteConnection::execute(const std::string& sql) {
    const auto started = std::chrono::steady_clock::now();
    int status = SQLITE_OK;
    // sqlite3_exec runs every statement in the string, and a retry runs them all again.
    while ((status = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK &&
           mayWaitAgain(status, started)) {
    }
    if (status != SQLITE_OK) {
        fail(status, "cannot use", started);
    }
}

bool SqliteConnection::mayWaitAgain(int status, std::chrono::steady_clock::time_point started) const {
    // SQLite gives up at once, without its busy handler, where waiting could deadlock
    // (another connection setting the log up or recovering it); before a transaction
    // holds anything the statement is simply tried again, within the same time.
    if ((status & 0xff) != SQLITE_BUSY || sqlite3_txn_state(db_, nullptr) != SQLITE_TXN_NONE ||
        std::chrono::steady_clock::now() - started > std::chrono::milliseconds(kBusyMilliseconds)) {
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

void SqliteConnection::beginWrite() {
    // Checked first so a read-only file gets a clear message rather than SQLite's.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        throw RegisterError("the register " + location() + " is read-only (check the permissions of the file and its folder)");
    }
    // IMMEDIATE takes the write lock when the transaction begins, so two writers wait for each
    // other there and do not fail at their first write.
    execute("BEGIN IMMEDIATE");
}

void SqliteConnection::beginRead() {
    execute("BEGIN");
}

void SqliteConnection::commit() {
    execute("COMMIT");
}

void SqliteConnection::rollback() noexcept {
    // Rolls back only when a transaction is open; errors are ignored because this cannot throw.
    if (sqlite3_get_autocommit(db_) == 0) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

std::vector<SqlRow> SqliteConnection::query(const std::string& sql, const std::vector<SqlValue>& parameters) {
    std::vector<SqlRow> rows;
    eachRow(sql, parameters, [&](SqlRowView view) {
        // Each view is copied, since it stops being valid at the next step.
        rows.push_back(ownedRow(view));
        return true;
    });
    return rows;
}

void SqliteConnection::eachRow(const std::string& sql, const std::vector<SqlValue>& parameters,
                               const std::function<bool(SqlRowView)>& visit) {
    int status = SQLITE_OK;
    const Statement statement(db_, withSqliteParameters(sql), status);
    if (status != SQLITE_OK) {
        fail(status, "cannot read");
    }
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (const int bound = bind(statement.get(), static_cast<int>(i + 1), parameters[i]); bound != SQLITE_OK) {
            fail(bound, "cannot read");
        }
    }
    // One buffer, sized to the column count, is reused for every row.
    std::vector<std::optional<std::string_view>> row(static_cast<std::size_t>(sqlite3_column_count(statement.get())));
    bool visited = false;
    const auto started = std::chrono::steady_clock::now();
    while ((status = sqlite3_step(statement.get())) == SQLITE_ROW ||
           (!visited && status != SQLITE_DONE && mayWaitAgain(status, started) &&
            sqlite3_reset(statement.get()) >= 0)) {
        if (status != SQLITE_ROW) {
            continue;
        }
        visited = true;
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = column(statement.get(), static_cast<int>(i));
        }
        if (!visit(row)) {
            return;
        }
    }
    // Anything other than SQLITE_DONE, such as a BUSY after rows were given or after the limit ran
    // out, becomes a RegisterError.
    if (status != SQLITE_DONE) {
        fail(status, "cannot use", started);
    }
}

int SqliteConnection::schemaVersion() {
    const std::int64_t application = std::stoll(query("PRAGMA application_id", {}).at(0).at(0).value_or("0"));
    const int version = std::stoi(query("PRAGMA user_version", {}).at(0).at(0).value_or("0"));
    // A matching application id means the file is a cardgen register, and its user_version is the
    // schema version.
    if (application == kApplicationId) {
        return version;
    }
    const bool empty = query("SELECT count(*) FROM sqlite_master", {}).at(0).at(0) == "0";
    // Only a database with no id and no schema objects, such as a file just created, counts as a
    // fresh register and gives 0.
    if (application != 0 || !empty) {
        throw RegisterError(location() + " is not a cardgen register (an SQLite database of another program)");
    }
    return 0;
}

void SqliteConnection::migrateTo(int to) {
    // SQLite's dialect: an INTEGER PRIMARY KEY that the database counts up, and BLOB for raw
    // bytes.
    for (const std::string& statement : schemaStep(to, SqlDialect{"INTEGER PRIMARY KEY", "BLOB"})) {
        execute(statement);
    }
    execute("PRAGMA application_id=" + std::to_string(kApplicationId));
    execute("PRAGMA user_version=" + std::to_string(to));
}

} // namespace cardgen
