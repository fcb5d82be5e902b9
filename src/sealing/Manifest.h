#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cardgen {

// A file the manifest names, and what it holds.
struct ManifestFile {
    std::string name; // beside the manifest
    std::int64_t lines = 0;
    std::string firstCard;
    std::string lastCard;
    std::int64_t size = 0;
    std::string sha256;      // of the file
    std::string plainSha256; // of its list, before any encryption
};

struct ManifestRange {
    std::string first;
    std::string last;
    std::int64_t count = 0;
};

// The control record of a delivery run, for the print house to check what arrived.
// Text is UTF-8: the card numbers and codes as the list's reader sees them.
struct Manifest {
    static constexpr int kVersion = 1;
    int version = kVersion;
    std::string time; // UTC
    std::string user;
    std::string host;
    std::optional<std::int64_t> registerBatch;
    std::string faceValueCode;
    std::string batchCode;
    std::int64_t count = 0;
    std::string firstCard;
    std::string lastCard;
    std::vector<ManifestRange> ranges;
    std::string format;
    std::string encoding;
    std::string lineEnd;
    std::optional<std::int64_t> lineLength; // txt: every line's bytes while the running numbers keep their width
    std::string plainSha256;                // of the whole list
    std::vector<std::string> recipients;    // fingerprints the files are encrypted to
    std::optional<std::string> signer;      // fingerprint of the key that signs it
    std::vector<ManifestFile> files;

    [[nodiscard]] std::string toJson() const;
    // Reads what toJson wrote; throws std::runtime_error saying what is wrong.
    [[nodiscard]] static Manifest fromJson(const std::string& json);
};

} // namespace cardgen
