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

namespace {

// The input with each hex digit made 0 and each other byte but a line end made z: a
// file of the same shape that holds none of the key's bytes.
std::string shapeOf(const std::uint8_t* data, std::size_t size) {
    std::string shape(reinterpret_cast<const char*>(data), size);
    for (char& c : shape) {
        if (cardgen::hexDigitValue(c, cardgen::HexCase::Either) >= 0) {
            c = '0';
        } else if (c != '\r' && c != '\n') {
            c = 'z';
        }
    }
    return shape;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static cardgen::fuzz::MemoryFile file;
    static cardgen::fuzz::MemoryFile sameShape;
    file.hold(data, size);
    const cardgen::KeyFileRead read = cardgen::readKeyFile(file.path());
    const std::string shape = shapeOf(data, size);
    sameShape.hold(reinterpret_cast<const std::uint8_t*>(shape.data()), shape.size());
    const cardgen::KeyFileRead shapeRead = cardgen::readKeyFile(sameShape.path());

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
    } else {
        // The message may tell the file's size and where a bad character is, nothing of
        // its bytes: a file of the same shape gets the same message, its own name apart.
        std::string expected = shapeRead.error;
        const std::string ownName = sameShape.path();
        if (const std::size_t at = expected.find(ownName); at != std::string::npos) {
            expected.replace(at, ownName.size(), file.path());
        }
        check(read.error == expected, "the message shows no part of the key");
    }
    return 0;
}
