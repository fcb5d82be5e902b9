#pragma once

#include "engine/BatchDescription.h"
#include "engine/CardNumberRanges.h"
#include "engine/IssuedBatch.h"
#include "platform/SecureBytes.h"
#include "usecases/UiPort.h"

#include <optional>

namespace cardgen {

// Runs batches: count lines of card number, two spaces, password, CR LF, appended
// to the output box one by one with an event pump before each. Passwords come from
// the class's table through a drawer over the byte source, fresh for every batch.
// It keeps what it made, so that an export records the batch the box holds rather
// than the controls as they read later.
class BatchGenerator {
public:
    explicit BatchGenerator(ByteSource randomBytes);

    // Does nothing when called while a batch is already running (from inside
    // pumpEvents): a nested run would mix two lists into one.
    void runBatch(UiPort& port);
    [[nodiscard]] bool isRunning() const noexcept;

    // The batch whose lines the output box holds: the last run's, or as far as the
    // run under way has come. Nothing made yet: a count of 0.
    [[nodiscard]] IssuedBatch batchInOutputBox() const;

private:
    ByteSource randomBytes_;
    bool running_ = false;
    BatchDescription made_;
    std::optional<CardNumberRanges> madeRanges_;
    std::int64_t madeLines_ = 0;
};

} // namespace cardgen
