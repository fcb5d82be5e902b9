#pragma once

#include "platform/SecureBytes.h"
#include "usecases/UiPort.h"

namespace cardgen {

// Runs batches: count lines of card number, two spaces, password, CR LF, appended
// to the output box one by one with an event pump before each. Passwords come from
// the class's table through a drawer over the byte source, fresh for every batch.
class BatchGenerator {
public:
    explicit BatchGenerator(ByteSource randomBytes);

    // Does nothing when called while a batch is already running (from inside
    // pumpEvents): a nested run would mix two lists into one.
    void runBatch(UiPort& port);
    [[nodiscard]] bool isRunning() const noexcept;

private:
    ByteSource randomBytes_;
    bool running_ = false;
};

} // namespace cardgen
