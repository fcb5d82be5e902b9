#include "text/CsvField.h"

#include <gtest/gtest.h>
#include <string>

namespace cardgen {
namespace {

// Every byte value at every place of fields up to three words long, around bytes
// that are all zero and all high bits: a field needs quotes exactly when it holds a
// comma, a quote, CR or LF.
TEST(CsvField, NeedsQuotesExactlyForCommaQuoteAndLineEnds) {
    for (const char filler : {'a', '\0', '\xff', '\x80'}) {
        for (std::size_t size = 1; size <= 24; ++size) {
            for (std::size_t at = 0; at < size; ++at) {
                for (int value = 0; value < 256; ++value) {
                    std::string field(size, filler);
                    field[at] = static_cast<char>(value);
                    const bool special = value == ',' || value == '"' || value == '\r' || value == '\n';
                    ASSERT_EQ(needsCsvQuotes(field), special)
                        << "size " << size << ", byte " << value << " at " << at << ", filler " << int(filler);
                }
            }
        }
    }
    EXPECT_FALSE(needsCsvQuotes(""));
}

TEST(CsvField, QuotesOnlyWhenItMust) {
    std::string out;
    appendCsvField(out, "A1,B");
    out += ';';
    appendCsvField(out, "say \"hi\"");
    out += ';';
    appendCsvField(out, "plain");
    EXPECT_EQ(out, "\"A1,B\";\"say \"\"hi\"\"\";plain");
}

} // namespace
} // namespace cardgen
