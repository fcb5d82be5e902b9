#pragma once

namespace cardgen {

// What a command does with a register, which decides what opening it may do.
enum class RegisterUse {
    Record, // reserve or record batches: created on first use, brought up to date
    Read,   // list, show, check a list against it: only read, as it is
    Change, // void a batch: written, but never created or brought up to date
};

} // namespace cardgen
