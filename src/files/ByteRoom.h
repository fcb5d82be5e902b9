#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>

namespace cardgen {

// Bytes written in place through a cursor, into room that is not cleared first as
// std::string's resize would clear it: a block's lines are laid out with no call per
// line to grow a string.
class ByteRoom {
public:
    // Room for at least `more` bytes after the ones kept; gives where they go. The
    // bytes kept stay; pointers into the room are good until the next call.
    [[nodiscard]] char* room(std::size_t more) {
        if (capacity_ - size_ < more) {
            const std::size_t capacity = size_ + more;
            auto grown = std::make_unique_for_overwrite<char[]>(capacity);
            if (size_ > 0) {
                std::memcpy(grown.get(), data_.get(), size_);
            }
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        return data_.get() + size_;
    }
    // Keeps the bytes up to end, a place in the room.
    void keepUpTo(const char* end) noexcept { size_ = static_cast<std::size_t>(end - data_.get()); }
    void clear() noexcept { size_ = 0; }

    [[nodiscard]] std::span<const char> bytes() const noexcept { return {data_.get(), size_}; }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] bool empty() const noexcept { return size_ == 0; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

} // namespace cardgen
