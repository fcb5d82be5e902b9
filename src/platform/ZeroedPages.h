#pragma once

#include <cstddef>

namespace cardgen {

// Zeroed memory straight from the kernel, for large tables: a page costs nothing
// until it is touched and nothing is cleared twice, and huge pages are asked for,
// since every lookup of a hash table lands on a random page.
class ZeroedPages {
public:
    ZeroedPages() noexcept = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit ZeroedPages(std::size_t bytes);
    ~ZeroedPages();
    ZeroedPages(ZeroedPages&& other) noexcept;
    ZeroedPages& operator=(ZeroedPages&& other) noexcept;

    [[nodiscard]] void* data() const noexcept { return data_; }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace cardgen
