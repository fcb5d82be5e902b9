#pragma once

#include <string>

namespace cardgen {

// The file of an SQLite register, looked up by the rules a list is written by, for
// reading as for writing: in a sticky folder that everyone may write to, another
// user's link or file is refused, and so are such names beside it for its write-ahead
// log and shared-memory index (NAME-wal, NAME-shm), which are never links. A missing
// register is created, when `create`, owner-only (0600, its missing folders 0700)
// whatever the umask; otherwise it is refused. Gives the register's path with no link
// in it, for SQLite to open without following any. Throws RegisterError.
[[nodiscard]] std::string registerFilePath(const std::string& path, bool create);

// Refuses an SQLite URI (file:...): its options could weaken the register's locking.
void refuseSqliteUri(const std::string& location);

} // namespace cardgen
