#include "sealing/GpgPump.h"

#include "sealing/SealingError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace cardgen {

namespace {

// What one call of GPGME's data handler moves at most: it reads and writes its
// pipes PIPE_BUF bytes at a time.
constexpr std::size_t kHandlerStep = PIPE_BUF;
// A larger pipe lets gpg and the pump each go on longer without the other.
constexpr int kPipeBytes = 1 << 20;

// gpg reads and writes its pipes 8 KiB at a time, and each step would wake the
// pump. While half a large pipe of input waits for gpg and half of one is free
// for its output, gpg has work for longer than this, so the pump lets it be.
constexpr auto kPace = std::chrono::microseconds(500);

// The pump's own steps on a pipe must not block: the other pipe may be the one
// gpg waits on. True when the pipe is large.
bool takeOver(int fd) {
    if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) {
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
    return ::fcntl(fd, F_SETPIPE_SZ, kPipeBytes) >= kPipeBytes; // else only slower
}

// Bytes waiting in the pipe; -1 when unknown.
int waiting(int fd) {
    int bytes = 0;
    return ::ioctl(fd, FIONREAD, &bytes) == 0 ? bytes : -1;
}

} // namespace

GpgPump::GpgPump(gpgme_ctx_t ctx, Ends& ends) : ctx_(ctx), ends_(ends) {
    inputCalls_.read = [](void* self, void* buffer, std::size_t size) {
        return static_cast<GpgPump*>(self)->readInput(static_cast<char*>(buffer), size);
    };
    outputCalls_.write = [](void* self, const void* buffer, std::size_t size) {
        return static_cast<GpgPump*>(self)->writeOutput(static_cast<const char*>(buffer), size);
    };
    if (gpgme_data_new_from_cbs(&input_, &inputCalls_, this) != 0 ||
        gpgme_data_new_from_cbs(&output_, &outputCalls_, this) != 0) {
        gpgme_data_release(input_);
        throw SealingError("GnuPG cannot be used: out of memory");
    }
    // GPGME wipes what it held of the input (older versions do not know the flag).
    gpgme_data_set_flag(input_, "sensitive", "1");
}

GpgPump::~GpgPump() {
    // A pipe GPGME never gave back (a cancel that failed) is given back when the
    // context goes, after the pump: its watch must outlive the pump.
    for (auto& watch : watches_) {
        if (!watch->removed) {
            [[maybe_unused]] Watch* kept = watch.release();
        }
    }
    gpgme_data_release(input_);
    gpgme_data_release(output_);
}

ssize_t GpgPump::readInput(char* buffer, std::size_t size) {
    if (ends_.cancelled()) {
        errno = ECANCELED;
        return -1;
    }
    const std::span<const char> ready = ends_.inputReady(true);
    if (ready.empty()) {
        if (ends_.cancelled()) {
            errno = ECANCELED;
            return -1;
        }
        return 0;
    }
    const std::size_t count = std::min(size, ready.size());
    std::memcpy(buffer, ready.data(), count);
    ends_.inputSent(count);
    inputTaken_ = true;
    return static_cast<ssize_t>(count);
}

ssize_t GpgPump::writeOutput(const char* buffer, std::size_t size) {
    if (ends_.cancelled()) {
        errno = ECANCELED;
        return -1;
    }
    const std::span<char> room = ends_.outputRoom(size, true);
    if (room.size() < size) {
        errno = ECANCELED;
        return -1;
    }
    std::memcpy(room.data(), buffer, size);
    ends_.outputReceived(size);
    outputGiven_ = true;
    return static_cast<ssize_t>(size);
}

gpgme_error_t GpgPump::run(const std::function<gpgme_error_t()>& start) {
    gpgme_io_cbs calls{};
    calls.add = [](void* self, int fd, int dir, gpgme_io_cb_t handler, void* handlerData, void** tag) {
        auto& watches = static_cast<GpgPump*>(self)->watches_;
        watches.push_back(std::make_unique<Watch>(Watch{fd, dir == 0, handler, handlerData}));
        *tag = watches.back().get();
        return gpgme_error_t{0};
    };
    calls.add_priv = this;
    calls.remove = [](void* tag) { static_cast<Watch*>(tag)->removed = true; };
    calls.event = [](void* self, gpgme_event_io_t type, void* data) {
        if (type == GPGME_EVENT_DONE) {
            auto* pump = static_cast<GpgPump*>(self);
            const auto* done = static_cast<gpgme_io_event_done_data_t>(data);
            pump->done_ = true;
            pump->outcome_ = done->err != 0 ? done->err : done->op_err;
        }
    };
    calls.event_priv = this;
    gpgme_set_io_cbs(ctx_, &calls);
    if (const gpgme_error_t error = start(); error != 0) {
        return error;
    }
    std::vector<pollfd> polled;
    std::vector<Watch*> served;
    while (!done_) {
        if (ends_.cancelled()) {
            gpgme_cancel(ctx_);
            if (!done_) {
                return gpgme_error(GPG_ERR_CANCELED);
            }
            break;
        }
        polled.assign(1, pollfd{ends_.wakeFd(), POLLIN, 0});
        served.assign(1, nullptr);
        std::erase_if(watches_, [](const auto& watch) { return watch->removed; });
        for (const auto& watch : watches_) {
            if (const short events = wanted(*watch); events != 0) {
                polled.push_back({watch->fd, events, 0});
                served.push_back(watch.get());
            }
        }
        if (::poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) {
            gpgme_cancel(ctx_);
            return gpgme_error_from_syserror();
        }
        if (polled[0].revents != 0) {
            std::uint64_t wakes = 0;
            [[maybe_unused]] const ssize_t got = ::read(polled[0].fd, &wakes, sizeof wakes);
        }
        for (std::size_t at = 1; at < polled.size() && !done_; ++at) {
            if (polled[at].revents != 0 && !served[at]->removed) {
                serve(*served[at], polled[at].revents);
            }
        }
        if (!done_ && gpgIsBusy()) {
            std::this_thread::sleep_for(kPace);
        }
    }
    return outcome_;
}

bool GpgPump::gpgIsBusy() const {
    bool paced = false;
    for (const auto& watch : watches_) {
        if (watch->removed || watch->role == Role::Unknown) {
            continue;
        }
        if (!watch->large) {
            return false;
        }
        const int bytes = waiting(watch->fd);
        if (bytes < 0 || (watch->role == Role::Input ? bytes < kPipeBytes / 2 : bytes > kPipeBytes / 2)) {
            return false;
        }
        paced = true;
    }
    return paced;
}

short GpgPump::wanted(Watch& watch) {
    switch (watch.role) {
    case Role::Input:
        return !ends_.inputReady(false).empty() || ends_.inputEnded() ? POLLOUT : 0;
    case Role::Output:
        return ends_.outputRoom(1, false).empty() ? 0 : POLLIN;
    case Role::Unknown:
        break;
    }
    // GPGME's handler must find what it needs at once, or it would block the loop.
    if (watch.toGpg) {
        return !ends_.inputReady(false).empty() || ends_.inputEnded() ? POLLOUT : 0;
    }
    return ends_.outputRoom(kHandlerStep, false).empty() ? 0 : POLLIN;
}

void GpgPump::serve(Watch& watch, short events) {
    switch (watch.role) {
    case Role::Input:
        if ((events & POLLOUT) != 0) {
            sendInput(watch);
        } else {
            callHandler(watch); // gpg closed its input: GPGME finds out and says why
        }
        return;
    case Role::Output:
        receiveOutput(watch);
        return;
    case Role::Unknown:
        break;
    }
    inputTaken_ = false;
    outputGiven_ = false;
    callHandler(watch);
    if (watch.removed) {
        return;
    }
    // A pipe write of PIPE_BUF bytes or fewer is whole, so GPGME's handler holds
    // nothing back once it returns: what it moved and what the pump moves next
    // stay in order.
    if (watch.toGpg && inputTaken_) {
        watch.role = Role::Input;
        watch.large = takeOver(watch.fd);
    } else if (!watch.toGpg && outputGiven_) {
        watch.role = Role::Output;
        watch.large = takeOver(watch.fd);
    }
}

void GpgPump::callHandler(Watch& watch) {
    watch.handler(watch.handlerData, watch.fd);
}

void GpgPump::sendInput(Watch& watch) {
    for (;;) {
        const std::span<const char> ready = ends_.inputReady(false);
        if (ready.empty()) {
            if (ends_.inputEnded()) {
                callHandler(watch); // it reads the end and closes the pipe
            }
            return;
        }
        const ssize_t sent = ::write(watch.fd, ready.data(), ready.size());
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0) {
            if (errno != EAGAIN) {
                callHandler(watch); // it meets the same failure and deals with it
            }
            return;
        }
        ends_.inputSent(static_cast<std::size_t>(sent));
    }
}

void GpgPump::receiveOutput(Watch& watch) {
    for (;;) {
        const std::span<char> room = ends_.outputRoom(1, false);
        if (room.empty()) {
            return;
        }
        const ssize_t got = ::read(watch.fd, room.data(), room.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && errno == EAGAIN) {
            return;
        }
        if (got <= 0) {
            callHandler(watch); // it reads the end (or the failure) and closes the pipe
            return;
        }
        ends_.outputReceived(static_cast<std::size_t>(got));
        if (static_cast<std::size_t>(got) < room.size()) {
            return; // the pipe is empty for now
        }
    }
}

} // namespace cardgen
