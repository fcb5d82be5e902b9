#pragma once

#include "files/OutputSink.h"
#include "cli/RunReservation.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace cardgen {

// Passes every piece that went out to the run's reservation, so that the register
// records the bytes the user gets (their size and SHA-256), in whatever layout.
class ReservingSink final : public OutputSink {
public:
    using Warn = std::function<void(const std::string&)>;

    ReservingSink(std::unique_ptr<OutputSink> inner, RunReservation& reservation, Warn warn)
        : inner_(std::move(inner)), reservation_(reservation), warn_(std::move(warn)) {}

    [[nodiscard]] FileWriteResult write(std::span<const char> bytes) override {
        // A stream's first line goes alone: a reader that leaves part way through the
        // block after it has had lines, so the numbers must stay held.
        if (reservation_.awaitsFirstLine()) {
            const std::size_t firstLine =
                static_cast<std::size_t>(std::find(bytes.begin(), bytes.end(), '\n') - bytes.begin()) + 1;
            if (firstLine < bytes.size()) {
                if (const FileWriteResult wrote = pass(bytes.first(firstLine)); !wrote.written()) {
                    return wrote;
                }
                bytes = bytes.subspan(firstLine);
            }
        }
        return pass(bytes);
    }
    [[nodiscard]] FileWriteResult finish() override { return inner_->finish(); }
    void abandon() noexcept override { inner_->abandon(); }

private:
    FileWriteResult pass(std::span<const char> bytes) {
        const FileWriteResult wrote = inner_->write(bytes);
        if (wrote.written()) {
            warn_(reservation_.linesOut(bytes));
        }
        return wrote;
    }

    std::unique_ptr<OutputSink> inner_;
    RunReservation& reservation_;
    Warn warn_;
};

} // namespace cardgen
