#pragma once

#include "engine/CardRecord.h"
#include "files/ListLayout.h"
#include "files/Utf8CardNumbers.h"

#include <span>
#include <string>
#include <string_view>

namespace cardgen {

// Writes the records of a list in one layout. Card numbers come in as the batch
// makes them, in GBK; passwords are ASCII.
class ListRecordWriter {
public:
    explicit ListRecordWriter(ListLayout layout) noexcept : layout_(layout) {}

    // What the file starts with: the header row for csv, nothing otherwise.
    [[nodiscard]] std::string header() const;
    void append(std::string& out, const CardRecord& record);
    void append(std::string& out, std::span<const CardRecord> records);

    [[nodiscard]] const ListLayout& layout() const noexcept { return layout_; }

private:
    ListLayout layout_;
    Utf8CardNumbers utf8_;
};

} // namespace cardgen
