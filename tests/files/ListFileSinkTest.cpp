#include "files/ListFileSink.h"

#include "engine/CharacterTable.h"

#include "support/RowName.h"
#include "support/TemporaryFolder.h"
#include "platform/PosixFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace cardgen {
namespace {

// Keeps what it is given; finish() fails with `failWith` when that is set.
class MemorySink final : public OutputSink {
public:
    struct State {
        std::string bytes;
        bool finished = false;
        bool abandoned = false;
        int failWith = 0;
        std::vector<std::size_t> writes; // the size of each write
    };

    explicit MemorySink(State& state) : state_(state) {}
    FileWriteResult write(std::span<const char> bytes) override {
        state_.bytes.append(bytes.data(), bytes.size());
        state_.writes.push_back(bytes.size());
        return {};
    }
    FileWriteResult finish() override {
        state_.finished = state_.failWith == 0;
        return {state_.failWith};
    }
    void abandon() noexcept override { state_.abandoned = true; }

private:
    State& state_;
};

struct Fixture {
    testing::TemporaryFolder folder;
    MemorySink::State list;
    MemorySink::State hashes;
    HashKey key;
    std::filesystem::path hashesPath = folder.path() / "cards.hashes";

    ListFileSink sink(ListLayout layout) {
        return ListFileSink(PosixFileSystem::instance(), std::make_unique<MemorySink>(list), layout,
                            std::make_unique<MemorySink>(hashes), hashesPath, &key);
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
    EXPECT_TRUE(f.hashes.bytes.starts_with("card_number,hmac_sha256\n56M5FA1B2C00001,"));
    EXPECT_EQ(std::count(f.hashes.bytes.begin(), f.hashes.bytes.end(), '\n'), 3);
    EXPECT_TRUE(f.list.finished && f.hashes.finished);
}

TEST(ListFileSinkTest, AnEmptyBatchStillGetsItsHeaders) {
    Fixture f;
    ListFileSink sink = f.sink(ListLayout::defaultsFor(ListFormat::Csv));
    ASSERT_TRUE(sink.finish().written());
    EXPECT_EQ(f.list.bytes, "card_number,password\r\n");
    EXPECT_EQ(f.hashes.bytes, "card_number,hmac_sha256\n");
}

TEST(ListFileSinkTest, AHashFileThatCannotBeMadeFinalTakesTheListWithIt) {
    Fixture f;
    f.hashes.failWith = ENOSPC;
    ListFileSink sink = f.sink(ListLayout());
    TwoCards cards;
    ASSERT_TRUE(writeAll(sink, cards.records).written());
    EXPECT_EQ(sink.finish().error, ENOSPC);
    EXPECT_TRUE(sink.hashFileFailed());
    EXPECT_TRUE(f.list.abandoned);
    EXPECT_FALSE(f.list.finished);
}

TEST(ListFileSinkTest, AListThatCannotBeMadeFinalTakesTheHashFileAway) {
    Fixture f;
    f.list.failWith = EIO;
    testing::writeFile(f.hashesPath, "made final a moment ago\n");
    ListFileSink sink = f.sink(ListLayout());
    TwoCards cards;
    ASSERT_TRUE(writeAll(sink, cards.records).written());
    EXPECT_EQ(sink.finish().error, EIO);
    EXPECT_FALSE(sink.hashFileFailed());
    EXPECT_FALSE(std::filesystem::exists(f.hashesPath));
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
        ListFileSink sink(PosixFileSystem::instance(), std::make_unique<MemorySink>(f.list), c.layout,
                          c.hashes ? std::make_unique<MemorySink>(f.hashes) : nullptr, f.hashesPath,
                          c.hashes ? &f.key : nullptr);
        if (firstLineAlone) {
            sink.writeFirstLineAlone();
        }
        TwoCards cards;
        ASSERT_TRUE(writeAll(sink, cards.records).written());
        ASSERT_TRUE(sink.finish().written());
        EXPECT_EQ(f.list.bytes, c.list);
        EXPECT_EQ(std::count(f.hashes.bytes.begin(), f.hashes.bytes.end(), '\n'), c.hashes ? 3 : 0);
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
