/*
 * Wraps another sink and passes every call on to it, feeding the shared list digest with the bytes
 * of each write that reports them written.
 */
#pragma once

#include "files/ListDigest.h"
#include "files/OutputSink.h"

#include <memory>
#include <utility>

namespace cardgen {

// Passes the list on and adds every piece that went out to its digest.
class DigestingSink final : public OutputSink {
public:
    DigestingSink(std::unique_ptr<OutputSink> inner, std::shared_ptr<ListDigest> digest)
        : inner_(std::move(inner)), digest_(std::move(digest)) {}

    [[nodiscard]] FileWriteResult write(std::span<const char> bytes) override {
        FileWriteResult wrote = inner_->write(bytes);
        // A failed write is left out, so the digest covers only the bytes that went out.
        if (wrote.written()) {
            digest_->add(bytes);
        }
        return wrote;
    }
    [[nodiscard]] FileWriteResult prepare() override { return inner_->prepare(); }
    [[nodiscard]] FileWriteResult finish() override { return inner_->finish(); }
    void abandon() noexcept override { inner_->abandon(); }

private:
    std::unique_ptr<OutputSink> inner_;
    std::shared_ptr<ListDigest> digest_;
};

} // namespace cardgen
