/*
 * Checks the event log's hash chain one event at a time. Each add compares an event with the
 * sequence number and hash of the event before it. The first failure is kept, so every later add
 * refuses at once. finish then reports a kept event that the walk never reached.
 */
#include "register/EventAudit.h"

namespace cardgen {

// Records where and why the chain broke and returns false, so a caller can return its result
// directly.
bool EventAudit::broken(std::int64_t seq, std::string problem) {
    brokenAt_ = seq;
    problem_ = std::move(problem);
    return false;
}

bool EventAudit::add(const BatchEvent& event) {
    const std::string cards = encodeEventCards(event.cards);
    return add(storedView(event, cards));
}

bool EventAudit::add(const StoredEvent& event) {
    if (!problem_.empty()) {
        return false;
    }
    const auto name = [&] { return "event " + std::to_string(event.seq); };
    if (event.seq != lastSeq_ + 1) {
        return broken(event.seq, name() + " follows event " + std::to_string(lastSeq_) +
                                     ": the events between them are missing");
    }
    if (event.previousHash != lastHash_) {
        return broken(event.seq, name() + " does not follow the event before it (its previous hash differs)");
    }
    if (!eventHashMatches(event, room_)) {
        return broken(event.seq, name() + " does not match its hash: it was changed after it was written");
    }
    // A kept event is checked only when the walk reaches its sequence number; one that the log no
    // longer reaches is caught by finish.
    if (expected_ && expected_->seq == event.seq) {
        expectedSeen_ = true;
        if (expected_->hash != event.hash) {
            return broken(event.seq, name() + " is not the event that was kept: the log was rewritten from there on");
        }
    }
    ++count_;
    lastSeq_ = event.seq;
    lastHash_ = event.hash;
    return true;
}

bool EventAudit::finish() {
    if (!problem_.empty()) {
        return false;
    }
    if (expected_ && !expectedSeen_) {
        problem_ = "the log ends at event " + std::to_string(lastSeq_) + " and no longer holds the kept event " +
                   std::to_string(expected_->seq) + ": events were cut off its end";
        return false;
    }
    return true;
}

} // namespace cardgen
