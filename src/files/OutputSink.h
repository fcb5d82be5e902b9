#pragma once

#include "platform/FileWriteResult.h"

#include <span>

namespace cardgen {

// Where the lines of a run go. Each call says whether its step succeeded.
class OutputSink {
public:
    virtual ~OutputSink() = default;

    [[nodiscard]] virtual FileWriteResult write(std::span<const char> bytes) = 0;
    // Makes everything written durable, so that finish() has only to make it final;
    // a stream has nothing to do.
    [[nodiscard]] virtual FileWriteResult prepare() = 0;
    // Makes everything written final.
    [[nodiscard]] virtual FileWriteResult finish() = 0;
    // Gives the run up, taking back what can still be taken back.
    virtual void abandon() noexcept = 0;
};

} // namespace cardgen
