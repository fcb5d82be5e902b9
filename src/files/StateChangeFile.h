#pragma once

#include "files/AtomicFileWriter.h"
#include "files/HashKey.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace cardgen {

// One record of a state file for the redemption server: the cards from first to
// last (as the lines write them, UTF-8) are in this state from event seq on.
struct StateChange {
    std::string first;
    std::string last;
    std::string state;
    std::string validUntil; // YYYY-MM-DD, empty for no end
    std::int64_t batch = 0;
    std::int64_t seq = 0;
    std::string time;
    std::string reason; // UTF-8
};

enum class StateFileFormat { Csv, Jsonl };

// Writes the changes in order, UTF-8 with LF line ends: CSV under the header
// first,last,state,valid_until,batch,seq,time,reason, or one JSON object a line.
// The file is made whole or not at all. With a key, FILE.mac beside it holds the
// lower-case hex of HMAC-SHA256 over the file's bytes and a newline, put in place
// after the file: a file without its matching .mac is not to be applied.
class StateChangeFile {
public:
    StateChangeFile(StateFileFormat format, std::optional<HashKey> key);
    ~StateChangeFile();
    StateChangeFile(const StateChangeFile&) = delete;
    StateChangeFile& operator=(const StateChangeFile&) = delete;

    [[nodiscard]] FileWriteResult open(const std::filesystem::path& path);
    [[nodiscard]] FileWriteResult add(const StateChange& change);
    // The file, then its .mac; the .mac is named in the error when it is the one that failed.
    [[nodiscard]] FileWriteResult commit();

private:
    FileWriteResult flush();

    struct Mac;
    StateFileFormat format_;
    std::unique_ptr<Mac> mac_; // null without a key
    std::filesystem::path path_;
    AtomicFileWriter writer_;
    std::string buffer_;
};

} // namespace cardgen
