#include "register/EventLog.h"

#include <string>

namespace cardgen {

namespace {

constexpr const char* kColumns =
    "SELECT seq, at, os_user, host, kind, batch, cards, valid_until, reason, previous_hash, hash FROM batch_event ";
constexpr std::int64_t kPage = 10000;

BatchEvent eventOfRow(const SqlRow& row) {
    BatchEvent event;
    event.seq = sqlNumber(row[0]);
    event.time = row[1].value_or("");
    event.user = row[2].value_or("");
    event.host = row[3].value_or("");
    event.kind = row[4].value_or("");
    event.batch = sqlNumber(row[5]);
    // A damaged field reads as no cards, which its hash then does not match.
    event.cards = decodeEventCards(row[6].value_or("")).value_or(std::vector<EventCards>{});
    event.validUntil = row[7].value_or("");
    event.reason = row[8].value_or("");
    event.previousHash = row[9].value_or("");
    event.hash = row[10].value_or("");
    return event;
}

} // namespace

BatchEvent EventLog::append(BatchEvent event) {
    const std::vector<SqlRow> last = connection_.query("SELECT seq, hash FROM batch_event ORDER BY seq DESC LIMIT 1", {});
    event.seq = last.empty() ? 1 : sqlNumber(last[0][0]) + 1;
    event.previousHash = last.empty() ? firstPreviousHash() : last[0][1].value_or("");
    event.hash = eventHash(event);
    connection_.query("INSERT INTO batch_event (seq, at, os_user, host, kind, batch, cards, valid_until, reason, "
                      "previous_hash, hash) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
                      {event.seq, event.time, event.user, event.host, event.kind, event.batch,
                       SqlBytes{encodeEventCards(event.cards)},
                       event.validUntil.empty() ? SqlValue(nullptr) : SqlValue(event.validUntil), event.reason,
                       event.previousHash, event.hash});
    return event;
}

void EventLog::read(std::int64_t after, const std::function<bool(const BatchEvent&)>& visit) {
    for (;;) {
        const std::vector<BatchEvent> page = select("WHERE seq > $1 ORDER BY seq LIMIT $2", {after, kPage});
        for (const BatchEvent& event : page) {
            if (!visit(event)) {
                return;
            }
        }
        if (static_cast<std::int64_t>(page.size()) < kPage) {
            return;
        }
        after = page.back().seq;
    }
}

std::vector<BatchEvent> EventLog::ofBatch(std::int64_t batch) {
    return select("WHERE batch = $1 ORDER BY seq DESC", {batch});
}

std::vector<BatchEvent> EventLog::select(const std::string& where, const std::vector<SqlValue>& parameters) {
    std::vector<BatchEvent> events;
    for (const SqlRow& row : connection_.query(kColumns + where, parameters)) {
        events.push_back(eventOfRow(row));
    }
    return events;
}

} // namespace cardgen
