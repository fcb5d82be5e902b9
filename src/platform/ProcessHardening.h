#pragma once

namespace cardgen {

// Keeps the credentials a process holds where they belong, for its whole life: no
// core dump (it would hold every line in memory) and no other process of the same
// user reading its memory, and no death by SIGXFSZ: a write past a file-size limit
// fails with EFBIG instead, which the writer reports and cleans up after.
void hardenProcess() noexcept;

} // namespace cardgen
