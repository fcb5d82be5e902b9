/*
 * Lays out and draws one card cell of a sheet: a centred caption, the card number, its Code 128
 * barcode, the password in a frame, and optionally a QR code on the right. The constructor builds
 * Pango layouts with unhinted metrics, and placeBoxes derives every box and font size from the
 * cell size once. fontProblem, layoutProblem and barcodeProblem report, before drawing, a missing
 * font or text and symbols that do not fit those boxes. draw paints one card at an offset, reusing
 * shared members such as qrText_, barcode_ and qr_, so one painter draws one card at a time.
 */
#include "sheets/CardPainter.h"

#include "text/PrintableText.h"

#include <algorithm>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <string_view>

namespace cardgen {

namespace {

// 72 points per inch over 25.4 mm per inch, so 1 mm is about 2.835 points.
constexpr double kPointsPerMm = 72 / 25.4;
constexpr double mm(double millimetres) noexcept {
    return millimetres * kPointsPerMm;
}

constexpr const char* kFamily = "WenQuanYi Zen Hei";
constexpr const char* kMonoFamily = "WenQuanYi Zen Hei Mono";

constexpr double kPadding = mm(2);
constexpr double kGap = mm(1);
constexpr double kCaptionSize = mm(3.5);
constexpr double kNumberSize = mm(3);
// Below these minimums, fittingSize returns 0, which layoutProblem reports as not fitting.
constexpr double kMinNumberSize = mm(2);
constexpr double kPasswordSize = mm(4);
constexpr double kMinPasswordSize = mm(2.4);
constexpr double kFramePadding = mm(1.2);
constexpr double kFrameLine = mm(0.3);
constexpr double kMinBarHeight = mm(6);
constexpr double kMaxBarHeight = mm(15);
// Barcode modules never exceed 0.5 mm, however wide the card.
constexpr double kMaxBarModule = mm(0.5);
// Of the card's width (less padding), what the QR code takes at most.
constexpr double kQrShare = 0.3;

// Widths and heights of a layout's text, in points.
PangoRectangle logicalExtents(PangoLayout* layout) {
    PangoRectangle logical{};
    pango_layout_get_extents(layout, nullptr, &logical);
    return logical;
}

// Pango measures in 1/PANGO_SCALE of a point.
double points(int pangoUnits) noexcept {
    return static_cast<double>(pangoUnits) / PANGO_SCALE;
}

} // namespace

// Deleter for the unique_ptrs that own GObjects; null is skipped.
void CardPainter::GObjectUnref::operator()(void* object) const noexcept {
    if (object != nullptr) {
        g_object_unref(object);
    }
}

// The caption is measured once, with its own text at the fixed caption size. Sizes that depend on
// the cell are set in placeBoxes, which replaces the number and password layouts made here.
CardPainter::CardPainter(const SheetSettings& settings, std::size_t cardChars, std::size_t passwordChars)
    : settings_(settings), cardChars_(cardChars), passwordChars_(passwordChars),
      fontMap_(pango_cairo_font_map_new()),
      context_(pango_font_map_create_context(static_cast<PangoFontMap*>(fontMap_.get()))) {
    // Unhinted metrics: widths scale with the size, and the PDF is the same at any resolution.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(context_.get(), options);
    cairo_font_options_destroy(options);

    caption_.reset(makeLayout(kFamily, kCaptionSize));
    pango_layout_set_text(caption_.get(), settings_.caption.data(),
                          static_cast<int>(settings_.caption.size()));
    captionWidth_ = points(logicalExtents(caption_.get()).width);
    number_.reset(makeLayout(kMonoFamily, kNumberSize));
    password_.reset(makeLayout(kMonoFamily, kPasswordSize));
    placeBoxes();
}

CardPainter::~CardPainter() = default;

// The caller owns the returned layout. The font description is freed once the layout holds its own
// copy.
PangoLayout* CardPainter::makeLayout(const char* family, double size) const {
    PangoLayout* layout = pango_layout_new(context_.get());
    PangoFontDescription* font = pango_font_description_from_string(family);
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    // Only explicit line ends would break a line; there are none.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    return layout;
}

// Measures the advance of "0" at the preferred size and scales it linearly, since the font is
// monospaced and unhinted. For example, 12 characters of 2 pt advance need 24 pt. In 18 pt the
// size becomes 0.75 of preferred and the advance 1.5 pt. A size below min sets advance to 0 and
// returns 0.
double CardPainter::fittingSize(std::size_t chars, double width, double preferred, double min,
                                double& advance) const {
    const std::unique_ptr<PangoLayout, GObjectUnref> probe(makeLayout(kMonoFamily, preferred));
    pango_layout_set_text(probe.get(), "0", 1);
    const double preferredAdvance = points(logicalExtents(probe.get()).width);
    const double needed = static_cast<double>(chars) * preferredAdvance;
    const double size = needed <= width ? preferred : preferred * width / needed;
    if (size < min) {
        advance = 0;
        return 0;
    }
    advance = preferredAdvance * size / preferred;
    return size;
}

// Narrows the text column beside the optional QR code and fits the number and password sizes to
// it. It then stacks caption, number, barcode and password frame, centred vertically in the cell.
void CardPainter::placeBoxes() {
    const SheetLayout& sheet = *settings_.sheet;
    const double cellWidth = mm(sheet.cellWidth);
    const double cellHeight = mm(sheet.cellHeight);
    const double innerWidth = cellWidth - 2 * kPadding;
    const double innerHeight = cellHeight - 2 * kPadding;
    column_ = {kPadding, kPadding, innerWidth, innerHeight};
    if (settings_.qr) {
        // The QR side is the smaller of inner height and 30% of inner width. For example, an inner
        // 81 × 50 mm gives 24.3 mm, and the column loses that plus two gaps.
        const double side = std::min(innerHeight, kQrShare * innerWidth);
        qrBox_ = {cellWidth - kPadding - side, (cellHeight - side) / 2, side, side};
        column_.width -= side + 2 * kGap;
    }

    const double numberSize =
        fittingSize(cardChars_, column_.width, kNumberSize, kMinNumberSize, numberAdvance_);
    const double passwordSize = fittingSize(passwordChars_, column_.width - 2 * kFramePadding, kPasswordSize,
                                            kMinPasswordSize, passwordAdvance_);
    // A size of 0 still gets a layout at the minimum, so every layout exists. layoutProblem
    // reports the misfit from the zero advance.
    number_.reset(makeLayout(kMonoFamily, std::max(numberSize, kMinNumberSize)));
    password_.reset(makeLayout(kMonoFamily, std::max(passwordSize, kMinPasswordSize)));

    // Setting the text to "0" overwrites the layout's text, which is why the caption's text is set
    // back after its height is taken.
    const auto lineHeight = [](PangoLayout* layout) {
        pango_layout_set_text(layout, "0", 1);
        return points(logicalExtents(layout).height);
    };
    const double captionHeight = settings_.caption.empty() ? 0 : lineHeight(caption_.get());
    pango_layout_set_text(caption_.get(), settings_.caption.data(),
                          static_cast<int>(settings_.caption.size()));
    const double numberHeight = lineHeight(number_.get());
    const double frameHeight = lineHeight(password_.get()) + 2 * kFramePadding;
    // emplace replaces any glyph helper built before.
    numberGlyphs_.emplace(number_.get(), numberAdvance_);
    passwordGlyphs_.emplace(password_.get(), passwordAdvance_);
    const double fixed = (captionHeight > 0 ? captionHeight + kGap : 0) + numberHeight + frameHeight + kGap;
    // The barcode takes what remains of the column less one gap, clamped to 6–15 mm whatever room
    // is left.
    const double barHeight = std::clamp(column_.height - fixed - kGap, kMinBarHeight, kMaxBarHeight);

    // Centres the whole stack (caption, number, bar, gap and frame) in the cell height, not in the
    // padded column.
    double y = (cellHeight - fixed - barHeight - kGap) / 2;
    captionBox_ = {column_.x, y, column_.width, captionHeight};
    y += captionHeight > 0 ? captionHeight + kGap : 0;
    numberBox_ = {column_.x, y, column_.width, numberHeight};
    y += numberHeight;
    barcodeBox_ = {column_.x, y, column_.width, barHeight};
    y += barHeight + kGap;
    passwordBox_ = {column_.x, y, column_.width, frameHeight};
}

// Loads whatever font the monospaced family name resolves to. It is accepted only if one of its
// fontconfig family names starts with kFamily, which the mono name itself starts with. A
// substituted fallback font therefore fails.
std::string CardPainter::fontProblem() const {
    PangoFontDescription* wanted = pango_font_description_from_string(kMonoFamily);
    PangoFont* font = pango_context_load_font(context_.get(), wanted);
    pango_font_description_free(wanted);
    // The font answers to several family names (English, simplified and traditional Chinese), and
    // which comes first follows the locale: under zh_CN the first is 文泉驿等宽正黑. Any of them will do.
    bool found = false;
    if (font != nullptr) {
        // Only fontconfig fonts carry a pattern to check; any other font counts as missing.
        if (PANGO_IS_FC_FONT(font)) {
            FcPattern* pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(font));
            FcChar8* family = nullptr;
            for (int i = 0; !found && FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i) {
                found = std::string_view(reinterpret_cast<const char*>(family)).starts_with(kFamily);
            }
        }
        g_object_unref(font);
    }
    if (!found) {
        return std::string("the font ") + kFamily + " is not installed (Debian package fonts-wqy-zenhei)";
    }
    return {};
}

// Returns the first problem found, in this order: caption encoding, control characters, caption
// width, then password and number fit (a zero advance from fittingSize), then the QR code.
std::string CardPainter::layoutProblem() {
    const std::string& caption = settings_.caption;
    if (g_utf8_validate(caption.data(), static_cast<gssize>(caption.size()), nullptr) == FALSE) {
        return "--caption is not UTF-8";
    }
    // c >= 0 keeps bytes of multi-byte UTF-8 characters, which are negative where char is signed,
    // from being flagged.
    if (std::any_of(caption.begin(), caption.end(), [](char c) { return c >= 0 && c < 0x20; })) {
        return "--caption may not hold control characters or line ends";
    }
    if (captionWidth_ > column_.width) {
        // The caption width is rounded to whole millimetres, while the room is truncated.
        return "--caption is " + std::to_string(static_cast<int>(captionWidth_ / kPointsPerMm + 0.5)) +
               " mm wide; the card has room for " +
               std::to_string(static_cast<int>(column_.width / kPointsPerMm)) + " mm";
    }
    if (passwordAdvance_ == 0) {
        return "a password of " + std::to_string(passwordChars_) +
               " characters does not fit the card's frame (" +
               std::to_string(static_cast<int>(column_.width / kPointsPerMm)) + " mm)";
    }
    if (numberAdvance_ == 0) {
        return "a card number of " + std::to_string(cardChars_) + " characters does not fit the card (" +
               std::to_string(static_cast<int>(column_.width / kPointsPerMm)) + " mm)";
    }
    if (settings_.qr) {
        // A QR code's size depends on the length of its text alone.
        if (!qr_.encode(std::string(cardChars_ + 1 + passwordChars_, 'X'))) {
            return "--qr: " + qr_.error();
        }
        // The module size is the box width over the symbol width plus the quiet zones on both
        // sides.
        const double module = qrBox_.width / (qr_.width() + 2 * QrSymbol::kQuietModules);
        if (module < kMinQrModule) {
            return "--qr: the QR code of card number and password needs " +
                   std::to_string(qr_.width() + 2 * QrSymbol::kQuietModules) +
                   " modules a side; the card has room for " +
                   std::to_string(static_cast<int>(qrBox_.width / kMinQrModule)) +
                   " (a shorter password or a larger --sheet)";
        }
    }
    return {};
}

// Checked for each card number before the run. The modules, quiet zones included, must fit the
// barcode box at the minimum module width.
std::string CardPainter::barcodeProblem(std::string_view cardNumber) {
    if (!barcode_.encode(cardNumber)) {
        return "the card number " + inQuotes(cardNumber) +
               " cannot be a Code 128 symbol: " + barcode_.error();
    }
    const int modules = barcode_.modules() + 2 * Code128Symbol::kQuietModules;
    if (modules * kMinBarModule > barcodeBox_.width) {
        return "the card number " + inQuotes(cardNumber) +
               " is too long for its barcode: " + std::to_string(modules) +
               " modules of at least 0.19 mm, on a card with room for " +
               std::to_string(static_cast<int>(barcodeBox_.width / kPointsPerMm)) + " mm";
    }
    return {};
}

void CardPainter::drawText(cairo_t* cr, MonoGlyphs& glyphs, std::string_view text, double advance,
                           const Box& box) {
    // Centres the text by its fixed advance times its length, not by measured glyph extents.
    glyphs.draw(cr, box.x + (box.width - static_cast<double>(text.size()) * advance) / 2, box.y, text);
}

// Everything is drawn relative to the cell's top left, inside save and restore, so the caller's
// transform and line width come back afterwards.
void CardPainter::draw(cairo_t* cr, double left, double top, const CardRecord& card) {
    cairo_save(cr);
    cairo_translate(cr, left, top);
    if (!settings_.caption.empty()) {
        cairo_move_to(cr, captionBox_.x + (captionBox_.width - captionWidth_) / 2, captionBox_.y);
        pango_cairo_show_layout(cr, caption_.get());
    }
    drawText(cr, *numberGlyphs_, card.cardNumber, numberAdvance_, numberBox_);

    // The symbol was checked against the cell before the run; a card number that
    // could not be encoded leaves its place empty rather than print a wrong one.
    if (barcode_.encode(card.cardNumber)) {
        const int modules = barcode_.modules();
        // For example, 100 modules with quiet zones totalling 20 in a 70 mm box give 0.58 mm,
        // capped at 0.5 mm, and the 50 mm of bars are centred.
        const double module =
            std::min(kMaxBarModule, barcodeBox_.width / (modules + 2 * Code128Symbol::kQuietModules));
        cairo_save(cr);
        cairo_translate(cr, barcodeBox_.x + (barcodeBox_.width - modules * module) / 2, barcodeBox_.y);
        // y is scaled by the box height, so a stroke from 0 to 1 spans the whole box.
        cairo_scale(cr, module, barcodeBox_.height);
        // Bars as strokes in module units, by width: a bar is then two short points in the file.
        for (int width = 1; width <= Code128Symbol::kWidestBar; ++width) {
            for (const Code128Symbol::Bar& bar : barcode_.bars()) {
                if (bar.width == width) {
                    cairo_move_to(cr, bar.start + width / 2.0, 0);
                    cairo_line_to(cr, bar.start + width / 2.0, 1);
                }
            }
            cairo_set_line_width(cr, width);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
    }

    // The frame fits this password's length and is centred in the password box.
    const double textWidth = static_cast<double>(card.password.size()) * passwordAdvance_;
    const double frameWidth = textWidth + 2 * kFramePadding;
    const Box frame{passwordBox_.x + (passwordBox_.width - frameWidth) / 2, passwordBox_.y, frameWidth,
                    passwordBox_.height};
    cairo_set_line_width(cr, kFrameLine);
    cairo_rectangle(cr, frame.x, frame.y, frame.width, frame.height);
    cairo_stroke(cr);
    drawText(cr, *passwordGlyphs_, card.password, passwordAdvance_,
             {frame.x, frame.y + kFramePadding, frame.width, frame.height - 2 * kFramePadding});

    if (settings_.qr) {
        // qrText_ is reused for each card: number, line end, password, the same length that
        // layoutProblem sized the symbol for.
        qrText_.assign(card.cardNumber);
        qrText_ += '\n';
        qrText_ += card.password;
        if (qr_.encode(qrText_)) {
            const double module = qrBox_.width / (qr_.width() + 2 * QrSymbol::kQuietModules);
            // This transform is undone only by the closing cairo_restore, since nothing is drawn
            // after the QR code.
            cairo_translate(cr, qrBox_.x + QrSymbol::kQuietModules * module,
                            qrBox_.y + QrSymbol::kQuietModules * module);
            cairo_scale(cr, module, module);
            // Each row's runs as strokes a module thick, as the bars are drawn.
            for (const QrSymbol::Run& run : qr_.runs()) {
                // Each run is a horizontal stroke through the middle of its row, at row + 0.5.
                cairo_move_to(cr, run.start, run.row + 0.5);
                cairo_line_to(cr, run.start + run.length, run.row + 0.5);
            }
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
        }
    }
    cairo_restore(cr);
}

} // namespace cardgen
