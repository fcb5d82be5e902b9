#include "files/ListFileSink.h"

#include "support/TemporaryFolder.h"
#include "platform/PosixFileSystem.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <string>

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
    };

    explicit MemorySink(State& state) : state_(state) {}
    FileWriteResult write(std::span<const char> bytes) override {
        state_.bytes.append(bytes.data(), bytes.size());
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

TEST(ListFileSinkTest, WritesTheListInItsLayoutAndAHashLinePerCard) {
    Fixture f;
    ListFileSink sink = f.sink(ListLayout::defaultsFor(ListFormat::Csv));
    ASSERT_TRUE(sink.write(kLines).written());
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
    ASSERT_TRUE(sink.write(kLines).written());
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
    ASSERT_TRUE(sink.write(kLines).written());
    EXPECT_EQ(sink.finish().error, EIO);
    EXPECT_FALSE(sink.hashFileFailed());
    EXPECT_FALSE(std::filesystem::exists(f.hashesPath));
}

} // namespace
} // namespace cardgen
