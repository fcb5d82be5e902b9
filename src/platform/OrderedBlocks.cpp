#include "platform/OrderedBlocks.h"

#include <csignal>
#include <pthread.h>

namespace cardgen {

std::thread quietThread(std::function<void()> run) {
    // The new thread inherits the mask in force when it is made.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    std::thread thread;
    try {
        thread = std::thread(std::move(run));
    } catch (...) {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return thread;
}

} // namespace cardgen
