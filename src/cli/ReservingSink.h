#pragma once

#include "files/OutputSink.h"
#include "cli/RunReservation.h"

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace cardgen {

// Tells the run's reservation of every piece that went out, so that the batch is
// issued just before its lines do; the register records the bytes the user gets
// (their size and SHA-256, from the DigestingSink around this one), in whatever layout.
class ReservingSink final : public OutputSink {
public:
    using Warn = std::function<void(const std::string&)>;

    ReservingSink(std::unique_ptr<OutputSink> inner, RunReservation& reservation, Warn warn)
        : inner_(std::move(inner)), reservation_(reservation), warn_(std::move(warn)) {}

    // On a stream the list's first line comes in a write of its own (ListFileSink's
    // writeFirstLineAlone), so the numbers are kept once a line is out.
    [[nodiscard]] FileWriteResult write(std::span<const char> bytes) override {
        if (!bytes.empty() && reservation_.awaitsFirstLine()) {
            if (FileWriteResult held = issue(); !held.written()) {
                return held;
            }
        }
        const FileWriteResult wrote = inner_->write(bytes);
        if (wrote.written()) {
            reservation_.linesOut(bytes);
        }
        return wrote;
    }
    // The list is made final only while the register still holds its numbers: the
    // batch is issued before the list is synced (with a hash file) or takes its name.
    [[nodiscard]] FileWriteResult prepare() override {
        if (FileWriteResult held = issue(); !held.written()) {
            return held;
        }
        return inner_->prepare();
    }
    [[nodiscard]] FileWriteResult finish() override {
        if (FileWriteResult held = issue(); !held.written()) {
            return held;
        }
        return inner_->finish();
    }
    void abandon() noexcept override { inner_->abandon(); }

private:
    FileWriteResult issue() {
        warn_(reservation_.issue());
        if (reservation_.voidedUnderRun()) {
            return {ECANCELED, reservation_.voidedMessage()};
        }
        return {};
    }

    std::unique_ptr<OutputSink> inner_;
    RunReservation& reservation_;
    Warn warn_;
};

} // namespace cardgen
