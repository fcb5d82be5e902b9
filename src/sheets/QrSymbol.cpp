/*
 * Encodes text with libqrencode at level M and keeps its dark modules as horizontal runs, row by
 * row.
 */
#include "sheets/QrSymbol.h"

#include <memory>
#include <qrencode.h>

namespace cardgen {

bool QrSymbol::encode(std::string_view text) {
    runs_.clear();
    width_ = 0;
    text_.assign(text);
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(static_cast<int>(text_.size()),
                          reinterpret_cast<const unsigned char*>(text_.data()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code) {
        error_ = "the text is too long for a QR code";
        return false;
    }
    width_ = code->width;
    for (int row = 0; row < width_; ++row) {
        const unsigned char* cells = code->data + static_cast<std::size_t>(row) * width_;
        for (int column = 0; column < width_;) {
            // Bit 0 marks a dark module, so a row 0 1 1 0 1 gives runs at start 1 length 2 and
            // start 4 length 1.
            if ((cells[column] & 1) == 0) {
                ++column;
                continue;
            }
            const int start = column;
            while (column < width_ && (cells[column] & 1) != 0) {
                ++column;
            }
            runs_.push_back({row, start, column - start});
        }
    }
    return true;
}

} // namespace cardgen
