/*
 * Cuts a batch into slices of consecutive records and builds each slice's password drawer and
 * record stream. The constructor sizes slices from the longest line the batch can write, so where
 * the cuts fall depends on the batch alone. Slice 0 draws straight from the shared byte source.
 * Each later slice draws from its own SliceStream, built from a copy of key_ that keyLaterSlices
 * fills from that same source. Because each later slice copies key_ when it is built,
 * keyLaterSlices must run after slice 0 is made and before any later slice is asked for.
 */
#include "engine/RunSlices.h"

#include "engine/PasswordClass.h"
#include "platform/ForkGeneration.h"

#include <algorithm>
#include <cstring>
#include <sodium.h>
#include <stdexcept>
#include <utility>

namespace cardgen {

namespace {

constexpr std::size_t kSliceBytes = std::size_t{1} << 20;
constexpr std::int64_t kMostRecords = 32768;
constexpr std::int64_t kFewestRecords = 256;

// The ChaCha20 stream of one later slice. The key is copied with the function that
// holds it and wiped with each copy.
class SliceStream {
public:
    // The nonce is the slice number, least significant byte first: slice 3 gives 03 00 00 … So
    // every slice has its own stream under the shared key.
    SliceStream(const std::array<unsigned char, 32>& key, std::int64_t slice, ByteSource& source)
        : key_(key), source_(&source), generation_(forkGeneration()) {
        const auto number = static_cast<std::uint64_t>(slice);
        for (std::size_t i = 0; i < nonce_.size(); ++i) {
            nonce_[i] = static_cast<unsigned char>(number >> (8 * i));
        }
    }
    SliceStream(const SliceStream&) = default;
    SliceStream& operator=(const SliceStream&) = default;
    ~SliceStream() { sodium_memzero(key_.data(), key_.size()); }

    void operator()(unsigned char* bytes, std::size_t size) {
        // Only the key is replaced. block_ stays as it is, because the new key already gives a
        // different stream.
        if (generation_ != forkGeneration()) {
            // The parent draws on from this very key and block; the child must not.
            (*source_)(key_.data(), key_.size());
            generation_ = forkGeneration();
        }
        // Zeroing the bytes first makes the XOR leave the bare keystream in them.
        std::memset(bytes, 0, size);
        crypto_stream_chacha20_xor_ic(bytes, bytes, size, nonce_.data(), block_, key_.data());
        // Counts whole 64-byte blocks, rounding up. A 100-byte draw uses blocks 0 and 1, and the
        // next draw starts at block 2, so the unused tail of a partial block is never handed out.
        block_ += (size + 63) / 64;
    }

private:
    std::array<unsigned char, 32> key_;
    std::array<unsigned char, crypto_stream_chacha20_NONCEBYTES> nonce_{};
    std::uint64_t block_ = 0;
    ByteSource* source_;
    std::uint64_t generation_;
};

} // namespace

RunSlices::RunSlices(const BatchDescription& batch, ByteSource source)
    : batch_(batch), table_(passwordTable(batch.passwordMode, batch.noLookalikes)), source_(std::move(source)) {
    if (!source_) {
        throw std::invalid_argument("RunSlices needs a byte source.");
    }
    if (sodium_init() < 0) {
        throw std::runtime_error("The system's secure random generator could not be initialised.");
    }
    // Estimates the longest line: both codes, the sequence text widened to at least 11 bytes, the
    // password (a negative length counts as 0) and 4 more. For codes of 2 and 4 bytes, a 6-byte
    // sequence and a 10-byte password: 2+4+11+10+4 = 31, and 1048576 / 31 = 33825, which is
    // clamped to 32768.
    const auto lineBytes = static_cast<std::int64_t>(batch.faceValueCode.size() + batch.batchCode.size() +
                                                     std::max<std::size_t>(batch.sequenceText.size(), 11) +
                                                     static_cast<std::size_t>(std::max(batch.passwordLength, 0)) + 4);
    sliceRecords_ = std::clamp<std::int64_t>(static_cast<std::int64_t>(kSliceBytes) / lineBytes, kFewestRecords,
                                             kMostRecords);
}

RunSlices::~RunSlices() {
    sodium_memzero(key_.data(), key_.size());
}

std::int64_t RunSlices::sliceCount() const noexcept {
    // A negative count gives no slices. Otherwise the division rounds up: 1000 records at 256 per
    // slice make 4 slices, the last one short.
    const std::int64_t count = std::max<std::int64_t>(batch_.count, 0);
    return (count + sliceRecords_ - 1) / sliceRecords_;
}

// passwords_ is declared before records_, so it is built first and is ready when the record stream
// takes it by reference.
RunSlices::Slice::Slice(const RunSlices& slices, const CharacterTable& table, ByteSource bytes, std::int64_t index)
    : passwords_(table, std::move(bytes)),
      records_(slices.batch_, passwords_, index * slices.sliceRecords_, slices.sliceRecords_) {
}

std::unique_ptr<RunSlices::Slice> RunSlices::slice(std::int64_t index) const {
    if (index == 0) {
        // Slice 0 reads the shared source_ through this, so it gets the bytes a single drawer over
        // the whole run would get.
        return std::make_unique<Slice>(*this, table_, [this](unsigned char* bytes, std::size_t size) {
            source_(bytes, size);
        }, 0);
    }
    // SliceStream copies key_ here, so the key must already be set.
    return std::make_unique<Slice>(*this, table_, SliceStream(key_, index, source_), index);
}

void RunSlices::keyLaterSlices() {
    source_(key_.data(), key_.size());
}

} // namespace cardgen
