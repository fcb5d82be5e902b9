#include "register/RegisterSchema.h"

#include "register/EventSchema.h"

#include <stdexcept>

namespace cardgen {

namespace {

std::string withTypes(std::string sql, const SqlDialect& dialect) {
    for (const auto& [name, type] : {std::pair<std::string, std::string>{"{KEY}", dialect.serialKey},
                                     std::pair<std::string, std::string>{"{BYTES}", dialect.bytes}}) {
        for (std::size_t at = sql.find(name); at != std::string::npos; at = sql.find(name, at)) {
            sql.replace(at, name.size(), type);
        }
    }
    return sql;
}

} // namespace

std::vector<std::string> schemaStep(int to, const SqlDialect& dialect) {
    if (to == 2) {
        // How the passwords were drawn and the card numbers checked; NULL in batches of before.
        return {"ALTER TABLE batch ADD COLUMN no_lookalikes BIGINT", "ALTER TABLE batch ADD COLUMN check_scheme TEXT"};
    }
    if (to == kEventLogVersion) {
        return eventLogSchema(dialect);
    }
    if (to == kClaimsAsWrittenVersion) {
        // Which run holds a pending batch; the claims are made again from the batches' ranges.
        return {"ALTER TABLE batch ADD COLUMN run_process TEXT"};
    }
    if (to != 1) {
        throw std::logic_error("no register schema step to version " + std::to_string(to));
    }
    const std::vector<std::string> statements = {
        "CREATE TABLE batch (id {KEY}, created_at TEXT NOT NULL, os_user TEXT NOT NULL, host TEXT NOT NULL, "
        "front_end TEXT NOT NULL, face_value_code {BYTES} NOT NULL, batch_code {BYTES} NOT NULL, "
        "card_count BIGINT NOT NULL, password_mode TEXT NOT NULL, password_length BIGINT NOT NULL, "
        "file_path TEXT, file_size BIGINT, file_sha256 TEXT, state TEXT NOT NULL, void_reason TEXT, "
        "voided_by TEXT, voided_at TEXT, overlap_batch BIGINT, overlap_card {BYTES})",
        "CREATE INDEX batch_by_file ON batch (file_sha256)",
        // Every batch's card numbers, as recorded.
        "CREATE TABLE card_range (batch BIGINT NOT NULL REFERENCES batch (id), stem {BYTES} NOT NULL, "
        "digits BIGINT NOT NULL, low {BYTES} NOT NULL, high {BYTES} NOT NULL)",
        "CREATE INDEX card_range_by_batch ON card_range (batch)",
        "CREATE INDEX card_range_by_key ON card_range (stem, digits, low)",
        // Which live batch first holds each number: pieces that never overlap, so the
        // first piece ending at or after a number is the only one that can hold it.
        "CREATE TABLE claim (stem {BYTES} NOT NULL, digits BIGINT NOT NULL, low {BYTES} NOT NULL, "
        "high {BYTES} NOT NULL, batch BIGINT NOT NULL REFERENCES batch (id))",
        "CREATE INDEX claim_by_end ON claim (stem, digits, high)",
        "CREATE INDEX claim_by_batch ON claim (batch)",
    };
    std::vector<std::string> result;
    for (const std::string& statement : statements) {
        result.push_back(withTypes(statement, dialect));
    }
    return result;
}

} // namespace cardgen
