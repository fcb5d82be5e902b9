#include "register/BatchEvent.h"

#include "files/Sha256.h"

namespace cardgen {

namespace {

// Between the parts of a run and after each run; codes hold no control bytes.
constexpr char kPartEnd = '\x1f';
constexpr char kRunEnd = '\x1e';

// Each field as its length, a colon and its bytes: no two events share a text.
void addField(Sha256& hash, std::string_view field) {
    const std::string length = std::to_string(field.size()) + ":";
    hash.add(length);
    hash.add(field);
}

} // namespace

const std::string& firstPreviousHash() {
    static const std::string zeros(64, '0');
    return zeros;
}

std::string eventHash(const BatchEvent& event) {
    Sha256 hash;
    addField(hash, "cardgen batch event 1");
    addField(hash, std::to_string(event.seq));
    addField(hash, event.time);
    addField(hash, event.user);
    addField(hash, event.host);
    addField(hash, event.kind);
    addField(hash, std::to_string(event.batch));
    addField(hash, encodeEventCards(event.cards));
    addField(hash, event.validUntil);
    addField(hash, event.reason);
    addField(hash, event.previousHash);
    return hash.hex();
}

std::string encodeEventCards(const std::vector<EventCards>& cards) {
    std::string field;
    for (const EventCards& run : cards) {
        field.append(run.first).append(1, kPartEnd).append(run.last).append(1, kPartEnd);
        field.append(stateName(run.state)).append(1, kRunEnd);
    }
    return field;
}

std::optional<std::vector<EventCards>> decodeEventCards(std::string_view field) {
    std::vector<EventCards> cards;
    while (!field.empty()) {
        const std::size_t end = field.find(kRunEnd);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view run = field.substr(0, end);
        field.remove_prefix(end + 1);
        const std::size_t firstEnd = run.find(kPartEnd);
        const std::size_t lastEnd = firstEnd == std::string_view::npos ? firstEnd : run.find(kPartEnd, firstEnd + 1);
        if (lastEnd == std::string_view::npos) {
            return std::nullopt;
        }
        const std::optional<BatchState> state = stateNamed(run.substr(lastEnd + 1));
        if (!state) {
            return std::nullopt;
        }
        cards.push_back({std::string(run.substr(0, firstEnd)), std::string(run.substr(firstEnd + 1, lastEnd - firstEnd - 1)),
                         *state});
    }
    return cards;
}

} // namespace cardgen
