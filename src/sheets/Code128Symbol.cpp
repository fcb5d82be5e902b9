/*
 * Wraps one zint symbol, made once and reset on each encode, to turn printable ASCII into a Code
 * 128 row of bars measured in modules.
 */
#include "sheets/Code128Symbol.h"

#include <new>
#include <zint.h>

namespace cardgen {

Code128Symbol::Code128Symbol() : symbol_(ZBarcode_Create()) {
    if (symbol_ == nullptr) {
        throw std::bad_alloc();
    }
}

Code128Symbol::~Code128Symbol() {
    ZBarcode_Delete(symbol_);
}

bool Code128Symbol::encode(std::string_view text) {
    // Cleared first, so a failed encode leaves no bars or width from the previous card.
    bars_.clear();
    modules_ = 0;
    for (const char c : text) {
        if (c < 0x20 || c > 0x7E) {
            error_ = "Code 128 carries printable ASCII only";
            return false;
        }
    }
    ZBarcode_Clear(symbol_);
    symbol_->symbology = BARCODE_CODE128;
    symbol_->input_mode = DATA_MODE;
    symbol_->show_hrt = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    if (ZBarcode_Encode(symbol_, bytes, static_cast<int>(text.size())) >= ZINT_ERROR ||
        ZBarcode_Buffer_Vector(symbol_, 0) >= ZINT_ERROR) {
        error_ = symbol_->errtxt;
        return false;
    }
    modules_ = symbol_->width;
    // The vector's units are modules times a scale of zint's choosing.
    const double unit = symbol_->vector->width / modules_;
    for (const zint_vector_rect* rect = symbol_->vector->rectangles; rect != nullptr; rect = rect->next) {
        // Each vector rectangle is a dark bar. Its position and width are divided by the vector's
        // scale and rounded to whole modules, so at 2 units a module, a rectangle at 22 that is 4
        // wide becomes start 11, width 2.
        bars_.push_back({static_cast<int>(rect->x / unit + 0.5), static_cast<int>(rect->width / unit + 0.5)});
    }
    return true;
}

} // namespace cardgen
