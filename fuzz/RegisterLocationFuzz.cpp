// The register's location as a user names it: a file path or a postgresql:// URI,
// told apart, checked for a password and shown without it.
#include "FuzzCheck.h"
#include "register/PostgresConnection.h"
#include "register/RegisterError.h"
#include "register/RegisterFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using cardgen::fuzz::check;

bool isPostgres(const std::string& location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

// Every password= among the query parameters shows as *** only.
bool queryPasswordsHidden(const std::string& shown) {
    for (std::size_t at = shown.find("password="); at != std::string::npos; at = shown.find("password=", at + 1)) {
        if (at == 0 || (shown[at - 1] != '?' && shown[at - 1] != '&')) {
            continue;
        }
        const std::size_t value = at + 9;
        const std::size_t end = shown.find('&', value);
        if (shown.substr(value, (end == std::string::npos ? shown.size() : end) - value) != "***") {
            return false;
        }
    }
    return true;
}

// The password as the authority after the first "://" spells it.
std::string passwordAt(const std::string& uri) {
    const std::size_t scheme = uri.find("://");
    if (scheme == std::string::npos) {
        return {};
    }
    const std::size_t start = scheme + 3;
    const std::size_t authorityEnd = uri.find_first_of("/?", start);
    const std::size_t at = uri.rfind('@', authorityEnd == std::string::npos ? std::string::npos : authorityEnd);
    const std::size_t colon = uri.find(':', start);
    if (at == std::string::npos || at < start || colon == std::string::npos || colon > at) {
        return {};
    }
    return uri.substr(colon + 1, at - colon - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string location(reinterpret_cast<const char*>(data), size);
    const std::string shown = cardgen::redactedUri(location);
    check(queryPasswordsHidden(shown), "a password= parameter shows");
    check(cardgen::redactedUri(shown) == shown, "a shown location changes when shown again");
    const bool password = cardgen::holdsPassword(location);
    check(!password || isPostgres(location), "a password found in what is no PostgreSQL URI");
    // The userinfo's password never shows: between the first ':' after the scheme and
    // the last '@' of the authority, a shown location holds *** or nothing.
    if (isPostgres(location)) {
        check(password || passwordAt(location).empty(), "a spelled password is not found");
        const std::string left = passwordAt(shown);
        check(left.empty() || left == "***", "the password shows");
    }
    try {
        cardgen::refuseSqliteUri(location);
        check(!location.starts_with("file:"), "an SQLite URI is taken");
    } catch (const cardgen::RegisterError&) {
        check(location.starts_with("file:"), "a plain path is refused as an SQLite URI");
    }
    return 0;
}
