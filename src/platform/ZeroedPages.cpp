/*
 * Owns one anonymous private mapping of the requested size and unmaps it on destruction. A size of
 * zero maps nothing and leaves data null.
 */
#include "platform/ZeroedPages.h"

#include <new>
#include <sys/mman.h>
#include <utility>

namespace cardgen {

ZeroedPages::ZeroedPages(std::size_t bytes) : size_(bytes) {
    if (bytes == 0) {
        return;
    }
    void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    ::madvise(memory, bytes, MADV_HUGEPAGE);
    // data_ is set only after a successful map, so the destructor never unmaps MAP_FAILED; the
    // madvise result is ignored, as huge pages are only a hint.
    data_ = memory;
}

ZeroedPages::~ZeroedPages() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
    }
}

ZeroedPages::ZeroedPages(ZeroedPages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {
}

ZeroedPages& ZeroedPages::operator=(ZeroedPages&& other) noexcept {
    // Swapping hands this object's old mapping to other, whose destructor then unmaps it.
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
}

} // namespace cardgen
