/*
 * Builds and checks the hash chain of register events. digestOf lays out every field as
 * length-prefixed text behind a version tag and takes its SHA-256. eventHash first encodes a
 * BatchEvent's cards into the stored form and hashes that. eventHashMatches recomputes the hash
 * from a StoredEvent read in place and compares it as hex. encodeEventCards and decodeEventCards
 * turn card runs into one control-byte-separated field and back.
 */
#include "register/BatchEvent.h"

#include "files/Sha256Blocks.h"
#include "text/Hex.h"

#include <array>
#include <charconv>

namespace cardgen {

namespace {

// Between the parts of a run and after each run; codes hold no control bytes.
constexpr char kPartEnd = '\x1f';
constexpr char kRunEnd = '\x1e';

// Each field as its length, a colon and its bytes: no two events share a text.
void addField(std::string& message, std::string_view field) {
    // Twenty-four characters hold the decimal form of any size; the field "abc" becomes "3:abc".
    char length[24];
    const auto end = std::to_chars(length, length + sizeof length, field.size()).ptr;
    message.append(length, end).append(1, ':').append(field);
}

void addNumber(std::string& message, std::int64_t number) {
    char digits[24];
    // Numbers go through addField as well, so 42 is written as "2:42" and a negative number keeps
    // its minus sign.
    addField(message, std::string_view(digits, std::to_chars(digits, digits + sizeof digits, number).ptr));
}

// The digest of the event's fields, laid out in message (emptied first).
std::array<unsigned char, 32> digestOf(const StoredEvent& event, std::string& message) {
    message.clear();
    // The version tag comes first, so a changed layout under a new tag gives different hashes for
    // the same fields.
    addField(message, "cardgen batch event 1");
    addNumber(message, event.seq);
    addField(message, event.time);
    addField(message, event.user);
    addField(message, event.host);
    addField(message, event.kind);
    addNumber(message, event.batch);
    addField(message, event.cards);
    addField(message, event.validUntil);
    addField(message, event.reason);
    addField(message, event.previousHash);
    std::array<unsigned char, 32> digest{};
    sha256OfMessage(message, digest.data());
    return digest;
}

} // namespace

const std::string& firstPreviousHash() {
    static const std::string zeros(64, '0');
    return zeros;
}

StoredEvent storedView(const BatchEvent& event, std::string_view cards) {
    return {event.seq,  event.time,       event.user,   event.host,         event.kind, event.batch,
            cards,      event.validUntil, event.reason, event.previousHash, event.hash};
}

std::string eventHash(const BatchEvent& event) {
    // The cards are hashed in their encoded form, so this agrees with eventHashMatches run over
    // the stored field.
    const std::string cards = encodeEventCards(event.cards);
    std::string message;
    std::string hex;
    appendHex(hex, digestOf(storedView(event, cards), message));
    return hex;
}

bool eventHashMatches(const StoredEvent& event, std::string& room) {
    const std::array<unsigned char, 32> digest = digestOf(event, room);
    char hex[64];
    writeHex(hex, digest);
    // The comparison is exact, so a stored hash in upper case or of another length does not match.
    return event.hash == std::string_view(hex, sizeof hex);
}

std::string encodeEventCards(const std::vector<EventCards>& cards) {
    std::string field;
    for (const EventCards& run : cards) {
        // Each run is written as first, unit separator, last, unit separator, state name, record
        // separator.
        field.append(run.first).append(1, kPartEnd).append(run.last).append(1, kPartEnd);
        field.append(stateName(run.state)).append(1, kRunEnd);
    }
    return field;
}

std::optional<std::vector<EventCards>> decodeEventCards(std::string_view field) {
    std::vector<EventCards> cards;
    while (!field.empty()) {
        // Every run must end in kRunEnd; trailing bytes without one make the whole field count as
        // damaged.
        const std::size_t end = field.find(kRunEnd);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view run = field.substr(0, end);
        field.remove_prefix(end + 1);
        const std::size_t firstEnd = run.find(kPartEnd);
        // Only the first two unit separators split first from last; everything after the second
        // goes to stateNamed as the state's name.
        const std::size_t lastEnd = firstEnd == std::string_view::npos ? firstEnd : run.find(kPartEnd, firstEnd + 1);
        if (lastEnd == std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<BatchState> state = stateNamed(run.substr(lastEnd + 1));
        if (!state) {
            return std::nullopt;
        }
        // last is the bytes strictly between the two separators; the length lastEnd - firstEnd - 1
        // excludes both of them.
        cards.push_back({std::string(run.substr(0, firstEnd)), std::string(run.substr(firstEnd + 1, lastEnd - firstEnd - 1)),
                         *state});
    }
    return cards;
}

} // namespace cardgen
