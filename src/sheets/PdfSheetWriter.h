#pragma once

#include "engine/CardRecordBlock.h"
#include "engine/RecordStream.h"
#include "files/OutputSink.h"
#include "sheets/CardPainter.h"
#include "sheets/SheetSettings.h"

#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;

namespace cardgen {

// Writes a batch as a PDF of card sheets into an output sink, a page at a time: each
// page is out before the next one's records are made, so memory stays flat however
// long the batch. The fonts go in, as subsets, when the file is finished.
class PdfSheetWriter {
public:
    PdfSheetWriter(std::unique_ptr<OutputSink> output, const SheetSettings& settings, std::size_t cardChars,
                   std::size_t passwordChars);
    ~PdfSheetWriter();
    PdfSheetWriter(const PdfSheetWriter&) = delete;
    PdfSheetWriter& operator=(const PdfSheetWriter&) = delete;

    // Takes the next page's records from the stream and writes the page.
    [[nodiscard]] FileWriteResult writeNext(RecordStream& records);
    // Ends the document and makes the file final.
    [[nodiscard]] FileWriteResult finish();
    // Gives the run up, taking back what can still be taken back.
    void abandon() noexcept;

private:
    // cairo's write function, as a cairo_status_t.
    static int writeOut(void* writer, const unsigned char* data, unsigned int length);
    // Hands the bytes kept so far to the output.
    [[nodiscard]] FileWriteResult flush();
    // The first failure of a write or of the drawing, or success.
    [[nodiscard]] FileWriteResult result();

    // Bytes kept before they go out: cairo writes in small pieces.
    static constexpr std::size_t kFlushBytes = std::size_t{1} << 16;

    std::unique_ptr<OutputSink> output_;
    SheetSettings settings_;
    CardPainter painter_;
    CardRecordBlock page_;
    cairo_surface_t* surface_ = nullptr;
    cairo_t* cr_ = nullptr;
    std::string pending_;
    FileWriteResult failure_;
    bool abandoned_ = false;
};

} // namespace cardgen
