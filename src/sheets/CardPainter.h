#pragma once

#include "engine/CardRecord.h"
#include "sheets/Code128Symbol.h"
#include "sheets/MonoGlyphs.h"
#include "sheets/QrSymbol.h"
#include "sheets/SheetSettings.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace cardgen {

// Draws cards on their cells: the caption, the card number as text and as a Code 128
// symbol, the password in a frame for a scratch-off label, and with settings.qr a QR
// code of card number and password at the right. Lengths are in points, the PDF's
// unit; the texts are WenQuanYi Zen Hei, the card number and password in its Mono face.
class CardPainter {
public:
    // cardChars is the longest card number of the batch, passwordChars every password's length.
    CardPainter(const SheetSettings& settings, std::size_t cardChars, std::size_t passwordChars);
    ~CardPainter();
    CardPainter(const CardPainter&) = delete;
    CardPainter& operator=(const CardPainter&) = delete;

    // Empty, or why the cards cannot be drawn as asked: the font is not installed.
    [[nodiscard]] std::string fontProblem() const;
    // Empty, or what of the cards does not fit the cell: the caption, the password,
    // the card number's text or its QR code.
    [[nodiscard]] std::string layoutProblem();
    // Empty, or why this card number's Code 128 symbol cannot be printed at the cell's width.
    [[nodiscard]] std::string barcodeProblem(std::string_view cardNumber);

    // Draws the card on the cell whose top left corner is at left, top.
    void draw(cairo_t* cr, double left, double top, const CardRecord& card);

    // The narrowest bar that till scanners and a 300 dpi scan read, in points.
    static constexpr double kMinBarModule = 0.19 * 72 / 25.4;
    // The smallest QR module a phone reads from print, in points.
    static constexpr double kMinQrModule = 0.4 * 72 / 25.4;

private:
    struct Box {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    struct GObjectUnref {
        void operator()(void* object) const noexcept;
    };

    [[nodiscard]] PangoLayout* makeLayout(const char* family, double size) const;
    // The size at which `chars` characters of the Mono face span at most width, between
    // min and preferred, or 0 when even min is too large; and the advance at that size.
    [[nodiscard]] double fittingSize(std::size_t chars, double width, double preferred, double min,
                                     double& advance) const;
    void placeBoxes();
    // Draws the text in the middle of the box's width, at its top.
    static void drawText(cairo_t* cr, MonoGlyphs& glyphs, std::string_view text, double advance,
                         const Box& box);

    SheetSettings settings_;
    std::size_t cardChars_;
    std::size_t passwordChars_;
    std::unique_ptr<void, GObjectUnref> fontMap_;
    std::unique_ptr<PangoContext, GObjectUnref> context_;
    std::unique_ptr<PangoLayout, GObjectUnref> caption_;
    std::unique_ptr<PangoLayout, GObjectUnref> number_;
    std::unique_ptr<PangoLayout, GObjectUnref> password_;
    std::optional<MonoGlyphs> numberGlyphs_;
    std::optional<MonoGlyphs> passwordGlyphs_;
    double numberAdvance_ = 0;
    double passwordAdvance_ = 0;
    double captionWidth_ = 0;
    Box column_; // what the card's stack of items may span
    Box captionBox_;
    Box numberBox_;
    Box barcodeBox_;
    Box passwordBox_;
    Box qrBox_;
    Code128Symbol barcode_;
    QrSymbol qr_;
    std::string qrText_;
};

} // namespace cardgen
