#include "cli/CliMain.h"
#include "register/RegisterStop.h"

#include "cli/CommandLine.h"
#include "platform/ProcessHardening.h"

#include <csignal>
#include <cstdlib>
#include <string_view>
#include <sys/time.h>
#include <vector>

namespace cardgen {

namespace {

volatile std::sig_atomic_t stopSignal = 0;
// SIGALRM was ignored when the process started: it then only wakes a stopped run.
volatile std::sig_atomic_t alarmOnlyWakes = 0;

// Every signal whose default would end the process with the list half written: it
// is caught so that the run can remove what it started, then raised again.
constexpr int kStopSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU};

// How often a stopped run is woken again, in case the signal came just before a
// write or an open blocked, so that no stop waits longer than this.
constexpr suseconds_t kWakeMicroseconds = 20'000;

extern "C" void onStopSignal(int signal) {
    if (stopSignal != 0 || (signal == SIGALRM && alarmOnlyWakes != 0)) {
        return; // the first signal is the one the run ends with; later ones only wake it
    }
    stopSignal = signal;
    const itimerval wake{{0, kWakeMicroseconds}, {0, kWakeMicroseconds}};
    ::setitimer(ITIMER_REAL, &wake, nullptr);
}

// A signal ignored from the start (nohup, background jobs) stays ignored.
void catchStopSignals() {
    for (const int signal : kStopSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
            alarmOnlyWakes = signal == SIGALRM ? 1 : alarmOnlyWakes;
            continue;
        }
        struct sigaction action {};
        action.sa_handler = onStopSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: a blocked write or open returns so the run can stop
        ::sigaction(signal, &action, nullptr);
    }
    // The wake-up timer's signal must reach the handler even when SIGALRM was ignored.
    struct sigaction wake {};
    wake.sa_handler = onStopSignal;
    sigemptyset(&wake.sa_mask);
    ::sigaction(SIGALRM, &wake, nullptr);
}

// Ends the process as the signal would have ended it, so that the caller sees it.
[[noreturn]] void endBy(int signal) {
    const itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    std::_Exit(exitStatus::kStoppedBase + signal);
}

} // namespace

int cliMain(int argc, char** argv) {
    hardenProcess();
    // A reader that goes away shows up as EPIPE from write; the run then ends by SIGPIPE itself.
    std::signal(SIGPIPE, SIG_IGN);
    catchStopSignals();

    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
    CliEnvironment environment = CliEnvironment::ofThisProcess(&stopSignal);
    stopRegisterWaitsWhen(&stopSignal);
    const int status = runCommandLine(args, environment);
    if (status == exitStatus::kStoppedBase + SIGPIPE) {
        endBy(SIGPIPE);
    }
    // A signal that came too late to stop the run changes nothing.
    if (const int signal = stopSignal; signal != 0 && status == exitStatus::kStoppedBase + signal) {
        endBy(signal);
    }
    return status;
}

} // namespace cardgen
