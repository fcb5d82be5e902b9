#include "support/RowName.h"
#include "RegisterTestSupport.h"
#include "register/PostgresConnection.h"
#include "register/RegisterError.h"
#include "register/RegisterSchema.h"
#include "files/Sha256.h"
#include "register/SqliteConnection.h"

#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cardgen {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::Backend;
using testing::batchOfRun;
using testing::TemporaryFolder;

std::string openingError(const std::string& location) {
    try {
        BatchRegister reg(connectRegister(location));
        (void)reg.record(batchOfRun("A", "", "1", 1), OverlapPolicy::Refuse);
    } catch (const RegisterError& error) {
        return error.what();
    }
    return "no error";
}

TEST(SqliteRegisterTest, CreatedWithItsFolderOnFirstUseInWriteAheadMode) {
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path() / "share" / "cardgen" / "register.sqlite";
    BatchRegister reg(connectRegister(path.string()));
    EXPECT_EQ(reg.list().size(), 0U);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(SqliteConnection(path).query("PRAGMA journal_mode", {}).at(0).at(0), "wal");
}

struct BadFileCase {
    std::string_view name;
    std::function<void(const std::filesystem::path&)> make;
    std::string message;
};

class SqliteBadFileTest : public ::testing::TestWithParam<BadFileCase> {};

// Each file is refused with its reason, and left byte for byte as it was.
TEST_P(SqliteBadFileTest, RefusedAndLeftUntouched) {
    const TemporaryFolder folder;
    const std::filesystem::path path = folder.path() / "register.sqlite";
    GetParam().make(path);
    const std::string before = testing::readFile(path);
    EXPECT_THAT(openingError(path.string()), HasSubstr(GetParam().message));
    EXPECT_EQ(testing::readFile(path), before);
}

const BadFileCase kBadFiles[] = {
    {"TextFile", [](const auto& path) { testing::writeFile(path, std::string(4096, 'x')); },
     "is not a cardgen register (not an SQLite database)"},
    {"OtherProgramsDatabase",
     [](const auto& path) { SqliteConnection(path).query("CREATE TABLE notes (text TEXT)", {}); },
     "is not a cardgen register (an SQLite database of another program)"},
    {"NewerRegister",
     [](const auto& path) {
         BatchRegister(connectRegister(path.string()));
         SqliteConnection(path).query("PRAGMA user_version=99", {});
     },
     "was written by a newer cardgen (register version 99; this cardgen knows up to version " +
         std::to_string(kRegisterSchemaVersion) + ")"},
};

INSTANTIATE_TEST_SUITE_P(Table, SqliteBadFileTest, ::testing::ValuesIn(kBadFiles), RowName());

// A register of the first version, as an earlier cardgen left it, holding one batch.
void writeFirstVersionRegister(const std::string& location) {
    const std::unique_ptr<SqlConnection> old = connectRegister(location);
    old->beginWrite();
    old->migrateTo(1);
    old->query("INSERT INTO batch (created_at, os_user, host, front_end, face_value_code, batch_code, card_count, "
               "password_mode, password_length, state) VALUES ('2026-01-01T00:00:00Z', 'clerk', 'desk7', 'cli', "
               "$1, $2, 50, 'digits', 8, 'issued')",
               {SqlBytes{"56M5F"}, SqlBytes{"A1B2C"}});
    old->commit();
}

// As root every file is writable, so the reader drops to nobody in a child. A
// register of the first version, which cannot be brought up to date, is read as it is.
TEST(SqliteRegisterTest, ReadOnlyRegisterListsButRecordsNothing) {
    for (const bool firstVersion : {false, true}) {
        const TemporaryFolder folder;
        const std::filesystem::path path = folder.path() / "register.sqlite";
        if (firstVersion) {
            writeFirstVersionRegister(path.string());
        } else {
            (void)BatchRegister(connectRegister(path.string())).record(batchOfRun("A", "", "1", 1), OverlapPolicy::Refuse);
        }
        ::chmod(path.c_str(), 0444);
        ::chmod(folder.path().c_str(), 0777); // the reader may add its shared-memory index beside the file
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
                ::_exit(2);
            }
            std::string text;
            try {
                BatchRegister reg(connectRegister(path.string()));
                text = std::to_string(reg.list().size()) + "|";
                (void)reg.record(batchOfRun("B", "", "1", 1), OverlapPolicy::Refuse);
            } catch (const RegisterError& error) {
                text += error.what();
            }
            (void)::write(report[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(report[1]);
        std::string text;
        char buffer[512];
        for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(report[0]);
        ::waitpid(child, nullptr, 0);
        EXPECT_THAT(text, HasSubstr("1|")) << firstVersion;
        EXPECT_THAT(text, HasSubstr("is read-only")) << firstVersion;
    }
}

// A port that takes connections but never answers them.
class SilentServer {
public:
    SilentServer() {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(socket_, 8);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(socket_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    [[nodiscard]] int port() const noexcept { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

struct BadUriCase {
    std::string_view name;
    std::string uri;
    std::string message;
};

class PostgresBadUriTest : public ::testing::TestWithParam<BadUriCase> {};

// A clear reason, in bounded time, and the password nowhere in it.
TEST_P(PostgresBadUriTest, RefusedWithoutThePassword) {
    static const SilentServer silent;
    std::string uri = GetParam().uri;
    if (const std::size_t at = uri.find("PORT"); at != std::string::npos) {
        uri.replace(at, 4, std::to_string(silent.port()));
    }
    const auto started = std::chrono::steady_clock::now();
    const std::string message = openingError(uri);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    EXPECT_THAT(message, HasSubstr(GetParam().message));
    EXPECT_THAT(message, Not(HasSubstr("cret")));
}

const BadUriCase kBadUris[] = {
    {"MalformedHost", "postgresql://clerk:s3cret@[::1/cards", "malformed PostgreSQL URI"},
    {"PortNotANumber", "postgresql://clerk:s3cret@localhost:notaport/cards", "invalid integer value \"notaport\""},
    {"MalformedParameter", "postgresql://clerk:s3cret@localhost/cards?nosuchoption=1", "malformed PostgreSQL URI"},
    {"NoServer", "postgresql://clerk:s3cret@%2Fnonexistent%2Fsocket/cards",
     "cannot connect to the register postgresql://clerk:***@%2Fnonexistent%2Fsocket/cards"},
    {"PasswordParameter", "postgresql://clerk@%2Fnonexistent/cards?password=s3cret", "password=***"},
    {"ServerNeverAnswers", "postgresql://clerk:s3cret@127.0.0.1:PORT/cards?connect_timeout=2", "timeout"},
    {"UnknownScheme", "mysql://clerk:s3cret@localhost/cards", "unknown kind of register mysql://clerk:***@"},
    // libpq takes what follows the first '@' for the host, and names it.
    {"UnescapedAtInPassword", "postgresql://clerk:s3@cret@%2Fnonexistent%2Fsocket/cards",
     "cannot connect to the register postgresql://clerk:***@%2Fnonexistent%2Fsocket/cards"},
};

INSTANTIATE_TEST_SUITE_P(Table, PostgresBadUriTest, ::testing::ValuesIn(kBadUris), RowName());

TEST(PostgresRegisterTest, NewerRegisterRefused) {
    const std::string uri = testing::sharedPostgres().freshDatabase();
    BatchRegister(connectRegister(uri));
    PostgresConnection(uri).query("UPDATE cardgen_register SET schema_version = 7", {});
    EXPECT_THAT(openingError(uri), HasSubstr("was written by a newer cardgen (register version 7"));
}

class RegisterLifecycleTest : public ::testing::TestWithParam<Backend> {};

// Reserved, issued with its file, voided with who and why; its numbers are then
// free, and the record stays.
TEST_P(RegisterLifecycleTest, ReserveIssueVoidAndReissue) {
    const testing::FreshRegister fresh(GetParam());
    const auto reg = fresh.open();
    BatchRecord run = batchOfRun("56M5F", "A1B2C", "00001", 50);
    const std::int64_t id = reg->record(run, OverlapPolicy::Refuse).id;
    EXPECT_EQ(reg->find(id)->state, BatchState::Pending);
    reg->markIssued(id, FileFacts{"/tmp/cards.txt", 1350, Sha256::of("list")});

    const BatchRecord issued = *reg->find(id);
    EXPECT_EQ(issued.state, BatchState::Issued);
    EXPECT_EQ(issued.file->path, "/tmp/cards.txt");
    EXPECT_EQ(issued.file->size, 1350);
    EXPECT_EQ(issued.file->sha256.size(), 64U);
    EXPECT_EQ(issued.blocks, run.blocks);
    EXPECT_EQ(issued.count, 50);
    EXPECT_EQ(issued.faceValueCode, "56M5F");
    EXPECT_EQ(issued.user, run.user);

    EXPECT_TRUE(reg->record(run, OverlapPolicy::Refuse).overlap);
    EXPECT_TRUE(reg->voidBatch(id, "misprinted", Actor{"clerk", "desk7", "2026-01-02T03:04:05Z"}));
    EXPECT_FALSE(reg->voidBatch(id, "again", Actor::ofThisProcess()));
    EXPECT_FALSE(reg->voidBatch(id + 100, "no such batch", Actor::ofThisProcess()));
    const BatchRecord voided = *reg->find(id);
    EXPECT_EQ(voided.state, BatchState::Void);
    EXPECT_EQ(voided.voidReason, "misprinted");
    EXPECT_EQ(voided.voidedBy, "clerk@desk7");
    EXPECT_EQ(voided.voidedAt, "2026-01-02T03:04:05Z");

    const RecordOutcome again = reg->record(run, OverlapPolicy::Refuse);
    EXPECT_FALSE(again.overlap);
    EXPECT_EQ(reg->list().size(), 2U);
    EXPECT_FALSE(reg->find(again.id + 1));
}

// An export recorded over earlier numbers is kept with the overlap marked; the same
// bytes again are the same batch; and when the earlier batch is voided, the export
// holds those numbers.
TEST_P(RegisterLifecycleTest, ExportsAreRecordedOverEarlierBatches) {
    const testing::FreshRegister fresh(GetParam());
    const auto reg = fresh.open();
    const std::int64_t earlier = reg->record(batchOfRun("A", "", "001", 10), OverlapPolicy::Refuse).id;
    BatchRecord exported = batchOfRun("A", "", "005", 10);
    exported.frontEnd = "window";
    exported.file = FileFacts{"/tmp/list.Txt", 270, Sha256::of("bytes")};
    const RecordOutcome outcome = reg->record(exported, OverlapPolicy::Record);
    ASSERT_TRUE(outcome.overlap);
    EXPECT_EQ(outcome.overlap->firstSharedCard, "A005");
    EXPECT_EQ(outcome.overlap->earlier.id, earlier);
    const BatchRecord marked = *reg->find(outcome.id);
    EXPECT_EQ(marked.state, BatchState::Issued);
    EXPECT_EQ(marked.overlapBatch, earlier);
    EXPECT_EQ(marked.overlapCard, "A005");

    const RecordOutcome same = reg->record(exported, OverlapPolicy::Record);
    EXPECT_TRUE(same.sameFileAgain);
    EXPECT_EQ(same.id, outcome.id);
    EXPECT_EQ(reg->list().size(), 2U);

    ASSERT_TRUE(reg->voidBatch(earlier, "reprinted", Actor::ofThisProcess()));
    const RecordOutcome later = reg->record(batchOfRun("A", "", "001", 20), OverlapPolicy::Refuse);
    ASSERT_TRUE(later.overlap);
    EXPECT_EQ(later.overlap->earlier.id, outcome.id);
    EXPECT_EQ(later.overlap->firstSharedCard, "A005");
}

// A register of the first version gains the drawing settings; its batches read as
// drawn from the whole class with no check character.
TEST_P(RegisterLifecycleTest, FirstVersionRegisterIsBroughtUpToDate) {
    const testing::FreshRegister fresh(GetParam());
    writeFirstVersionRegister(fresh.location());
    const auto reg = fresh.open();
    const BatchRecord before = reg->find(1).value();
    EXPECT_EQ(before.user, "clerk");
    EXPECT_FALSE(before.noLookalikes);
    EXPECT_EQ(before.checkScheme, "");
    BatchRecord run = batchOfRun("12", "34", "001", 5);
    run.noLookalikes = true;
    run.checkScheme = "luhn";
    const BatchRecord after = reg->find(reg->record(run, OverlapPolicy::Refuse).id).value();
    EXPECT_TRUE(after.noLookalikes);
    EXPECT_EQ(after.checkScheme, "luhn");
}

// A batch with check characters recorded over a plain one holds the shared numbers
// once the plain one is void.
TEST_P(RegisterLifecycleTest, CheckedExportHoldsItsNumbersOnceTheEarlierIsVoid) {
    const testing::FreshRegister fresh(GetParam());
    const auto reg = fresh.open();
    const std::int64_t earlier = reg->record(batchOfRun("9", "9", "0000", 100), OverlapPolicy::Refuse).id;
    BatchRecord exported = batchOfRun("9", "9", "000", 5);
    exported.checkScheme = "luhn";
    const RecordOutcome outcome = reg->record(exported, OverlapPolicy::Record);
    ASSERT_TRUE(outcome.overlap);
    EXPECT_EQ(outcome.overlap->firstSharedCard, "990002");
    ASSERT_TRUE(reg->voidBatch(earlier, "reprinted", Actor::ofThisProcess()));
    const RecordOutcome later = reg->record(batchOfRun("9", "9", "0000", 100), OverlapPolicy::Refuse);
    ASSERT_TRUE(later.overlap);
    EXPECT_EQ(later.overlap->earlier.id, outcome.id);
    EXPECT_EQ(later.overlap->firstSharedCard, "990002");
}

// A register of the second version claimed a batch's numbers without its check
// characters; brought up to date, it holds them as written.
TEST_P(RegisterLifecycleTest, SecondVersionClaimsAreMadeAgainWithCheckCharacters) {
    const testing::FreshRegister fresh(GetParam());
    {
        const std::unique_ptr<SqlConnection> old = connectRegister(fresh.location());
        old->beginWrite();
        old->migrateTo(1);
        old->migrateTo(2);
        old->query("INSERT INTO batch (created_at, os_user, host, front_end, face_value_code, batch_code, card_count, "
                   "password_mode, password_length, state, no_lookalikes, check_scheme) VALUES "
                   "('2026-01-01T00:00:00Z', 'clerk', 'desk7', 'cli', $1, $2, 1000, 'digits', 8, 'issued', 0, 'luhn')",
                   {SqlBytes{"9"}, SqlBytes{"9"}});
        for (const char* table : {"card_range", "claim"}) {
            old->query(std::string("INSERT INTO ") + table + " (batch, stem, digits, low, high) VALUES (1, $1, 5, $2, $3)",
                       {SqlBytes{""}, SqlBytes{"99000"}, SqlBytes{"99999"}});
        }
        old->commit();
    }
    const auto reg = fresh.open();
    const RecordOutcome plain = reg->record(batchOfRun("9", "9", "0000", 10000), OverlapPolicy::Refuse);
    ASSERT_TRUE(plain.overlap);
    EXPECT_EQ(plain.overlap->firstSharedCard, "990002");
    EXPECT_FALSE(reg->record(batchOfRun("9", "9", "000", 1000), OverlapPolicy::Refuse).overlap)
        << "five-digit card numbers were never issued";
}

INSTANTIATE_TEST_SUITE_P(Backends, RegisterLifecycleTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& row) { return testing::backendName(row.param); });

TEST(RedactedUriTest, PasswordsNeverShow) {
    const std::pair<std::string, std::string> cases[] = {
        {"postgresql://clerk:pa:ss@db.example/cards", "postgresql://clerk:***@db.example/cards"},
        {"postgresql://clerk@db.example/cards", "postgresql://clerk@db.example/cards"},
        {"postgresql://db.example/cards?user=clerk&password=pw&sslmode=require",
         "postgresql://db.example/cards?user=clerk&password=***&sslmode=require"},
        {"postgres://clerk:p%40ss@db.example:5433/cards", "postgres://clerk:***@db.example:5433/cards"},
        // Found by fuzzing: a URI among the parameters, behind another "://".
        {"postgresql://db/cards?application_name=postgresql://clerk:pw@h",
         "postgresql://db/cards?application_name=postgresql://clerk:***@h"},
        {"pos\ng&password=`\xd1://clerk:33s6@cret@%2Fnw&ppostgresql://clerk:33s3@cret@%2Fnd=xd=pw&password=x",
         "pos\ng&password=***&ppostgresql://clerk:***@%2Fnd=xd=pw&password=***"},
    };
    for (const auto& [uri, shown] : cases) {
        EXPECT_EQ(redactedUri(uri), shown);
        EXPECT_EQ(redactedUri(shown), shown) << "shown again, it stays as it is";
    }
}

} // namespace
} // namespace cardgen
