/*
 * Reads a file descriptor into shared buffers and hands out its lines, or whole-line blocks, as
 * views with no copying. next() and nextBlock() scan the unread window [begin_, end_) of the
 * current buffer. When it holds no usable line end they call fill(), which calls makeRoom() to
 * move the unread bytes to the front of a buffer that no held Block shares, then does one read().
 * A line longer than kMaxLine is handed out cut, and skipping_ then eats the rest of it.
 */
#include "verify/LineReader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cardgen {

LineReader::LineReader(int fd, const volatile std::sig_atomic_t* stop)
    : fd_(fd), stop_(stop) {
    // Only bytes below end_ are ever read, so the buffer's bytes are left uninitialised.
    buffers_.push_back(std::make_shared_for_overwrite<char[]>(kBufferBytes));
    buffer_ = buffers_.front().get();
}

void LineReader::makeRoom() {
    // A use count of 1 means only buffers_ holds it, so shifting bytes in place cannot change a
    // Block.
    if (buffers_[current_].use_count() == 1) {
        if (begin_ > 0) {
            std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
        }
    } else {
        // A block handed out still reads this buffer.
        std::size_t free = 0;
        // current_ is skipped because its unread bytes are the copy source. With buffer 0 current
        // and buffer 1 held, free reaches 2 and a third buffer is added.
        while (free < buffers_.size() && (free == current_ || buffers_[free].use_count() > 1)) {
            ++free;
        }
        if (free == buffers_.size()) {
            buffers_.push_back(std::make_shared_for_overwrite<char[]>(kBufferBytes));
        }
        std::memcpy(buffers_[free].get(), buffer_ + begin_, end_ - begin_);
        current_ = free;
        buffer_ = buffers_[free].get();
    }
    // Either branch leaves the unread bytes at offset 0.
    end_ -= begin_;
    begin_ = 0;
}

bool LineReader::fill() {
    // Once set, these states are final: later calls return false without reading.
    if (atEnd_ || error_ != 0 || stopped_) {
        return false;
    }
    if (stop_ != nullptr && *stop_ != 0) {
        stopped_ = true;
        return false;
    }
    // fill is only reached with fewer than kMaxLine unread bytes, so at least kMaxLine bytes are
    // free and read() is never asked for 0 bytes, which would look like end of file.
    makeRoom();
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_ + end_, kBufferBytes - end_);
        // A signal is retried unless it also set the stop flag.
        if (got < 0 && errno == EINTR) {
            if (stop_ != nullptr && *stop_ != 0) {
                stopped_ = true;
                return false;
            }
            continue;
        }
        if (got < 0) {
            error_ = errno;
            return false;
        }
        if (got == 0) {
            atEnd_ = true;
            return false;
        }
        if (onRead_) {
            onRead_({buffer_ + end_, static_cast<std::size_t>(got)});
        }
        end_ += static_cast<std::size_t>(got);
        bytesRead_ += static_cast<std::size_t>(got);
        // One read per call, even a short one; callers loop.
        return true;
    }
}

bool LineReader::next(Line& line) {
    for (;;) {
        const char* start = buffer_ + begin_;
        const std::size_t unread = end_ - begin_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', unread));
        if (skipping_) {
            // Drops bytes through the first line end, or all of them, and stays in skipping mode
            // until a line end is found.
            begin_ = newline != nullptr ? begin_ + static_cast<std::size_t>(newline - start) + 1 : end_;
            skipping_ = newline == nullptr;
            if (skipping_ && !fill()) {
                return false;
            }
            continue;
        }
        // A line of exactly kMaxLine bytes before its LF is whole, not cut.
        if (newline != nullptr && static_cast<std::size_t>(newline - start) <= kMaxLine) {
            emit(line, static_cast<std::size_t>(newline - start), LineEndKind::Lf);
            return true;
        }
        if (unread >= kMaxLine) {
            emit(line, kMaxLine, LineEndKind::None);
            line.cut = true;
            skipping_ = true;
            return true;
        }
        if (!fill()) {
            // What is left after the last line end is a line without one.
            if (!atEnd_ || end_ == begin_) {
                return false;
            }
            emit(line, end_ - begin_, LineEndKind::None);
            return true;
        }
    }
}

bool LineReader::nextBlock(Block& block) {
    for (;;) {
        if (skipping_) {
            return false;
        }
        const char* start = buffer_ + begin_;
        const std::size_t unread = end_ - begin_;
        const auto* last = static_cast<const char*>(::memrchr(start, '\n', unread));
        if (last != nullptr) {
            const auto length = static_cast<std::size_t>(last - start) + 1;
            // The Block shares the buffer, so makeRoom copies elsewhere instead of overwriting it.
            block.owner = buffers_[current_];
            block.bytes = std::string_view(start, length);
            begin_ += length;
            block.endOffset = bytesUsed();
            return true;
        }
        if (unread >= kMaxLine || !fill()) {
            return false;
        }
    }
}

void LineReader::emit(Line& line, std::size_t length, LineEndKind end) {
    line.text = std::string_view(buffer_ + begin_, length);
    line.end = end;
    line.cut = false;
    begin_ += length + (end == LineEndKind::Lf ? 1 : 0);
    // begin_ has already moved past both CR and LF.
    if (end == LineEndKind::Lf && !line.text.empty() && line.text.back() == '\r') {
        line.text.remove_suffix(1);
        line.end = LineEndKind::CrLf;
    }
    // Only lines passed through emit are numbered, so nextBlock does not move lineNumber_.
    line.number = ++lineNumber_;
}

} // namespace cardgen
