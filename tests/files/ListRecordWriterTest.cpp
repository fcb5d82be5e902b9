/*
 * Checks that ListRecordWriter turns a ListLayout and one CardRecord into exact bytes: header()
 * gives the layout's header line and append() adds one record to the same string. Txt lines are
 * the card number, two spaces and the password; csv adds a header row and quotes fields that need
 * it; jsonl writes one JSON object per line. Card numbers come in as GBK and are converted to
 * UTF-8 only when the layout's encoding asks. The per-format defaults are checked last.
 */
#include "files/ListRecordWriter.h"

#include "../support/RowName.h"

#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace cardgen {
namespace {

// One row of the table: a layout, the two fields of the record, and the bytes expected back.
struct RecordCase {
    std::string_view name;
    ListLayout layout;
    std::string_view cardNumber; // GBK, as the batch makes it
    std::string_view password;
    std::string_view expected; // header and one record
};

class ListRecordWriterTest : public testing::TestWithParam<RecordCase> {};

TEST_P(ListRecordWriterTest, WritesHeaderAndRecordByteForByte) {
    const RecordCase& c = GetParam();
    ListRecordWriter writer(c.layout);
    // For txt layouts header() adds nothing, since those rows expect the record line alone;
    // append() then writes after whatever the string already holds.
    std::string out = writer.header();
    writer.append(out, CardRecord{c.cardNumber, c.password});
    EXPECT_EQ(out, c.expected);
}

// The same layout that ListLayout::defaultsFor(ListFormat::Txt) gives, as the last test shows: GBK
// bytes and CR LF.
constexpr ListLayout kTxt = {ListFormat::Txt, ListEncoding::Gbk, LineEnd::CrLf};
constexpr ListLayout kTxtUtf8Lf = {ListFormat::Txt, ListEncoding::Utf8, LineEnd::Lf};
constexpr ListLayout kCsv = {ListFormat::Csv, ListEncoding::Utf8, LineEnd::CrLf};
// Csv kept in GBK with LF, unlike the csv default of UTF-8 and CR LF, to show that encoding and
// line end follow the layout and not the format.
constexpr ListLayout kCsvGbkLf = {ListFormat::Csv, ListEncoding::Gbk, LineEnd::Lf};
constexpr ListLayout kJsonl = {ListFormat::Jsonl, ListEncoding::Utf8, LineEnd::Lf};

// "\xd6\xd0" is 中 in GBK, "\xe4\xb8\xad" in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Table, ListRecordWriterTest,
    testing::Values(
        RecordCase{"TxtIsTheWindowsLine", kTxt, "56M5FA1B2C00001", "12345678",
                   "56M5FA1B2C00001  12345678\r\n"},
        RecordCase{"TxtKeepsGbkBytes", kTxt,
                   "\xd6\xd0"
                   "A00001",
                   "ab",
                   "\xd6\xd0"
                   "A00001  ab\r\n"},
        RecordCase{"TxtInUtf8", kTxtUtf8Lf,
                   "\xd6\xd0"
                   "A00001",
                   "ab",
                   "\xe4\xb8\xad"
                   "A00001  ab\n"},
        RecordCase{"CsvHeaderAndPlainFields", kCsv, "56M5FA1B2C00001", "Ab12",
                   "card_number,password\r\n56M5FA1B2C00001,Ab12\r\n"},
        RecordCase{"CsvQuotesAComma", kCsv, "A,B001", "x", "card_number,password\r\n\"A,B001\",x\r\n"},
        RecordCase{"CsvDoublesAQuote", kCsv, "A\"B001", "x", "card_number,password\r\n\"A\"\"B001\",x\r\n"},
        RecordCase{"CsvKeepsGbkWhenAsked", kCsvGbkLf,
                   "\xd6\xd0"
                   "1",
                   "x",
                   "card_number,password\n\xd6\xd0"
                   "1,x\n"},
        RecordCase{"CsvConvertsToUtf8", kCsv,
                   "\xd6\xd0"
                   "1",
                   "x",
                   "card_number,password\r\n\xe4\xb8\xad"
                   "1,x\r\n"},
        RecordCase{"JsonlObject", kJsonl, "56M5FA1B2C00001", "12345678",
                   "{\"card_number\":\"56M5FA1B2C00001\",\"password\":\"12345678\"}\n"},
        RecordCase{"JsonlEscapes", kJsonl,
                   "A\"\\\x01"
                   "1",
                   "x", "{\"card_number\":\"A\\\"\\\\\\u00011\",\"password\":\"x\"}\n"},
        RecordCase{"JsonlUtf8", kJsonl,
                   "\xd6\xd0"
                   "7",
                   "x",
                   "{\"card_number\":\"\xe4\xb8\xad"
                   "7\",\"password\":\"x\"}\n"}),
    RowName());

TEST(ListLayoutTest, DefaultsFollowTheFormat) {
    EXPECT_EQ(ListLayout::defaultsFor(ListFormat::Txt),
              (ListLayout{ListFormat::Txt, ListEncoding::Gbk, LineEnd::CrLf}));
    EXPECT_EQ(ListLayout::defaultsFor(ListFormat::Csv),
              (ListLayout{ListFormat::Csv, ListEncoding::Utf8, LineEnd::CrLf}));
    EXPECT_EQ(ListLayout::defaultsFor(ListFormat::Jsonl),
              (ListLayout{ListFormat::Jsonl, ListEncoding::Utf8, LineEnd::Lf}));
    // A default-constructed layout counts as the window's layout.
    EXPECT_TRUE(ListLayout().isWindowLayout());
}

} // namespace
} // namespace cardgen
