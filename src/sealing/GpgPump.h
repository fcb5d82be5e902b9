#pragma once

#include <cstddef>
#include <functional>
#include <gpgme.h>
#include <memory>
#include <span>
#include <vector>

namespace cardgen {

// Runs one GPGME operation that reads data from one object and writes to another
// on an event loop of its own (GPGME's external event loop), and moves the bulk
// of that data itself.
//
// GPGME's own loop moves data 4 KiB a poll and formats every byte for its debug
// log; for a large list that cost more than gpg's encryption. So once the first
// call of GPGME's handler on a pipe shows that it carries the input to gpg (it
// read from our input object) or gpg's output (it wrote to our output object),
// the loop writes or reads that pipe itself, in large steps and without blocking.
// GPGME still sees the first bytes, each data pipe's end and all of gpg's status,
// so it runs gpg, follows the operation and reports its outcome as before; where
// a pipe is not recognised, GPGME's handler serves it all the way.
class GpgPump {
public:
    // Where the bytes come from and go; called on the pump's thread only.
    class Ends {
    public:
        virtual ~Ends() = default;
        // Input ready to go to gpg; empty when none is ready, or (waiting) once
        // there will be none or the run is cancelled.
        [[nodiscard]] virtual std::span<const char> inputReady(bool wait) = 0;
        virtual void inputSent(std::size_t count) = 0;
        // True once all input was given and nothing more will come.
        [[nodiscard]] virtual bool inputEnded() = 0;
        // At least `minimum` bytes of room for gpg's output; empty when there is
        // none, or (waiting) once the run is cancelled.
        [[nodiscard]] virtual std::span<char> outputRoom(std::size_t minimum, bool wait) = 0;
        virtual void outputReceived(std::size_t count) = 0;
        [[nodiscard]] virtual bool cancelled() = 0;
        // Readable when input or room may have come, or the run was cancelled.
        [[nodiscard]] virtual int wakeFd() = 0;
    };

    GpgPump(gpgme_ctx_t ctx, Ends& ends);
    ~GpgPump();
    GpgPump(const GpgPump&) = delete;
    GpgPump& operator=(const GpgPump&) = delete;

    // The objects the operation is to read its input from and write its output to.
    [[nodiscard]] gpgme_data_t input() const noexcept { return input_; }
    [[nodiscard]] gpgme_data_t output() const noexcept { return output_; }

    // Starts the operation with `start` (a gpgme_op_..._start on the context) and
    // serves it to its end; its outcome.
    [[nodiscard]] gpgme_error_t run(const std::function<gpgme_error_t()>& start);

private:
    enum class Role { Unknown, Input, Output };
    struct Watch {
        int fd;
        bool toGpg; // GPGME writes to it
        gpgme_io_cb_t handler;
        void* handlerData;
        Role role = Role::Unknown;
        bool large = false; // a pipe the pump made large
        bool removed = false;
    };

    ssize_t readInput(char* buffer, std::size_t size);
    ssize_t writeOutput(const char* buffer, std::size_t size);
    // The events to wait for on the watch now; none when it must wait for us.
    [[nodiscard]] short wanted(Watch& watch);
    void serve(Watch& watch, short events);
    void callHandler(Watch& watch);
    void sendInput(Watch& watch);
    void receiveOutput(Watch& watch);
    // Whether gpg has enough input and room for output that the pump may rest a little.
    [[nodiscard]] bool gpgIsBusy() const;

    gpgme_ctx_t ctx_;
    Ends& ends_;
    gpgme_data_cbs inputCalls_{};
    gpgme_data_cbs outputCalls_{};
    gpgme_data_t input_ = nullptr;
    gpgme_data_t output_ = nullptr;
    std::vector<std::unique_ptr<Watch>> watches_;
    bool done_ = false;
    gpgme_error_t outcome_ = 0;
    // Set by the data callbacks while GPGME's handler runs.
    bool inputTaken_ = false;
    bool outputGiven_ = false;
};

} // namespace cardgen
