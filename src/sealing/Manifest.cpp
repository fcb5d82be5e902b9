/*
 * Turns a Manifest into indented JSON text and reads such text back. Writing appends to one
 * string: JsonObject puts each field on its own indented line and handles the commas, and
 * objectList nests one object per line inside the root. Reading flattens the text through SQLite's
 * json_tree into a map from path to scalar, then looks up each field by a fixed path and walks
 * arrays by index.
 */
#include "sealing/Manifest.h"

#include "text/JsonString.h"

#include <map>
#include <sqlite3.h>
#include <stdexcept>

namespace cardgen {

namespace {

// Writes one object into a shared string. The constructor opens it, and each field goes on a new
// line indented two past the object. end() must be called to close it at the object's own indent.
class JsonObject {
public:
    explicit JsonObject(std::string& out, int indent) : out_(out), indent_(indent) { out_ += "{"; }
    void text(const char* key, const std::string& value) { appendJsonString(field(key), value); }
    void number(const char* key, std::int64_t value) { field(key) += std::to_string(value); }
    // Returns the string so the caller appends the value right after the key; only the first field
    // goes without a leading comma.
    std::string& field(const char* key) {
        out_ += first_ ? "\n" : ",\n";
        first_ = false;
        out_.append(static_cast<std::size_t>(indent_ + 2), ' ');
        appendJsonString(out_, key);
        out_ += ": ";
        return out_;
    }
    void end() {
        out_ += "\n";
        out_.append(static_cast<std::size_t>(indent_), ' ');
        out_ += "}";
    }

private:
    std::string& out_;
    int indent_;
    bool first_ = true;
};

// Every scalar of a JSON text by its path ($.files[0].name), read by SQLite's JSON functions.
std::map<std::string, std::string> scalars(const std::string& json) {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot read JSON: no memory");
    }
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT fullkey, CASE WHEN type = 'null' THEN NULL ELSE atom END FROM json_tree(?1) "
                       "WHERE type NOT IN ('object', 'array')",
                       -1, &statement, nullptr);
    // SQLITE_STATIC lets SQLite read json's bytes in place, which holds because the statement is
    // finalized before this function returns.
    sqlite3_bind_text(statement, 1, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
    std::map<std::string, std::string> values;
    int step = 0;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        // A JSON null comes out as SQL NULL and is left out, so a null field reads the same as a
        // missing one.
        if (value != nullptr) {
            // SQLite quotes a label that is not a plain word ($."line_end"); the manifest's labels hold no quotes.
            std::string path(key);
            // This turns $."line_end" into $.line_end, the form the lookups use.
            std::erase(path, '"');
            values[path] = value;
        }
    }
    // The message is copied before the database is closed, since it belongs to the connection.
    const std::string error = step == SQLITE_DONE ? "" : sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (!error.empty()) {
        throw std::runtime_error("it is not JSON (" + error + ")");
    }
    return values;
}

class Reader {
public:
    explicit Reader(const std::string& json) : values_(scalars(json)) {}
    [[nodiscard]] bool has(const std::string& path) const { return values_.contains(path); }
    [[nodiscard]] std::string text(const std::string& path) const {
        const auto found = values_.find(path);
        if (found == values_.end()) {
            // Dropping the leading $. names the field plainly, e.g. "it has no files[0].size".
            throw std::runtime_error("it has no " + path.substr(2));
        }
        return found->second;
    }
    // stoll must use the whole text: 12.5 stops after 2 characters and is refused, and text that
    // is no number or overflows int64 ends in the same error. A string's atom is its bare text, so
    // a quoted "42" is accepted too.
    [[nodiscard]] std::int64_t number(const std::string& path) const {
        const std::string value = text(path);
        try {
            std::size_t used = 0;
            const std::int64_t number = std::stoll(value, &used);
            if (used == value.size()) {
                return number;
            }
        } catch (const std::exception&) {
        }
        throw std::runtime_error(path.substr(2) + " is not a whole number");
    }

private:
    std::map<std::string, std::string> values_;
};

// A field of the root object holding a list of objects, one to a line.
template <typename Item, typename Fill>
void objectList(JsonObject& root, const char* key, const std::vector<Item>& items, Fill fill) {
    // Items sit at indent 4 with their fields at 6, and the closing bracket sits at 2 on its own
    // line; an empty list stays [].
    std::string& list = root.field(key);
    list += "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        list += i == 0 ? "\n    " : ",\n    ";
        JsonObject object(list, 4);
        fill(object, items[i]);
        object.end();
    }
    list += items.empty() ? "]" : "\n  ]";
}

} // namespace

// Fields go out in a fixed order, and unset optional fields are left out. fromJson's has() checks
// read such a field back as unset.
std::string Manifest::toJson() const {
    std::string out;
    JsonObject root(out, 0);
    root.number("version", version);
    root.text("time", time);
    root.text("user", user);
    root.text("host", host);
    if (registerBatch) {
        root.number("register_batch", *registerBatch);
    }
    root.text("face_value_code", faceValueCode);
    root.text("batch_code", batchCode);
    root.number("count", count);
    root.text("first_card", firstCard);
    root.text("last_card", lastCard);
    objectList(root, "ranges", ranges, [](JsonObject& range, const ManifestRange& item) {
        range.text("first", item.first);
        range.text("last", item.last);
        range.number("count", item.count);
    });
    root.text("format", format);
    root.text("encoding", encoding);
    root.text("line_end", lineEnd);
    if (lineLength) {
        root.number("line_length", *lineLength);
    }
    root.text("sha256", plainSha256);
    std::string& keys = root.field("recipients");
    keys += "[";
    for (std::size_t i = 0; i < recipients.size(); ++i) {
        keys += i == 0 ? "" : ", ";
        appendJsonString(keys, recipients[i]);
    }
    keys += "]";
    if (signer) {
        root.text("signed_by", *signer);
    }
    objectList(root, "files", files, [](JsonObject& file, const ManifestFile& item) {
        file.text("name", item.name);
        file.number("lines", item.lines);
        file.text("first_card", item.firstCard);
        file.text("last_card", item.lastCard);
        file.number("size", item.size);
        file.text("sha256", item.sha256);
        file.text("plain_sha256", item.plainSha256);
    });
    root.end();
    out += "\n";
    return out;
}

Manifest Manifest::fromJson(const std::string& json) {
    const Reader read(json);
    Manifest manifest;
    manifest.version = static_cast<int>(read.number("$.version"));
    // The version is checked before any other field, so a manifest of another version is reported
    // as such rather than as missing or odd fields.
    if (manifest.version != kVersion) {
        throw std::runtime_error("its version " + std::to_string(manifest.version) + " is not one this program reads");
    }
    manifest.time = read.text("$.time");
    manifest.user = read.text("$.user");
    manifest.host = read.text("$.host");
    if (read.has("$.register_batch")) {
        manifest.registerBatch = read.number("$.register_batch");
    }
    manifest.faceValueCode = read.text("$.face_value_code");
    manifest.batchCode = read.text("$.batch_code");
    manifest.count = read.number("$.count");
    // First and last card are required only when there are cards; with count 0 they stay empty
    // even when the text has them.
    if (manifest.count > 0) {
        manifest.firstCard = read.text("$.first_card");
        manifest.lastCard = read.text("$.last_card");
    }
    // Reads ranges[0], ranges[1] and so on until a range has no first. An item missing it ends the
    // list there, and no ranges at all is allowed.
    for (std::size_t i = 0; read.has("$.ranges[" + std::to_string(i) + "].first"); ++i) {
        const std::string at = "$.ranges[" + std::to_string(i) + "].";
        manifest.ranges.push_back({read.text(at + "first"), read.text(at + "last"), read.number(at + "count")});
    }
    manifest.format = read.text("$.format");
    manifest.encoding = read.text("$.encoding");
    manifest.lineEnd = read.text("$.line_end");
    if (read.has("$.line_length")) {
        manifest.lineLength = read.number("$.line_length");
    }
    manifest.plainSha256 = read.text("$.sha256");
    // A null recipient is dropped from the map, so it ends the list.
    for (std::size_t i = 0; read.has("$.recipients[" + std::to_string(i) + "]"); ++i) {
        manifest.recipients.push_back(read.text("$.recipients[" + std::to_string(i) + "]"));
    }
    if (read.has("$.signed_by")) {
        manifest.signer = read.text("$.signed_by");
    }
    for (std::size_t i = 0; read.has("$.files[" + std::to_string(i) + "].name"); ++i) {
        const std::string at = "$.files[" + std::to_string(i) + "].";
        ManifestFile file;
        file.name = read.text(at + "name");
        file.lines = read.number(at + "lines");
        // As with the whole list, a file with no lines need not name its cards.
        if (file.lines > 0) {
            file.firstCard = read.text(at + "first_card");
            file.lastCard = read.text(at + "last_card");
        }
        file.size = read.number(at + "size");
        file.sha256 = read.text(at + "sha256");
        file.plainSha256 = read.text(at + "plain_sha256");
        manifest.files.push_back(std::move(file));
    }
    if (manifest.files.empty()) {
        throw std::runtime_error("it names no file");
    }
    return manifest;
}

} // namespace cardgen
