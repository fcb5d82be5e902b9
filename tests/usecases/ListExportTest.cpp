/*
 * Tests exportList, which asks the port for a save path, reads the output box and writes its bytes
 * to that path, then shows success or a failure message as GBK bytes. The fixture points the save
 * path into a temporary folder and fills the output box with kList. Each test runs the export and
 * checks the file's bytes and mode, the names left in the folder and what the port recorded.
 * FaultyFileSystem makes one chosen step fail with a chosen errno. A recorder passed in with a
 * batch receives the list only after it was written.
 */
#include "usecases/ListExport.h"

#include "usecases/ControlNames.h"
#include "platform/PosixFileSystem.h"
#include "support/FaultyFileSystem.h"
#include "support/RecordingUiPort.h"
#include "support/RowName.h"
#include "support/TemporaryFolder.h"
#include "text/Gbk.h"

#include <cstring>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace cardgen {
namespace {

using testing::FaultyFileSystem;
using testing::RecordingUiPort;
using testing::TemporaryFolder;

// Two lines as a batch writes them, the second with a two-byte character.
const std::string kList = "56M5FA1B2C00001  12345678\r\n\xce\xc4\xb1\xbe"
                          "A1B2C00002  87654321\r\n";

// Gives the GBK bytes of a UTF-8 literal as a std::string, so it compares directly with the bytes
// the port recorded.
std::string gbk(const std::string& utf8) {
    return std::string(gbkFromUtf8Lossy(utf8).bytes());
}

class ListExport : public ::testing::Test {
protected:
    // The port answers chooseSaveFile with target and the output box's readText with kList; tests
    // change savePath or texts afterwards to vary this.
    ListExport() {
        target = folder.path() / "list.Txt";
        port.savePath = target;
        port.texts[std::string(controls::outputBox)] = TextValue(kList);
    }

    [[nodiscard]] std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const TextValue& message : port.messages) {
            texts.emplace_back(message.bytes());
        }
        return texts;
    }

    // Reads target at call time, so a test that reassigns target gets its own path in the text. An
    // empty reason falls back to the system's strerror text for error; a non-empty one replaces
    // it.
    [[nodiscard]] std::string failureMessage(int error, const std::string& reason = {}) const {
        return gbk("导出失败：" + target.string() + " (" + (reason.empty() ? std::strerror(error) : reason) +
                   ")");
    }

    // Declared before folder, so the umask is in force while the folder and any files in it are
    // made, and the 0600 check does not depend on the caller's umask.
    testing::UmaskScope umask{022};
    TemporaryFolder folder;
    std::filesystem::path target;
    RecordingUiPort port;
};

TEST_F(ListExport, WritesTheListByteForByteAndSaysSo) {
    exportList(port);

    EXPECT_EQ(testing::readFile(target), kList);
    EXPECT_EQ(testing::modeOf(target), 0600U); // credentials: for the owner's eyes only
    EXPECT_EQ(folder.names(), (std::set<std::string>{"list.Txt"}));
    const std::vector<std::string> expectedCalls{"chooseSaveFile", "readText 编辑框_卡号密码",
                                                 "showInfo " + gbk("你当前生成的卡号密码导出保存成功")};
    EXPECT_EQ(port.calls, expectedCalls);
}

// The old file is 5000 bytes, longer than kList, so a stale tail would show up in the bytes read
// back; its 0666 mode must survive the replacement.
TEST_F(ListExport, ReplacesALongerFileWholeAndKeepsItsMode) {
    testing::writeFile(target, std::string(5000, 'x'), 0666);
    exportList(port);

    EXPECT_EQ(testing::readFile(target), kList);
    EXPECT_EQ(testing::modeOf(target), 0666U);
    EXPECT_EQ(messages(), std::vector<std::string>{gbk("你当前生成的卡号密码导出保存成功")});
}

TEST_F(ListExport, EmptyListGivesAnEmptyFile) {
    testing::writeFile(target, "old");
    // With no text stored for the output box, the export writes a zero-length file and still
    // reports success.
    port.texts.clear();
    exportList(port);

    EXPECT_TRUE(std::filesystem::exists(target));
    EXPECT_EQ(std::filesystem::file_size(target), 0U);
    EXPECT_EQ(messages(), std::vector<std::string>{gbk("你当前生成的卡号密码导出保存成功")});
}

TEST_F(ListExport, CancelTouchesNothing) {
    // An empty save path stands for a cancelled dialog: the output box is never read and nothing
    // is created.
    port.savePath.reset();
    exportList(port);

    EXPECT_EQ(port.calls, std::vector<std::string>{"chooseSaveFile"});
    EXPECT_TRUE(folder.names().empty());
}

TEST_F(ListExport, MissingFolderIsReported) {
    target = folder.path() / "缺少" / "list.Txt";
    port.savePath = target;
    exportList(port);

    EXPECT_TRUE(folder.names().empty());
    EXPECT_EQ(messages(), std::vector<std::string>{failureMessage(ENOENT)});
}

TEST_F(ListExport, ReadOnlyFileIsKeptAndReported) {
    // The 0444 file makes the write fail with EACCES; with no reason given, the system's text is
    // expected.
    testing::writeFile(target, "kept", 0444);
    exportList(port);

    EXPECT_EQ(testing::readFile(target), "kept");
    EXPECT_EQ(folder.names(), (std::set<std::string>{"list.Txt"}));
    EXPECT_EQ(messages(), std::vector<std::string>{failureMessage(EACCES)});
}

struct FailureCase {
    const char* name;
    FaultyFileSystem::Step step;
    int error;
    // Per the row name, how many bytes the failing step lets through before it fails; for example,
    // 7 bytes and then EDQUOT is a short write followed by an error.
    std::size_t bytesBeforeFailure;
    const char* reason = ""; // what the message says in place of the system's text
    friend void PrintTo(const FailureCase& row, std::ostream* out) { *out << row.name; }
};

class ListExportFailure : public ListExport, public ::testing::WithParamInterface<FailureCase> {};

// Whatever step fails, the old file stays as it was, no temporary file is left
// and the user is told why.
TEST_P(ListExportFailure, KeepsTheOldFileAndTells) {
    const std::string old = "the previous list\r\n";
    testing::writeFile(target, old, 0640);
    FaultyFileSystem fileSystem;
    fileSystem.failing = GetParam().step;
    fileSystem.error = GetParam().error;
    fileSystem.bytesBeforeFailure = GetParam().bytesBeforeFailure;

    exportList(port, fileSystem);

    EXPECT_EQ(testing::readFile(target), old);
    EXPECT_EQ(testing::modeOf(target), 0640U);
    EXPECT_EQ(folder.names(), (std::set<std::string>{"list.Txt"}));
    // Only rows with a reason get it completed with the folder and a closing quote. For example,
    // the open row expects "no permission to write in the folder '<folder>'" in place of
    // strerror(EACCES).
    const std::string reason =
        GetParam().reason[0] == '\0' ? "" : GetParam().reason + folder.path().string() + "'";
    EXPECT_EQ(messages(), std::vector<std::string>{failureMessage(GetParam().error, reason)});
}

using Step = FaultyFileSystem::Step;
// Six rows, one for each step that can fail. Only open names the folder; every other row expects
// the system's text for its errno.
INSTANTIATE_TEST_SUITE_P(Steps, ListExportFailure,
                         ::testing::Values(FailureCase{"open", Step::OpenFile, EACCES, 0,
                                                       "no permission to write in the folder '"},
                                           FailureCase{"write", Step::Write, ENOSPC, 0},
                                           FailureCase{"short_write_then_error", Step::Write, EDQUOT, 7},
                                           FailureCase{"fsync", Step::Fsync, EIO, 0},
                                           FailureCase{"close", Step::Close, EIO, 0},
                                           FailureCase{"rename", Step::Rename, EXDEV, 0}),
                         RowName());

// Takes what the export hands over and answers with a fixed note.
class NotingRecorder final : public ExportRecorder {
public:
    // Keeps a copy of the path, the bytes and the batch count for the test, and returns note. When
    // note is empty, no extra message follows.
    std::optional<TextValue> recordExport(const std::filesystem::path& path, std::span<const unsigned char> bytes,
                                          const IssuedBatch& batch) override {
        recorded.emplace_back(path, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        recordedCounts.push_back(batch.count);
        return note;
    }
    std::optional<TextValue> note = TextValue("note");
    std::vector<std::pair<std::filesystem::path, std::string>> recorded;
    std::vector<std::int64_t> recordedCounts;
};

// The batch the output box holds, as the run hands it over.
IssuedBatch madeBatch() {
    IssuedBatch batch;
    // Only count is set; the test checks that this 3 reaches the recorder.
    batch.count = 3;
    return batch;
}

// A written list goes to the recorder as written, and its note follows the export's own message.
TEST_F(ListExport, WrittenListIsRecordedAndItsNoteFollows) {
    NotingRecorder recorder;
    exportList(port, PosixFileSystem::instance(), recorder, madeBatch());
    ASSERT_EQ(recorder.recorded.size(), 1U);
    EXPECT_EQ(recorder.recorded[0].first, target);
    EXPECT_EQ(recorder.recorded[0].second, kList);
    EXPECT_EQ(recorder.recordedCounts, std::vector<std::int64_t>{3});
    EXPECT_EQ(messages(), (std::vector<std::string>{gbk("你当前生成的卡号密码导出保存成功"), "note"}));

    // With the note cleared, the second export is still recorded but adds only the success
    // message, giving three messages in all: success, note, success.
    recorder.note.reset();
    exportList(port, PosixFileSystem::instance(), recorder, madeBatch());
    EXPECT_EQ(recorder.recorded.size(), 2U);
    EXPECT_EQ(messages().size(), 3U);
}

// A list that was not written, or a cancelled dialog, records nothing.
TEST_F(ListExport, NothingRecordedUnlessWritten) {
    NotingRecorder recorder;
    FaultyFileSystem fileSystem;
    // The rename fails with EXDEV, so nothing is written. The cancelled export that follows never
    // gets a path, so the recorder stays empty and only one failure message is shown.
    fileSystem.failing = FaultyFileSystem::Step::Rename;
    fileSystem.error = EXDEV;
    exportList(port, fileSystem, recorder, madeBatch());
    port.savePath.reset();
    exportList(port, PosixFileSystem::instance(), recorder, madeBatch());
    EXPECT_TRUE(recorder.recorded.empty());
    EXPECT_EQ(messages(), std::vector<std::string>{failureMessage(EXDEV)});
}

} // namespace
} // namespace cardgen
