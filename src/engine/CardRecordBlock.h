#pragma once

#include "engine/CardRecord.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cardgen {

// A block of records as a RecordStream makes them, kept side by side: the card
// numbers one after another with where each ends, the passwords one after another,
// all of one length. Kept for layouts that need the whole record before they write
// it (quoting) and for the hash lines.
class CardRecordBlock {
public:
    // Holds at most this many records until cleared.
    explicit CardRecordBlock(std::size_t capacity = 4096) : capacity_(capacity) {}

    void clear() noexcept {
        views_.clear();
        cards_.clear();
        cardEnds_.clear();
        passwords_.clear();
    }
    // Cleared, to hold at most capacity records.
    void clear(std::size_t capacity) noexcept {
        clear();
        capacity_ = capacity;
    }

    // What a RecordStream fills.
    [[nodiscard]] bool hasRoom(std::size_t, std::size_t) const noexcept { return cardEnds_.size() < capacity_; }
    char* add(std::string_view cardNumber, std::size_t passwordBytes) {
        cards_.append(cardNumber);
        cardEnds_.push_back(cards_.size());
        passwordBytes_ = passwordBytes;
        passwords_.resize(passwords_.size() + passwordBytes);
        return passwords_.data() + passwords_.size() - passwordBytes;
    }

    [[nodiscard]] std::size_t size() const noexcept { return cardEnds_.size(); }
    [[nodiscard]] bool empty() const noexcept { return cardEnds_.empty(); }
    // The records as views, valid until the block changes.
    [[nodiscard]] std::span<const CardRecord> records() {
        views_.resize(cardEnds_.size());
        std::size_t start = 0;
        for (std::size_t i = 0; i < views_.size(); ++i) {
            views_[i] = {std::string_view(cards_).substr(start, cardEnds_[i] - start),
                         std::string_view(passwords_).substr(i * passwordBytes_, passwordBytes_)};
            start = cardEnds_[i];
        }
        return views_;
    }

private:
    std::size_t capacity_;
    std::string cards_;
    std::vector<std::size_t> cardEnds_;
    std::string passwords_;
    std::size_t passwordBytes_ = 0;
    std::vector<CardRecord> views_;
};

} // namespace cardgen
