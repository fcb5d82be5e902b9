/*
 * Buffers state changes as CSV lines or JSON objects and writes them through an AtomicFileWriter;
 * with a key, it also feeds the same bytes into an HMAC-SHA256 as they are flushed. Calls go open,
 * then add for each change, then commit. add flushes once the buffer reaches kFlushAt. commit
 * flushes the rest, puts the file in place, then writes the hex MAC to PATH.mac through a second
 * atomic writer. Because flush is where the MAC is updated, on exactly the bytes handed to the
 * writer, the .mac covers the file byte for byte, CSV header included.
 */
#include "files/StateChangeFile.h"

#include "text/CsvField.h"
#include "text/Hex.h"
#include "text/JsonString.h"

#include <sodium.h>

namespace cardgen {

namespace {

// The number of buffered bytes at which add writes them out: 65536.
constexpr std::size_t kFlushAt = 1 << 16;

// The string's bytes as unsigned chars for libsodium and the writer, viewed in place.
std::span<const unsigned char> bytesOf(std::string_view text) {
    return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

} // namespace

// Defined here and only declared in the header; the destructor zeroes the keyed state once it is
// no longer used.
struct StateChangeFile::Mac {
    crypto_auth_hmacsha256_state state{};
    ~Mac() { sodium_memzero(&state, sizeof state); }
};

StateChangeFile::StateChangeFile(StateFileFormat format, std::optional<HashKey> key) : format_(format) {
    if (key) {
        mac_ = std::make_unique<Mac>();
        // The key is taken once, here; the state then grows over every flush until commit
        // finalizes it.
        crypto_auth_hmacsha256_init(&mac_->state, key->bytes().data(), key->bytes().size());
    }
}

StateChangeFile::~StateChangeFile() = default;

FileWriteResult StateChangeFile::open(const std::filesystem::path& path) {
    path_ = path;
    if (FileWriteResult opened = writer_.open(path); !opened.written()) {
        return opened;
    }
    // A stream has no file beside it to take the .mac, so a keyed write to one is refused and the
    // opened writer dropped.
    if (mac_ && writer_.isStream()) {
        writer_.discard();
        return FileWriteResult(EINVAL, "--key needs -o to name a file, so that its .mac can go beside it");
    }
    // Only CSV has a header. It goes into the buffer, so it is written and MACed like any line.
    if (format_ == StateFileFormat::Csv) {
        buffer_ = "first,last,state,valid_until,batch,seq,time,reason\n";
    }
    return {};
}

FileWriteResult StateChangeFile::add(const StateChange& change) {
    if (format_ == StateFileFormat::Csv) {
        // The four text fields go through appendCsvField, each followed by a comma; batch and seq
        // are plain numbers.
        for (const std::string_view field : {std::string_view(change.first), std::string_view(change.last),
                                             std::string_view(change.state), std::string_view(change.validUntil)}) {
            appendCsvField(buffer_, field);
            buffer_ += ',';
        }
        buffer_ += std::to_string(change.batch) + "," + std::to_string(change.seq) + ",";
        appendCsvField(buffer_, change.time);
        buffer_ += ',';
        appendCsvField(buffer_, change.reason);
        buffer_ += '\n';
    } else {
        // An empty validUntil is written as null, not "", so it reads as no end, e.g.
        // ..."valid_until":null,"batch":...
        buffer_ += "{\"first\":" + jsonString(change.first) + ",\"last\":" + jsonString(change.last) +
                   ",\"state\":" + jsonString(change.state) + ",\"valid_until\":" +
                   (change.validUntil.empty() ? std::string("null") : jsonString(change.validUntil)) +
                   ",\"batch\":" + std::to_string(change.batch) + ",\"seq\":" + std::to_string(change.seq) +
                   ",\"time\":" + jsonString(change.time) + ",\"reason\":" + jsonString(change.reason) + "}\n";
    }
    // A failed write during add is reported here, and the buffer has already been cleared.
    return buffer_.size() >= kFlushAt ? flush() : FileWriteResult{};
}

FileWriteResult StateChangeFile::flush() {
    if (mac_) {
        // The MAC sees the same bytes as the writer, in the same order, so it matches the file's
        // contents.
        crypto_auth_hmacsha256_update(&mac_->state, bytesOf(buffer_).data(), buffer_.size());
    }
    const FileWriteResult result = writer_.write(bytesOf(buffer_));
    buffer_.clear();
    return result;
}

FileWriteResult StateChangeFile::commit() {
    // A failed last flush discards the file, so no partial file is put in place.
    if (FileWriteResult flushed = flush(); !flushed.written()) {
        writer_.discard();
        return flushed;
    }
    // The file is put in place before its .mac, so a .mac never appears for a file that is not
    // there; if the .mac then fails, the file stays without one.
    if (FileWriteResult committed = writer_.commit(); !committed.written()) {
        return committed;
    }
    if (!mac_) {
        return {};
    }
    // HMAC-SHA256 gives 32 bytes, written as 64 hex digits plus a newline.
    std::array<unsigned char, crypto_auth_hmacsha256_BYTES> mac{};
    crypto_auth_hmacsha256_final(&mac_->state, mac.data());
    std::string text;
    appendHex(text, mac);
    text += '\n';
    // The .mac name is the file's path with .mac appended, e.g. out.csv becomes out.csv.mac.
    std::filesystem::path macPath = path_;
    macPath += ".mac";
    AtomicFileWriter macWriter;
    FileWriteResult written = macWriter.open(macPath);
    if (written.written()) {
        written = macWriter.write(bytesOf(text));
    }
    if (written.written()) {
        written = macWriter.commit();
    }
    // A failure with no detail of its own is given one that names the .mac path, so it cannot be
    // taken for a failure of the file.
    if (!written.written() && written.detail.empty()) {
        written.detail = "cannot write " + macPath.string() + ": " + written.reason();
    }
    return written;
}

} // namespace cardgen
