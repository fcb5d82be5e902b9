#include "export/HashFileLines.h"

#include "export/ListRecordWriter.h"
#include "export/Utf8CardNumbers.h"

#include <thread>

namespace cardgen {

namespace {

// Below this a second thread costs more than it saves.
constexpr std::size_t kSharedFrom = 4096;

void appendLines(std::string& out, const CardHasher& hasher, std::span<const CardRecord> records) {
    Utf8CardNumbers utf8;
    for (const CardRecord& record : records) {
        const std::string_view card = utf8.fromGbk(record.cardNumber);
        appendHashLine(out, card, hasher.mac(card, record.password));
    }
}

} // namespace

void HashFileLines::append(std::string& out, std::span<const CardRecord> records) {
    if (records.size() < kSharedFrom) {
        appendLines(out, hasher_, records);
        return;
    }
    const std::size_t half = records.size() / 2;
    secondHalf_.clear();
    std::thread helper([this, records, half] { appendLines(secondHalf_, second_, records.subspan(half)); });
    appendLines(out, hasher_, records.first(half));
    helper.join();
    out += secondHalf_;
}

void appendHex(std::string& out, const CardHasher::Mac& mac) {
    static constexpr char kHex[] = "0123456789abcdef";
    char text[2 * std::tuple_size_v<CardHasher::Mac>];
    for (std::size_t i = 0; i < mac.size(); ++i) {
        text[2 * i] = kHex[mac[i] >> 4];
        text[2 * i + 1] = kHex[mac[i] & 0xF];
    }
    out.append(text, sizeof text);
}

void appendHashLine(std::string& out, std::string_view utf8CardNumber, const CardHasher::Mac& mac) {
    appendCsvField(out, utf8CardNumber);
    out += ',';
    appendHex(out, mac);
    out += '\n';
}

} // namespace cardgen
