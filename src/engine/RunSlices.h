#pragma once

#include "engine/BatchDescription.h"
#include "engine/CharacterTable.h"
#include "engine/PasswordDrawer.h"
#include "engine/RecordStream.h"
#include "platform/SecureBytes.h"

#include <array>
#include <cstdint>
#include <memory>

namespace cardgen {

// A batch cut into slices of consecutive records that threads make side by side.
// Each slice draws its passwords from a random stream of its own, so that the lines
// are the same however many threads make them, given the same random source:
//  - slice 0 straight from the source, as one drawer over the whole run draws (the
//    window's batch over the same bytes starts with the same lines);
//  - every later slice from a ChaCha20 stream under a key taken from the source once
//    slice 0 is made, with the slice's number as nonce. A forked child takes a fresh
//    key from the source before it draws, as the drawer throws its bytes away.
class RunSlices {
public:
    RunSlices(const BatchDescription& batch, ByteSource source);
    ~RunSlices();
    RunSlices(const RunSlices&) = delete;
    RunSlices& operator=(const RunSlices&) = delete;

    // Records per slice: about 1 MiB of lines, fixed by the batch alone.
    [[nodiscard]] std::int64_t sliceRecords() const noexcept { return sliceRecords_; }
    [[nodiscard]] std::int64_t sliceCount() const noexcept;

    // One slice's drawer and its records.
    class Slice {
    public:
        Slice(const RunSlices& slices, const CharacterTable& table, ByteSource bytes, std::int64_t index);
        [[nodiscard]] RecordStream& records() noexcept { return records_; }

    private:
        PasswordDrawer passwords_;
        RecordStream records_;
    };

    // Slice 0 must be made whole before keyLaterSlices(), and that before any other slice.
    [[nodiscard]] std::unique_ptr<Slice> slice(std::int64_t index) const;
    // Takes the later slices' key from the source; once, after slice 0 is made.
    void keyLaterSlices();

private:
    BatchDescription batch_;
    const CharacterTable& table_;
    // Shared by slice 0 and the later keys; never used by two threads at once.
    mutable ByteSource source_;
    std::int64_t sliceRecords_;
    std::array<unsigned char, 32> key_{};
};

} // namespace cardgen
