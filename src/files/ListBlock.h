#pragma once

#include "engine/CardRecordBlock.h"
#include "engine/RecordStream.h"
#include "files/ByteRoom.h"
#include "files/HashFileLines.h"
#include "files/HashKey.h"
#include "files/ListLayout.h"
#include "files/ListRecordWriter.h"
#include "files/Utf8CardNumbers.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace cardgen {

// Consecutive lines of a list in its layout, and their hash lines when the run
// makes a hash file.
struct ListBlock {
    [[nodiscard]] std::span<const char> listBytes() const noexcept {
        return straight ? txt.bytes() : std::span<const char>(list);
    }

    std::size_t firstLineEnd = 0; // where the first line ends; 0 for no lines
    ByteRoom hashes;
    std::int64_t records = 0;
    // The lines: laid out from whole records, or txt written straight as drawn.
    bool straight = false;
    std::string list;
    ByteRoom txt;
};

// Lays records out as list lines (and hash lines). Keeps state of its own: one per
// thread.
class ListBlockMaker {
public:
    // key: the hash file's, or null for no hash lines.
    ListBlockMaker(ListLayout layout, const HashKey* key);

    // The lines of the next records of the stream, at most about maxRecords of them.
    void make(RecordStream& records, std::size_t maxRecords, ListBlock& block);
    // The lines of records drawn already.
    void make(CardRecordBlock& records, ListBlock& block);

    [[nodiscard]] const ListLayout& layout() const noexcept { return writer_.layout(); }
    [[nodiscard]] bool makesHashes() const noexcept { return hashLines_.has_value(); }

private:
    ListRecordWriter writer_;
    std::optional<HashFileLines> hashLines_;
    Utf8CardNumbers txtUtf8_; // the txt layout's card numbers in UTF-8, when it writes UTF-8
    CardRecordBlock records_;
    std::vector<CardRecord> lineRecords_; // a txt block's lines, for their hash lines
};

} // namespace cardgen
