/*
 * Drives the batches command against a real register. Each test builds the register in a temporary
 * folder, runs an action through runBatchesCommand with a fixed actor, and checks the exit status,
 * standard output and standard error. Beyond listing, JSON, show and void, the tests check that
 * bytes taken from the register or from the arguments come out escaped, and that --register is
 * preferred over the variable. They also check that absent, earlier-version and read-only
 * registers are left exactly as they were. A table of bad requests checks that each one gives its
 * message and changes nothing.
 */
#include "support/RowName.h"
#include "../register/RegisterTestSupport.h"
#include "cli/BatchesCommand.h"
#include "register/PostgresConnection.h"
#include "register/SqliteConnection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cardgen {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A register with two batches: one issued to a file, one voided.
class BatchesCommandTest : public ::testing::Test {
protected:
    // The register is made at the variable's path, which the command uses unless --register is
    // given. No file is made at the default path, and RegisterOptionWinsOverTheVariable relies on
    // that.
    BatchesCommandTest() {
        choice_.defaultPath = (folder_.path() / "default.sqlite").string();
        choice_.variable = (folder_.path() / "register.sqlite").string();
        BatchRegister reg(connectRegister(*choice_.variable));
        // Batch 1 has fifty cards, and the list test expects its range as 56M5FA1B2C00001 ..
        // 56M5FA1B2C00050. It is marked issued to a file with a 64-character hash, so show has a
        // file line to print.
        const std::int64_t first = reg.record(testing::batchOfRun("56M5F", "A1B2C", "00001", 50), OverlapPolicy::Refuse).id;
        reg.markIssued(first, FileFacts{"/srv/cards.txt", 1350, std::string(64, 'a')});
        // Batch 2 has a non-ASCII face code, and the table and JSON both expect it printed as the
        // character in the trailing comment. It is voided, so the list has a void row.
        const std::int64_t second =
            reg.record(testing::batchOfRun("\xc3\xe6", "B", "1", 9), OverlapPolicy::Refuse).id; // "面"
        reg.voidBatch(second, "test print", Actor{"clerk", "desk7", "2026-01-02T03:04:05Z"});
    }

    // Every run uses the same actor, so a void made here records a predictable 'by' field, which
    // the JSON shows as clerk@desk7.
    CommandOutput run(std::initializer_list<std::string_view> args) {
        const std::vector<std::string_view> views(args);
        return runBatchesCommand(views, choice_, Actor{"clerk", "desk7", "2026-01-02T03:04:05Z"});
    }

    testing::TemporaryFolder folder_;
    RegisterChoice choice_;
};

TEST_F(BatchesCommandTest, TableListsEveryBatch) {
    const CommandOutput out = run({});
    EXPECT_EQ(out.status, 0);
    EXPECT_THAT(out.out, StartsWith("ID  CREATED (UTC)"));
    EXPECT_THAT(out.out, HasSubstr("56M5FA1B2C00001 .. 56M5FA1B2C00050"));
    EXPECT_THAT(out.out, HasSubstr("面B1 .. 面B9"));
    EXPECT_THAT(out.out, HasSubstr("void"));
    // One header line plus one row per batch: two batches give three newlines.
    EXPECT_EQ(std::count(out.out.begin(), out.out.end(), '\n'), 3);
}

TEST_F(BatchesCommandTest, JsonForScripts) {
    const CommandOutput out = run({"--json"});
    EXPECT_EQ(out.status, 0);
    // Ids follow the order of recording, so the first JSON object is the issued batch with id 1.
    EXPECT_THAT(out.out, StartsWith("[{\"id\": 1, "));
    // The range is split into prefix (face and batch codes joined), the width of the sequence
    // text, and its first and last values: 00001 with 50 cards ends at 00050.
    EXPECT_THAT(out.out, HasSubstr("\"ranges\": [{\"prefix\": \"56M5FA1B2C\", \"width\": 5, \"first\": \"00001\", "
                                   "\"last\": \"00050\"}]"));
    EXPECT_THAT(out.out, HasSubstr("\"file\": {\"path\": \"/srv/cards.txt\", \"size\": 1350"));
    EXPECT_THAT(out.out, HasSubstr("\"void\": {\"reason\": \"test print\", \"by\": \"clerk@desk7\""));
    EXPECT_THAT(out.out, HasSubstr("\"faceValueCode\": \"面\""));
}

TEST_F(BatchesCommandTest, ShowAndVoid) {
    const CommandOutput shown = run({"show", "1"});
    EXPECT_EQ(shown.status, 0);
    EXPECT_THAT(shown.out, HasSubstr("file SHA-256      " + std::string(64, 'a')));
    EXPECT_THAT(shown.out, HasSubstr("56M5FA1B2C00001 .. 56M5FA1B2C00050"));

    // The first void succeeds. Its reason is the one kept, as the JSON of show checks at the end.
    EXPECT_EQ(run({"void", "1", "--reason", "paper jam"}).status, 0);
    // The --reason=TEXT form is accepted too. Voiding a batch that is already void is not an
    // error: status 0, a note on standard output, and the first reason left in place.
    const CommandOutput again = run({"void", "1", "--reason=twice"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "batch 1 is void already; nothing changed\n");
    EXPECT_THAT(run({"show", "1", "--json"}).out, HasSubstr("\"reason\": \"paper jam\", \"by\": \"clerk@desk7\""));
}

// What another program wrote into the register cannot forge a line of what is shown.
TEST_F(BatchesCommandTest, ControlBytesFromTheRegisterAreShownEscaped) {
    // The reason and actor are written through BatchRegister directly, because the command itself
    // refuses control bytes in --reason (see the bad-request table).
    BatchRegister reg(connectRegister(*choice_.variable));
    ASSERT_TRUE(reg.voidBatch(1, "paper\n  state             issued", Actor{"clerk\x1b[2J", "desk7", "2026-01-02T03:04:05Z"}));
    const CommandOutput shown = run({"show", "1"});
    // The embedded newline is shown as backslash-n, so the forged state line stays inside the
    // reason's own line; only the real line end follows it.
    EXPECT_THAT(shown.out, HasSubstr("paper\\n  state             issued\n"));
    EXPECT_THAT(shown.out, HasSubstr("clerk\\x1B[2J@desk7"));
    // Not a single raw escape byte reaches the output.
    EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\x1b'), 0);
}

// --register wins over the variable; with neither, the default file.
TEST_F(BatchesCommandTest, RegisterOptionWinsOverTheVariable) {
    // A second register holding one batch. Listing it gives two lines, a header and one row, which
    // proves it was read rather than the variable's two-batch register.
    const std::string other = (folder_.path() / "other.sqlite").string();
    (void)BatchRegister(connectRegister(other)).record(testing::batchOfRun("X", "", "1", 1), OverlapPolicy::Refuse);
    const std::string otherList = run({"--register", other}).out;
    EXPECT_EQ(std::count(otherList.begin(), otherList.end(), '\n'), 2) << otherList;
    // With the variable unset, the command falls back to the default path. That file was never
    // made, and the command reports this instead of creating it.
    choice_.variable.reset();
    EXPECT_EQ(run({}).err, "cardgen-cli batches: there is no register at " + choice_.defaultPath + "\n");
}

// Listing, showing and voiding never make a register: a file path that is not there,
// or a database that holds none, is said to hold none and left so.
TEST_F(BatchesCommandTest, NoRegisterIsNeverMade) {
    // The folder 'none' does not exist either, so making a register there would also mean making a
    // folder.
    const std::string missing = (folder_.path() / "none" / "register.sqlite").string();
    // A fresh database with no tables stands for a database that holds no register.
    const std::string database = testing::sharedPostgres().freshDatabase();
    for (const std::string& location : {missing, database}) {
        for (const std::vector<std::string_view>& args :
             {std::vector<std::string_view>{}, {"show", "1"}, {"void", "1", "--reason", "r"}}) {
            std::vector<std::string_view> full = args;
            // --register is put after the action's own arguments, so options are accepted in that
            // position as well.
            full.insert(full.end(), {"--register", location});
            const CommandOutput out = runBatchesCommand(full, choice_, Actor::ofThisProcess());
            EXPECT_EQ(out.status, 1) << location;
            EXPECT_THAT(out.err, HasSubstr("there is no register")) << location;
        }
    }
    // Neither the missing folder nor a register file appeared after all six runs.
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "none"));
    // to_regclass gives NULL for a table that does not exist, so "t" means no batch table was made
    // in the database.
    EXPECT_EQ(PostgresConnection(database).query("SELECT to_regclass('batch') IS NULL", {}).at(0).at(0), "t");
}

// An earlier register is listed as it is; voiding in it is refused until a run brings it up to date,
// and what reads the event log says there is none yet.
TEST_F(BatchesCommandTest, EarlierRegisterIsReadButNotChanged) {
    // A register at schema version 1 is built by hand: migrateTo(1), then one raw insert of an
    // issued batch.
    const std::string path = (folder_.path() / "first.sqlite").string();
    {
        SqliteConnection old(path);
        old.beginWrite();
        old.migrateTo(1);
        old.query("INSERT INTO batch (created_at, os_user, host, front_end, face_value_code, batch_code, card_count, "
                  "password_mode, password_length, state) VALUES ('2026-01-01T00:00:00Z', 'clerk', 'desk7', 'cli', "
                  "$1, $2, 50, 'digits', 8, 'issued')",
                  {SqlBytes{"56M5F"}, SqlBytes{"A1B2C"}});
        old.commit();
    }
    // Listing and show work on the version 1 register without changing it.
    EXPECT_EQ(run({"--register", path}).status, 0);
    EXPECT_EQ(run({"show", "1", "--register", path}).status, 0);
    // Void is refused with status 1, and the message names the register's version.
    const CommandOutput voided = run({"void", "1", "--reason", "r", "--register", path});
    EXPECT_EQ(voided.status, 1);
    EXPECT_THAT(voided.err, HasSubstr("was written by an earlier cardgen (register version 1)"));
    // It has no event log yet: what reads the log says so, in place of the database's error.
    const std::string out = (folder_.path() / "changes.csv").string();
    // Audit, changes and state all read the event log, which version 1 lacks. Each must fail with
    // the same explanation instead of a database error.
    for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{"audit"},
                                                      {"changes", "-o", out}, {"state", "56M5FA1B2C00001"}}) {
        std::vector<std::string_view> full = args;
        full.insert(full.end(), {"--register", path});
        const CommandOutput read = runBatchesCommand(full, choice_, Actor{"clerk", "desk7", "2026-01-02T03:04:05Z"});
        EXPECT_EQ(read.status, 1) << args[0];
        EXPECT_THAT(read.err, HasSubstr("(register version 1); a run that records in it brings it up to date; "
                                        "it has no event log until then")) << args[0];
    }
    // Changes failed before opening its output, so no file was written.
    EXPECT_FALSE(std::filesystem::exists(out));
    // user_version is still 1, so neither the reads nor the refused void migrated the register.
    EXPECT_EQ(SqliteConnection(path).query("PRAGMA user_version", {}).at(0).at(0), "1");
}

// A register this user may only read, in a folder it may not write to: listed,
// shown, audited and its changes written out; every change refused as read-only
// (status 1), and not a byte or a name beside it changed.
TEST_F(BatchesCommandTest, ReadOnlyRegisterIsReadAndLeftAsItWas) {
    const std::string path = *choice_.variable;
    // This void also means the child's 'void 1' below expects "1r", not the status 0 "void
    // already" answer. So the read-only refusal comes before that check.
    ASSERT_EQ(run({"void", "1", "--reason", "misprint"}).status, 0); // a chain of more than one event
    // The file becomes read-only for everyone. The folder stays writable only by its owner, so
    // when the test runs as root, the child's switch to another user leaves it unable to write
    // beside the file.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    const testing::TemporaryFolder out;
    // The output folder is open to every user, so the child can write states.csv whichever user it
    // runs as.
    ASSERT_EQ(::chmod(out.path().c_str(), 0777), 0);
    const std::string states = (out.path() / "states.csv").string();
    const std::string before = testing::readFile(path);
    const std::set<std::string> names = folder_.names();
    // The commands run in a forked child, so its user can change without touching the test
    // process. Results come back through the pipe as one line of text.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The child drops its ids only when running as root, and exits with 9 if it cannot drop
        // them.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(9);
        }
        // The first five commands only read. The seven after them each try a change.
        const std::vector<std::vector<std::string_view>> commands = {
            {}, {"show", "1"}, {"state", "56M5FA1B2C00007"}, {"audit"}, {"changes", "-o", states},
            {"deliver", "1"}, {"activate", "1"}, {"lock", "1", "--reason", "r"}, {"unlock", "1", "--reason", "r"},
            {"valid-until", "1", "2030-01-01"}, {"void", "1", "--reason", "r"}, {"void", "2", "--reason", "r"},
        };
        std::string text;
        for (const std::vector<std::string_view>& args : commands) {
            const CommandOutput done = runBatchesCommand(args, choice_, Actor{"clerk", "desk7", "2026-01-02T03:04:05Z"});
            // Each command adds its status, plus "r" when the error says read-only; a refused
            // change adds "1r ".
            text += std::to_string(done.status) + (done.err.find("is read-only") != std::string::npos ? "r" : "") + " ";
        }
        (void)::write(report[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string text;
    char buffer[512];
    // The parent's write end was closed first, so read returns end of file once the child exits.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // All five reads succeed, and all seven changes, including voiding the already-void batch 2,
    // are refused as read-only.
    EXPECT_EQ(text, "0 0 0 0 0 1r 1r 1r 1r 1r 1r 1r ");
    // The changes export, written by the read-only run, holds the void event from before.
    EXPECT_THAT(testing::readFile(states), HasSubstr(",void,"));
    // The register's bytes and the folder's list of names are unchanged, so no journal or other
    // file was left beside it.
    EXPECT_EQ(testing::readFile(path), before);
    EXPECT_EQ(folder_.names(), names);
}

// One bad request. status is the expected exit status: 2 for a malformed request, 1 where the
// given location holds no usable register.
struct BadRequest {
    std::string_view name;
    std::vector<std::string_view> args;
    int status;
    std::string message;
};

class BatchesBadRequestTest : public BatchesCommandTest, public ::testing::WithParamInterface<BadRequest> {};

// Each row must fail with its status and message, write nothing to standard output, and leave the
// batch count and batch 1's issued state as they were.
TEST_P(BatchesBadRequestTest, ClearMessageAndNothingChanged) {
    const std::vector<BatchRecord> before = BatchRegister(connectRegister(*choice_.variable)).list();
    const CommandOutput out = runBatchesCommand(GetParam().args, choice_, Actor::ofThisProcess());
    EXPECT_EQ(out.status, GetParam().status);
    EXPECT_THAT(out.err, StartsWith("cardgen-cli batches: " + GetParam().message));
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(BatchRegister(connectRegister(*choice_.variable)).list().size(), before.size());
    EXPECT_EQ(BatchRegister(connectRegister(*choice_.variable)).find(1)->state, BatchState::Issued);
}

// Messages are matched as prefixes after "cardgen-cli batches: ", so a row may give only the
// start, as NoSuchBatch does. Control bytes from arguments appear escaped in the message, as \x1B
// or \n.
const BadRequest kBadRequests[] = {
    {"VoidWithoutReason", {"void", "1"}, 2, "void needs --reason TEXT: say why the batch is withdrawn"},
    {"VoidEmptyReason", {"void", "1", "--reason="}, 2, "void needs --reason TEXT: say why the batch is withdrawn"},
    {"NoSuchBatch", {"show", "99"}, 2, "no batch 99 in the register "},
    {"IdNotANumber", {"show", "1x"}, 2, "'1x' is not a batch id"},
    {"IdZero", {"void", "0", "--reason", "r"}, 2, "'0' is not a batch id"},
    {"MissingId", {"show"}, 2, "show takes one batch id"},
    {"UnknownAction", {"delete", "1"}, 2, "unknown action 'delete' (see batches --help)"},
    {"UnknownOption", {"--all"}, 2, "unknown option '--all' (see batches --help)"},
    {"ControlBytesEscaped", {"--\x1b[2J"}, 2, "unknown option '--\\x1B[2J' (see batches --help)"},
    {"IdWithLineBreakEscaped", {"show", "1\nforged"}, 2, "'1\\nforged' is not a batch id"},
    {"ReasonWithoutVoid", {"show", "1", "--reason", "r"}, 2, "--reason belongs to void"},
    {"ReasonWithLineBreak", {"void", "1", "--reason", "paper\n  state             issued"}, 2,
     "--reason may not hold control bytes (it holds 0x0A)"},
    {"ReasonWithEscape", {"void", "1", "--reason", "\x1b[2Jgone"}, 2, "--reason may not hold control bytes (it holds 0x1B)"},
    {"ForceWithoutVoid", {"show", "1", "--force"}, 2, "--force belongs to void"},
    {"PasswordInUri", {"--register", "postgresql://clerk:s3cret@db/cards"}, 2, "the URI of --register holds a password"},
    {"RegisterWithoutValue", {"--register"}, 2, "option --register needs a value"},
    {"NotARegister", {"--register", "/proc/version"}, 1, "there is no register in /proc/version"},
    {"ActivateBeforeDelivery", {"activate", "1"}, 2, "batch 1: cannot activate a batch that is issued: deliver it first"},
    {"LockWithoutReason", {"lock", "1"}, 2, "lock needs --reason TEXT: say why"},
    {"CardsOfAnIssuedBatch", {"lock", "1", "--cards", "56M5FA1B2C00001-56M5FA1B2C00009", "--reason", "r"}, 2,
     "batch 1: cannot lock cards of a batch that is issued"},
    {"CardsWithoutDash", {"lock", "1", "--cards", "56M5FA1B2C00001", "--reason", "r"}, 2, "--cards takes FIRST-LAST"},
    {"CardsOutsideLockAndUnlock", {"deliver", "1", "--cards", "A1-A2"}, 2, "--cards belongs to lock and unlock"},
    {"HeadOutsideAudit", {"show", "1", "--head"}, 2, "--head belongs to audit"},
    {"OutputOutsideChanges", {"-o", "x.csv"}, 2, "-o belongs to changes"},
    {"JsonOutsideState", {"deliver", "1", "--json"}, 2, "--json belongs to list, show and state"},
    {"BadDate", {"valid-until", "1", "2026-13-01"}, 2, "'2026-13-01' is not a date: give YYYY-MM-DD"},
    {"DateMissing", {"valid-until", "1"}, 2, "valid-until takes a batch id and a date"},
    {"ExpectMalformed", {"audit", "--expect", "7:xyz"}, 2, "--expect takes SEQ:HASH as audit --head prints it"},
    {"ChangesWithoutOutput", {"changes"}, 2, "changes needs -o FILE"},
    {"ChangesBadFormat", {"changes", "-o", "x", "--format", "xml"}, 2, "--format takes csv or jsonl"},
    {"StateOfUnknownCard", {"state", "ZZZ1"}, 2, "no card 'ZZZ1' in the register"},
    {"ReasonWithControlBytes", {"deliver", "1", "--reason", "a\nb"}, 2, "--reason may not hold control bytes"},
};

// RowName names each instantiated test after its row's name.
INSTANTIATE_TEST_SUITE_P(Table, BatchesBadRequestTest, ::testing::ValuesIn(kBadRequests), RowName());

} // namespace
} // namespace cardgen
