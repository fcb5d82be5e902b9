#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace cardgen {

enum class LineEndKind { Lf, CrLf, None };

// Hands out the lines of a file a block at a time, without copying them. A line
// stays valid until the next call. Memory stays bounded: a line longer than
// kMaxLine is cut there and the rest of it skipped.
//
// For checking on several threads it also hands out whole blocks of lines that
// stay valid as long as their Block is held: a block whose buffer is still held is
// never written over, the reading goes on in another buffer.
class LineReader {
public:
    static constexpr std::size_t kMaxLine = std::size_t{1} << 20;
    // The most a block holds.
    static constexpr std::size_t kBufferBytes = 2 * kMaxLine;

    struct Line {
        std::string_view text; // without its line end
        LineEndKind end = LineEndKind::Lf;
        std::uint64_t number = 0;
        bool cut = false; // longer than kMaxLine
    };

    // Whole lines, each with its line end; a line in it may still be longer than
    // kMaxLine (its reader cuts it as next() would).
    struct Block {
        std::shared_ptr<const char[]> owner;
        std::string_view bytes;
        std::uint64_t endOffset = 0; // bytesUsed() once the block is handed out
    };

    // Reads fd from where it stands; does not close it. stop, when given, ends the
    // reading at the next block once it holds a signal number.
    explicit LineReader(int fd, const volatile std::sig_atomic_t* stop = nullptr);

    // Shown every byte of the file as it is read, for a digest of the whole file.
    void onRead(std::function<void(std::string_view)> observer) { onRead_ = std::move(observer); }

    // The next line; false at the end of the file, on a read error and on a stop.
    [[nodiscard]] bool next(Line& line);
    // Every whole line read so far and not handed out yet, as one block; false when
    // next() must hand out the next line: one cut short, the last one without a line
    // end, or none at all. Line numbers do not count the lines of blocks: whoever
    // takes blocks numbers the lines.
    [[nodiscard]] bool nextBlock(Block& block);

    // errno of a failed read, or 0.
    [[nodiscard]] int error() const noexcept { return error_; }
    [[nodiscard]] bool stopped() const noexcept { return stopped_; }
    [[nodiscard]] std::uint64_t bytesRead() const noexcept { return bytesRead_; }
    // The bytes of the lines handed out so far, line ends included.
    [[nodiscard]] std::uint64_t bytesUsed() const noexcept { return bytesRead_ - (end_ - begin_); }

private:
    // Reads more after the unread bytes; false when nothing more came.
    bool fill();
    // Hands out the next length bytes as a line and moves past its line end.
    void emit(Line& line, std::size_t length, LineEndKind end);

    int fd_;
    const volatile std::sig_atomic_t* stop_;
    // Moves the unread bytes to the front of a buffer that no block holds.
    void makeRoom();

    // Not cleared first: only what read() put there is looked at. buffer_ is one of
    // buffers_; the others are free or held by blocks handed out.
    std::vector<std::shared_ptr<char[]>> buffers_;
    char* buffer_ = nullptr;
    std::size_t current_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
    bool skipping_ = false; // inside the rest of a cut line
    int error_ = 0;
    bool stopped_ = false;
    std::uint64_t bytesRead_ = 0;
    std::uint64_t lineNumber_ = 0;
    std::function<void(std::string_view)> onRead_;
};

} // namespace cardgen
