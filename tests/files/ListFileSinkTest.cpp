#include "files/ListFileSink.h"

#include "engine/CharacterTable.h"

#include "files/Sha256.h"
#include "support/FaultyFileSystem.h"
#include "support/RowName.h"
#include "support/TemporaryFolder.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cardgen {
namespace {

// Keeps what it is given; finish() fails with `failWith` when that is set. Each
// step is told to `onStep`, when there is one.
class MemorySink final : public OutputSink {
public:
    struct State {
        std::string bytes;
        bool finished = false;
        bool abandoned = false;
        int failWith = 0;
        std::vector<std::size_t> writes; // the size of each write
        std::function<void(std::string_view step)> onStep;
    };

    explicit MemorySink(State& state) : state_(state) {}
    FileWriteResult write(std::span<const char> bytes) override {
        state_.bytes.append(bytes.data(), bytes.size());
        state_.writes.push_back(bytes.size());
        return {};
    }
    FileWriteResult prepare() override {
        tell("prepare");
        return {};
    }
    FileWriteResult finish() override {
        tell("finish");
        state_.finished = state_.failWith == 0;
        return {state_.failWith};
    }
    void abandon() noexcept override { state_.abandoned = true; }

private:
    void tell(std::string_view step) {
        if (state_.onStep) {
            state_.onStep(step);
        }
    }

    State& state_;
};

// The list in memory, the hash file a real file in a folder of its own.
struct Fixture {
    testing::TemporaryFolder folder;
    testing::FaultyFileSystem fileSystem;
    MemorySink::State list;
    HashKey key;
    std::filesystem::path hashesPath = folder.path() / "cards.hashes";

    std::unique_ptr<AtomicFileSink> hashFile() {
        auto file = std::make_unique<AtomicFileSink>(fileSystem, nullptr);
        EXPECT_TRUE(file->open(hashesPath).written());
        return file;
    }
    ListFileSink sink(ListLayout layout, bool withHashes = true) {
        return ListFileSink(std::make_unique<MemorySink>(list), layout, withHashes ? hashFile() : nullptr,
                            withHashes ? &key : nullptr);
    }
    [[nodiscard]] std::string hashes() const {
        return std::filesystem::exists(hashesPath) ? testing::readFile(hashesPath) : std::string();
    }
};

constexpr std::string_view kLines = "56M5FA1B2C00001  12345678\r\n56M5FA1B2C00002  87654321\r\n";

// The two records of kLines: random bytes that spell their passwords in digits.
struct TwoCards {
    BatchDescription batch = [] {
        BatchDescription b;
        b.faceValueCode = TextValue("56M5F");
        b.batchCode = TextValue("A1B2C");
        b.sequenceText = TextValue("00001");
        b.passwordLength = 8;
        b.count = 2;
        return b;
    }();
    PasswordDrawer passwords{CharacterTable::uniform("0123456789"), [](unsigned char* out, std::size_t size) {
                                 constexpr unsigned char kSpelled[] = {1, 2, 3, 4, 5, 6, 7, 8,
                                                                       8, 7, 6, 5, 4, 3, 2, 1};
                                 for (std::size_t i = 0; i < size; ++i) {
                                     out[i] = kSpelled[i % sizeof kSpelled];
                                 }
                             }};
    RecordStream records{batch, passwords};
};

// Every record of the stream through the sink.
FileWriteResult writeAll(ListFileSink& sink, RecordStream& records) {
    while (!records.done()) {
        if (const FileWriteResult error = sink.writeNext(records); !error.written()) {
            return error;
        }
    }
    return {};
}

TEST(ListFileSinkTest, WritesTheListInItsLayoutAndAHashLinePerCard) {
    Fixture f;
    ListFileSink sink = f.sink(ListLayout::defaultsFor(ListFormat::Csv));
    TwoCards cards;
    ASSERT_TRUE(writeAll(sink, cards.records).written());
    ASSERT_TRUE(sink.finish().written());
    EXPECT_EQ(f.list.bytes,
              "card_number,password\r\n56M5FA1B2C00001,12345678\r\n56M5FA1B2C00002,87654321\r\n");
    // The first line names the list by the SHA-256 of its bytes.
    const std::string hashes = f.hashes();
    EXPECT_TRUE(hashes.starts_with("list_sha256," + Sha256::of(f.list.bytes) +
                                   "\ncard_number,hmac_sha256\n56M5FA1B2C00001,"))
        << hashes;
    EXPECT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), 4);
    EXPECT_TRUE(f.list.finished);
    EXPECT_EQ(f.folder.names(), std::set<std::string>{"cards.hashes"});
}

TEST(ListFileSinkTest, AnEmptyBatchStillGetsItsHeaders) {
    Fixture f;
    ListFileSink sink = f.sink(ListLayout::defaultsFor(ListFormat::Csv));
    ASSERT_TRUE(sink.finish().written());
    EXPECT_EQ(f.list.bytes, "card_number,password\r\n");
    EXPECT_EQ(f.hashes(), "list_sha256," + Sha256::of(f.list.bytes) + "\ncard_number,hmac_sha256\n");
}

// Both files are on disk before either takes its name, and the list takes its name
// last: a list in place always has its hash file beside it.
TEST(ListFileSinkTest, BothAreSyncedBeforeEitherIsNamedAndTheListIsNamedLast) {
    Fixture f;
    std::vector<std::string> seen;
    f.list.onStep = [&](std::string_view step) {
        seen.push_back(std::string(step) + (f.hashes().empty() ? " without" : " with") + " hash file");
    };
    ListFileSink sink = f.sink(ListLayout());
    TwoCards cards;
    ASSERT_TRUE(writeAll(sink, cards.records).written());
    ASSERT_TRUE(sink.finish().written());
    EXPECT_EQ(seen, (std::vector<std::string>{"prepare without hash file", "finish with hash file"}));
}

TEST(ListFileSinkTest, AHashFileThatCannotBeMadeFinalTakesTheListWithIt) {
    Fixture f;
    f.fileSystem.failing = testing::FaultyFileSystem::Step::Rename;
    f.fileSystem.error = ENOSPC;
    ListFileSink sink = f.sink(ListLayout());
    TwoCards cards;
    ASSERT_TRUE(writeAll(sink, cards.records).written());
    EXPECT_EQ(sink.finish().error, ENOSPC);
    EXPECT_TRUE(sink.hashFileFailed());
    EXPECT_TRUE(f.list.abandoned);
    EXPECT_FALSE(f.list.finished);
    EXPECT_TRUE(f.folder.names().empty());
}

// The old pair stays as it was when the list cannot take its name after the hash
// file took its own: the old hash file comes back, or the new one goes.
TEST(ListFileSinkTest, AListThatCannotBeMadeFinalLeavesTheOldHashFile) {
    for (const bool oldPair : {true, false}) {
        SCOPED_TRACE(oldPair ? "an old hash file" : "no old hash file");
        Fixture f;
        if (oldPair) {
            testing::writeFile(f.hashesPath, "the old list's hash file\n");
        }
        f.list.failWith = EIO;
        ListFileSink sink = f.sink(ListLayout());
        TwoCards cards;
        ASSERT_TRUE(writeAll(sink, cards.records).written());
        EXPECT_EQ(sink.finish().error, EIO);
        EXPECT_FALSE(sink.hashFileFailed());
        EXPECT_EQ(f.hashes(), oldPair ? "the old list's hash file\n" : "");
        EXPECT_EQ(f.folder.names(), oldPair ? std::set<std::string>{"cards.hashes"} : std::set<std::string>{});
    }
}

struct LayoutCase {
    std::string_view name;
    ListLayout layout;
    bool hashes;
    std::string_view list;
    std::vector<std::size_t> writesAlone; // the writes when the first line goes alone
    std::vector<std::size_t> writes;      // and when it need not
};

class ListFileSinkLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Each layout formats the records once, with and without hash lines beside them; the
// first line goes alone when asked (the header, when there is one), the rest together.
TEST_P(ListFileSinkLayouts, WritesTheRecordsInTheLayoutAndTheFirstLineAlone) {
    const LayoutCase& c = GetParam();
    for (const bool firstLineAlone : {false, true}) {
        Fixture f;
        ListFileSink sink = f.sink(c.layout, c.hashes);
        if (firstLineAlone) {
            sink.writeFirstLineAlone();
        }
        TwoCards cards;
        ASSERT_TRUE(writeAll(sink, cards.records).written());
        ASSERT_TRUE(sink.finish().written());
        EXPECT_EQ(f.list.bytes, c.list);
        const std::string hashes = f.hashes();
        EXPECT_EQ(std::count(hashes.begin(), hashes.end(), '\n'), c.hashes ? 4 : 0);
        EXPECT_EQ(f.list.writes, firstLineAlone ? c.writesAlone : c.writes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListFileSinkLayouts,
    ::testing::Values(
        LayoutCase{"WindowTxt", ListLayout(), false, kLines, {27, 27}, {54}},
        LayoutCase{"WindowTxtWithHashes", ListLayout(), true, kLines, {27, 27}, {54}},
        LayoutCase{"TxtUtf8Lf",
                   ListLayout{ListFormat::Txt, ListEncoding::Utf8, LineEnd::Lf},
                   false,
                   "56M5FA1B2C00001  12345678\n56M5FA1B2C00002  87654321\n",
                   {26, 26},
                   {52}},
        LayoutCase{"Csv",
                   ListLayout::defaultsFor(ListFormat::Csv),
                   false,
                   "card_number,password\r\n56M5FA1B2C00001,12345678\r\n56M5FA1B2C00002,87654321\r\n",
                   {22, 52},
                   {22, 52}},
        LayoutCase{"Jsonl",
                   ListLayout::defaultsFor(ListFormat::Jsonl),
                   true,
                   "{\"card_number\":\"56M5FA1B2C00001\",\"password\":\"12345678\"}\n"
                   "{\"card_number\":\"56M5FA1B2C00002\",\"password\":\"87654321\"}\n",
                   {56, 56},
                   {112}}),
    RowName());

} // namespace
} // namespace cardgen
