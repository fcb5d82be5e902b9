/*
 * Stores and reads the register's event log in the batch_event table. append chains each new event
 * to the last stored row, by sequence number and previous hash. The readers map each row first to
 * a StoredEvent and then to a BatchEvent. readStored pages through the log by key, at most kPage
 * rows a query, resuming after the last sequence number it has seen.
 */
#include "register/EventLog.h"

#include <string>

namespace cardgen {

namespace {

constexpr const char* kColumns =
    "SELECT seq, at, os_user, host, kind, batch, cards, valid_until, reason, previous_hash, hash FROM batch_event ";

// Events read at once: a whole page is held by the PostgreSQL client.
constexpr std::int64_t kPage = 10000;

// Columns follow the order of kColumns. A null text column reads as an empty string, so a null
// valid_until reads back as the empty text that append stores as null.
StoredEvent storedOf(SqlRowView row) {
    const auto text = [&](std::size_t column) { return row[column].value_or(std::string_view()); };
    return StoredEvent{sqlNumber(row[0]), text(1), text(2), text(3), text(4), sqlNumber(row[5]),
                       text(6),           text(7), text(8), text(9), text(10)};
}

BatchEvent eventOf(const StoredEvent& stored) {
    BatchEvent event;
    event.seq = stored.seq;
    event.time = stored.time;
    event.user = stored.user;
    event.host = stored.host;
    event.kind = stored.kind;
    event.batch = stored.batch;
    // A damaged field reads as no cards, which its hash then does not match.
    event.cards = decodeEventCards(stored.cards).value_or(std::vector<EventCards>{});
    event.validUntil = stored.validUntil;
    event.reason = stored.reason;
    event.previousHash = stored.previousHash;
    event.hash = stored.hash;
    return event;
}

} // namespace

BatchEvent EventLog::append(BatchEvent event) {
    const std::vector<SqlRow> last = connection_.query("SELECT seq, hash FROM batch_event ORDER BY seq DESC LIMIT 1", {});
    // An empty log starts at 1 with firstPreviousHash. Otherwise the event follows the highest
    // seq: after seq 41 it gets 42, with the hash of 41 as its previous hash.
    event.seq = last.empty() ? 1 : sqlNumber(last[0][0]) + 1;
    event.previousHash = last.empty() ? firstPreviousHash() : last[0][1].value_or("");
    event.hash = eventHash(event);
    // The cards go in as their encoded bytes, and an empty validUntil goes in as SQL null.
    connection_.query("INSERT INTO batch_event (seq, at, os_user, host, kind, batch, cards, valid_until, reason, "
                      "previous_hash, hash) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
                      {event.seq, event.time, event.user, event.host, event.kind, event.batch,
                       SqlBytes{encodeEventCards(event.cards)},
                       event.validUntil.empty() ? SqlValue(nullptr) : SqlValue(event.validUntil), event.reason,
                       event.previousHash, event.hash});
    return event;
}

void EventLog::read(std::int64_t after, const std::function<bool(const BatchEvent&)>& visit) {
    readStored(after, [&](const StoredEvent& stored) { return visit(eventOf(stored)); });
}

void EventLog::readStored(std::int64_t after, const std::function<bool(const StoredEvent&)>& visit) {
    for (;;) {
        // Each pass asks for at most kPage events after the last seq it has seen, and a short pass
        // ends the walk. So 25000 events take queries of 10000, 10000 and 5000, while 20000 events
        // end on a third query that returns none.
        std::int64_t read = 0;
        bool more = true;
        select("WHERE seq > $1 ORDER BY seq LIMIT $2", {after, kPage}, [&](const StoredEvent& event) {
            ++read;
            after = event.seq;
            more = visit(event);
            return more;
        });
        if (!more || read < kPage) {
            return;
        }
    }
}

std::vector<BatchEvent> EventLog::ofBatch(std::int64_t batch) {
    std::vector<BatchEvent> events;
    // Newest first by seq; the index on (batch, seq) serves this filter.
    select("WHERE batch = $1 ORDER BY seq DESC", {batch}, [&](const StoredEvent& stored) {
        events.push_back(eventOf(stored));
        return true;
    });
    return events;
}

void EventLog::select(const std::string& where, const std::vector<SqlValue>& parameters,
                      const std::function<bool(const StoredEvent&)>& visit) {
    connection_.eachRow(kColumns + where, parameters, [&](SqlRowView row) { return visit(storedOf(row)); });
}

} // namespace cardgen
