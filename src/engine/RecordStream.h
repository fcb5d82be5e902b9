#pragma once

#include "engine/BatchDescription.h"
#include "engine/CheckCharacter.h"
#include "engine/PasswordDrawer.h"
#include "engine/PasswordFilter.h"
#include "engine/SequenceCounter.h"
#include "text/ShortCopy.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace cardgen {

// The records of one batch in order, each a card number and its password, handed to
// whatever keeps or lays them out. Unlike the window's run, the codes are fixed for
// the whole batch, so the face-value and batch codes are joined once.
//
// A Records type takes them one at a time:
//   bool hasRoom(std::size_t cardBytes, std::size_t passwordBytes): room for one more
//     record of at most these sizes;
//   char* add(std::string_view cardNumber, std::size_t passwordBytes): takes the card
//     number and gives where the password's bytes go.
// The password is drawn straight into its place, so a layout can format each record
// once, on its way to the file.
class RecordStream {
public:
    // A filter, when given, sees every password and must outlive the stream. With a
    // check scheme, each card number ends in its check character; the caller has made
    // sure that the scheme can protect the card numbers (std::invalid_argument otherwise).
    RecordStream(const BatchDescription& batch, PasswordDrawer& passwords, PasswordFilter* filter = nullptr);
    // The records firstRecord to firstRecord + count - 1 of the batch alone (counting
    // from 0), as the whole batch's stream would make them but for the passwords.
    RecordStream(const BatchDescription& batch, PasswordDrawer& passwords, std::int64_t firstRecord,
                 std::int64_t count);

    // The longest card number of the batch, and the length of every password.
    [[nodiscard]] std::size_t maxCardBytes() const noexcept { return card_.size(); }
    [[nodiscard]] std::size_t passwordBytes() const noexcept { return passwordLength_; }

    // Hands records to `records` while it has room and records remain.
    template <typename Records> void fill(Records& records);

    [[nodiscard]] std::int64_t recordsMade() const noexcept { return made_; }
    [[nodiscard]] std::int64_t recordCount() const noexcept { return count_; }
    [[nodiscard]] bool done() const noexcept { return made_ == count_; }

    // With a filter, passwords are drawn this many records ahead and announced to it.
    static constexpr std::size_t kLookahead = 32;

private:
    // The card number of the current running number, in card_.
    [[nodiscard]] std::string_view currentCard() noexcept;
    // The password of the next record, drawn ahead when there is a filter.
    void nextPassword(char* out) {
        if (filter_ == nullptr) {
            passwords_.draw(out, passwordLength_);
        } else {
            nextFilteredPassword(out);
        }
    }
    void nextFilteredPassword(char* out);

    std::size_t prefixBytes_; // face-value code and batch code, at the start of card_
    std::string card_;        // room for the longest card number
    SequenceCounter sequence_;
    PasswordDrawer& passwords_;
    PasswordFilter* filter_;
    std::optional<CheckCharacterCache> check_;
    std::size_t passwordLength_;
    std::int64_t count_;
    std::int64_t made_ = 0;
    std::string ahead_; // passwords drawn ahead, one after another
    std::size_t aheadUsed_ = 0;
};

inline std::string_view RecordStream::currentCard() noexcept {
    const std::string_view part = sequence_.current();
    char* const p = card_.data() + prefixBytes_;
    copyShort(p, part.data(), part.size());
    std::size_t size = prefixBytes_ + part.size();
    if (check_) {
        card_[size] = check_->of(part);
        ++size;
    }
    return {card_.data(), size};
}

// Inlined where it is called, so that a records object on the caller's stack keeps its
// cursor in a register across the password draws.
template <typename Records> [[gnu::always_inline]] inline void RecordStream::fill(Records& records) {
    while (made_ < count_ && records.hasRoom(card_.size(), passwordLength_)) {
        nextPassword(records.add(currentCard(), passwordLength_));
        ++made_;
        sequence_.advance();
    }
}

} // namespace cardgen
