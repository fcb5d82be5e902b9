#pragma once

#include "platform/ZeroedPages.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace cardgen {

// Counts the passwords that were seen before. Passwords of up to ten characters
// of the password classes are kept exactly as 60-bit numbers; longer ones as keyed
// 64-bit hashes. While the list is read they are only put aside, 8 bytes each, cut
// by hash into parts; the count is made at the end, part by part, each in a table
// small enough to stay in the processor's cache. A count of repeats does not hang
// on the order the passwords come in, so several threads may put them aside at
// once, each into a Collector of its own.
class RepeatedPasswords {
public:
    static constexpr unsigned kPartBits = 6;
    static constexpr std::size_t kParts = std::size_t{1} << kPartBits;

    // Stops counting once the passwords put aside would take more than memoryLimit bytes.
    explicit RepeatedPasswords(std::uint64_t memoryLimit);
    RepeatedPasswords(const RepeatedPasswords&) = delete;
    RepeatedPasswords& operator=(const RepeatedPasswords&) = delete;
    ~RepeatedPasswords();

    // One thread's passwords put aside.
    class Collector {
    public:
        // The password must hold only 0-9, a-x and A-X and at least one character.
        void add(std::string_view password);

    private:
        friend class RepeatedPasswords;
        explicit Collector(RepeatedPasswords& owner) : owner_(owner) {}

        struct Part {
            std::vector<std::uint64_t*> chunks;
            std::size_t lastSize = 0; // values in the last chunk
            std::size_t lastRoom = 0; // its size
            std::uint64_t count = 0;
        };
        void append(Part& part, std::uint64_t value);
        // Room for `count` values, from the current arena or a new one.
        [[nodiscard]] std::uint64_t* carve(std::size_t count);

        RepeatedPasswords& owner_;
        std::array<Part, kParts> parts_;
        // The chunks of every part, cut from large mappings: few page faults, huge pages.
        std::vector<ZeroedPages> arenas_;
        std::size_t arenaUsed_ = 0; // bytes of the last arena cut off
    };

    // A collector for the calling thread; it lives as long as this.
    [[nodiscard]] Collector& collector();
    // Adds one password from the thread that made this.
    void add(std::string_view password) { own_.add(password); }
    // The count of passwords seen before, once every collector is done.
    [[nodiscard]] std::uint64_t repeated();
    // False once the passwords put aside outgrew the memory limit.
    [[nodiscard]] bool counting() const noexcept { return !gaveUp_.load(std::memory_order_relaxed); }

private:
    [[nodiscard]] std::uint64_t valueOf(std::string_view password) const noexcept;
    [[nodiscard]] std::uint64_t mixed(std::uint64_t value) const noexcept;
    // Takes room for `bytes` more; false (and stops counting) past the limit.
    bool take(std::uint64_t bytes) noexcept;
    // The repeats among the passwords of one part, in a table of `table`'s memory.
    [[nodiscard]] std::uint64_t repeatedIn(std::size_t part, std::vector<std::uint64_t>& table) const;

    unsigned char key_[16];
    std::uint64_t seed_ = 0;
    std::uint64_t memoryLimit_;
    std::atomic<std::uint64_t> held_ = 0;
    std::atomic<bool> gaveUp_ = false;
    std::mutex collectorsLock_;
    std::deque<Collector> collectors_;
    Collector& own_;
};

} // namespace cardgen
