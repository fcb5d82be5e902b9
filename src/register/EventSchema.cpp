/*
 * Builds, for either SQL dialect, the statements that add the batch_event table, the card_lock
 * table that references batch, and batch.valid_until. Triggers that keep batch_event append-only
 * come last. The dialect supplies the key and bytes types, and whether PL/pgSQL is available
 * decides which form the triggers take.
 */
#include "register/EventSchema.h"

namespace cardgen {

std::vector<std::string> eventLogSchema(const SqlDialect& dialect) {
    std::vector<std::string> statements = {
        "CREATE TABLE batch_event (seq " + dialect.serialKey + ", at TEXT NOT NULL, os_user TEXT NOT NULL, "
        "host TEXT NOT NULL, kind TEXT NOT NULL, batch BIGINT NOT NULL, cards " + dialect.bytes + " NOT NULL, "
        "valid_until TEXT, reason TEXT NOT NULL, previous_hash TEXT NOT NULL, hash TEXT NOT NULL)",
        "CREATE INDEX batch_event_by_batch ON batch_event (batch, seq)",
        "CREATE TABLE card_lock (batch BIGINT NOT NULL REFERENCES batch (id), stem " + dialect.bytes +
            " NOT NULL, digits BIGINT NOT NULL, low " + dialect.bytes + " NOT NULL, high " + dialect.bytes +
            " NOT NULL)",
        "CREATE INDEX card_lock_by_batch ON card_lock (batch)",
        "ALTER TABLE batch ADD COLUMN valid_until TEXT",
    };
    // PostgreSQL needs a trigger function. A third, statement-level trigger also refuses TRUNCATE,
    // which the row-level UPDATE or DELETE trigger does not catch.
    if (dialect.plpgsql) {
        statements.insert(statements.end(), {
            "CREATE FUNCTION cardgen_events_append_only() RETURNS trigger LANGUAGE plpgsql AS "
            "$$BEGIN RAISE EXCEPTION 'the events of a cardgen register are never changed or deleted'; END$$",
            "CREATE TRIGGER batch_event_append_only BEFORE UPDATE OR DELETE ON batch_event "
            "FOR EACH ROW EXECUTE FUNCTION cardgen_events_append_only()",
            "CREATE TRIGGER batch_event_never_emptied BEFORE TRUNCATE ON batch_event "
            "FOR EACH STATEMENT EXECUTE FUNCTION cardgen_events_append_only()",
        });
    } else {
        // The other dialect takes one trigger each for UPDATE and DELETE, and each aborts the
        // statement with its own message.
        statements.insert(statements.end(), {
            "CREATE TRIGGER batch_event_never_changed BEFORE UPDATE ON batch_event "
            "BEGIN SELECT RAISE(ABORT, 'the events of a cardgen register are never changed'); END",
            "CREATE TRIGGER batch_event_never_deleted BEFORE DELETE ON batch_event "
            "BEGIN SELECT RAISE(ABORT, 'the events of a cardgen register are never deleted'); END",
        });
    }
    return statements;
}

} // namespace cardgen
