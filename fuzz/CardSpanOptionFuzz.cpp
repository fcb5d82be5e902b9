// `batches lock|unlock --cards FIRST-LAST`: any bytes as the option's text.
#include "FuzzCheck.h"
#include "cli/LifeOptionReaders.h"
#include "text/Gbk.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using cardgen::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<cardgen::CardSpan> span = cardgen::cardSpanOfOption(text);
    const std::optional<cardgen::TextValue> gbk = cardgen::gbkFromUtf8(text);
    if (!span) {
        // Refused: not UTF-8 with a GBK form, or not two halves of one length around a dash.
        check(!gbk || gbk->size() % 2 == 0 || gbk->size() < 3 || gbk->bytes()[gbk->size() / 2] != '-',
              "two card numbers of one length around a dash are taken");
        return 0;
    }
    check(gbk.has_value(), "a span is only read from text with a GBK form");
    check(!span->first.empty() && span->first.size() == span->last.size(), "both ends are card numbers of one length");
    check(span->first + "-" + span->last == std::string(gbk->bytes()), "the ends are the text's halves, in GBK");
    return 0;
}
