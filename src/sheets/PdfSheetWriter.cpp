/*
 * Streams a cairo PDF surface into an OutputSink. Cairo's bytes pass through writeOut into
 * pending_, which goes out at 64 KiB and after each page. Call writeNext once per page, then
 * finish or abandon. failure_ keeps the sink's first failed write; after it, writeOut refuses
 * every byte, and result reports it ahead of any cairo error.
 */
#include "sheets/PdfSheetWriter.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <cerrno>
#include <utility>

namespace cardgen {

namespace {

constexpr double kPointsPerMm = 72 / 25.4;

} // namespace

PdfSheetWriter::PdfSheetWriter(std::unique_ptr<OutputSink> output, const SheetSettings& settings,
                               std::size_t cardChars, std::size_t passwordChars)
    : output_(std::move(output)), settings_(settings), painter_(settings_, cardChars, passwordChars),
      page_(static_cast<std::size_t>(settings.sheet->cardsPerPage())) {
    const SheetLayout& sheet = *settings_.sheet;
    // The lambda captures nothing, so it converts to the plain function pointer cairo takes; this
    // is passed as its closure.
    const auto write = [](void* writer, const unsigned char* data, unsigned int length) {
        return static_cast<cairo_status_t>(writeOut(writer, data, length));
    };
    // Millimetres become points: a 210 mm page is 595.28 points wide.
    surface_ = cairo_pdf_surface_create_for_stream(write, this, sheet.pageWidth * kPointsPerMm,
                                                   sheet.pageHeight * kPointsPerMm);
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "cardgen");
    cr_ = cairo_create(surface_);
}

PdfSheetWriter::~PdfSheetWriter() {
    // An unfinished surface would write its end when destroyed; nothing more is wanted.
    abandoned_ = true;
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

int PdfSheetWriter::writeOut(void* writer, const unsigned char* data, unsigned int length) {
    auto& self = *static_cast<PdfSheetWriter*>(writer);
    // Once a write has failed or the run is given up, no later byte reaches the sink.
    if (self.abandoned_ || !self.failure_.written()) {
        return CAIRO_STATUS_WRITE_ERROR;
    }
    self.pending_.append(reinterpret_cast<const char*>(data), length);
    if (self.pending_.size() >= kFlushBytes) {
        self.failure_ = self.flush();
        if (!self.failure_.written()) {
            return CAIRO_STATUS_WRITE_ERROR;
        }
    }
    return CAIRO_STATUS_SUCCESS;
}

FileWriteResult PdfSheetWriter::flush() {
    if (pending_.empty()) {
        return {};
    }
    const FileWriteResult wrote = output_->write({pending_.data(), pending_.size()});
    // Cleared even when the write failed; the failure travels in the returned result.
    pending_.clear();
    return wrote;
}

FileWriteResult PdfSheetWriter::result() {
    if (!failure_.written()) {
        return failure_;
    }
    if (const cairo_status_t status = cairo_status(cr_); status != CAIRO_STATUS_SUCCESS) {
        // Out of memory becomes ENOMEM, and every other cairo status becomes EIO.
        return {status == CAIRO_STATUS_NO_MEMORY ? ENOMEM : EIO,
                std::string("the PDF could not be drawn: ") + cairo_status_to_string(status)};
    }
    return {};
}

FileWriteResult PdfSheetWriter::writeNext(RecordStream& records) {
    page_.clear();
    records.fill(page_);
    const SheetLayout& sheet = *settings_.sheet;
    const auto cards = page_.records();
    // A short last block fills only its first cells, row by row.
    for (std::size_t index = 0; index < cards.size(); ++index) {
        const int cell = static_cast<int>(index);
        painter_.draw(cr_, sheet.cellLeft(cell) * kPointsPerMm, sheet.cellTop(cell) * kPointsPerMm,
                      cards[index]);
    }
    cairo_show_page(cr_);
    // A drawing or write failure is returned before flushing, so nothing more goes to a sink that
    // has failed.
    if (const FileWriteResult drawn = result(); !drawn.written()) {
        return drawn;
    }
    return flush();
}

FileWriteResult PdfSheetWriter::finish() {
    // Finishing writes the rest of the document through writeOut, so both statuses are checked
    // after it.
    cairo_surface_finish(surface_);
    if (const FileWriteResult drawn = result(); !drawn.written()) {
        return drawn;
    }
    if (const cairo_status_t status = cairo_surface_status(surface_); status != CAIRO_STATUS_SUCCESS) {
        return {EIO, std::string("the PDF could not be finished: ") + cairo_status_to_string(status)};
    }
    if (const FileWriteResult flushed = flush(); !flushed.written()) {
        return flushed;
    }
    return output_->finish();
}

void PdfSheetWriter::abandon() noexcept {
    // Set so that anything cairo writes later, including at destruction, is refused.
    abandoned_ = true;
    output_->abandon();
}

} // namespace cardgen
