// The key-file reader: any bytes as a key file of the user's own.
#include "FuzzCheck.h"
#include "FuzzFile.h"
#include "files/KeyFile.h"
#include "text/Hex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using cardgen::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static cardgen::fuzz::MemoryFile file;
    file.hold(data, size);
    const cardgen::KeyFileRead read = cardgen::readKeyFile(file.path());

    check(read.key.has_value() != !read.error.empty(), "a key or an error, never both or neither");
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.ends_with("\r\n")) {
        text.remove_suffix(2);
    } else if (text.ends_with('\n')) {
        text.remove_suffix(1);
    }
    if (read.key) {
        check(text.size() == 64, "a key is 64 hex digits");
        for (std::size_t i = 0; i < 32; ++i) {
            const int high = cardgen::hexDigitValue(text[2 * i], cardgen::HexCase::Either);
            const int low = cardgen::hexDigitValue(text[2 * i + 1], cardgen::HexCase::Either);
            check(high >= 0 && low >= 0 && read.key->bytes()[i] == high * 16 + low, "the key is the digits' bytes");
        }
    } else if (text.size() >= 16) {
        check(read.error.find(text.substr(0, 16)) == std::string::npos, "the message shows no part of the key");
    }
    return 0;
}
