#pragma once

#include "platform/SecureBytes.h"
#include "engine/reference/RandomGenerator.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace cardgen {

// The classic draw's ranges over secure bytes. Bytes are fetched a block at a time
// and every range is drawn uniformly by rejection: a byte for ranges of up to 256
// values, four bytes (little-endian) for wider ones.
class SecureRandom final : public RandomGenerator {
public:
    static constexpr std::size_t kBlockSize = 16 * 1024;

    // Draws from keyedStreamBytes(); throws as it does.
    SecureRandom();
    explicit SecureRandom(ByteSource source);
    ~SecureRandom() override;

    // A copy would hand out the same buffered bytes twice.
    SecureRandom(const SecureRandom&) = delete;
    SecureRandom& operator=(const SecureRandom&) = delete;

    // The bytes need no seed, so there is nothing to do.
    void reseedFromClock() override {}
    // Uniform over lo..hi; negative bounds count as 0, swapped bounds are put in
    // order, equal bounds give lo without using any byte.
    [[nodiscard]] std::int32_t randomInRange(std::int32_t lo, std::int32_t hi) override;

private:
    [[nodiscard]] unsigned nextByte() {
        if (position_ == kBlockSize) {
            refill();
        }
        return buffer_[position_++];
    }
    [[nodiscard]] std::uint32_t nextWord();
    void refill();

    ByteSource source_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t position_ = kBlockSize;
};

} // namespace cardgen
