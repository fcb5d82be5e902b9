#pragma once

#include "cli/RegisterChoice.h"
#include "platform/SecureBytes.h"
#include "platform/FileSystem.h"
#include "platform/PosixFileSystem.h"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>

namespace cardgen {

// What a command-line run takes from its process; tests hand in their own.
struct CliEnvironment {
    int outputFd = 1;
    // Messages and the progress line.
    int errorFd = 2;
    bool outputIsTerminal = false;
    bool errorIsTerminal = false;
    FileSystem* fileSystem = &PosixFileSystem::instance();
    std::function<std::chrono::steady_clock::time_point()> now = [] {
        return std::chrono::steady_clock::now();
    };
    // Bytes for the passwords; empty for the secure generator's own.
    ByteSource randomBytes;
    std::uint64_t physicalMemory = 0;
    // The control group's limit, when one is set.
    std::optional<std::uint64_t> cgroupMemoryLimit;
    // Set by a signal handler to the signal that asks the run to stop; may be null.
    const volatile std::sig_atomic_t* stopSignal = nullptr;
    // CARDGEN_REGISTER and the default register; empty: none named, no default.
    RegisterChoice registers;

    // This process's standard streams, file system, clock, memory and registers.
    [[nodiscard]] static CliEnvironment ofThisProcess(const volatile std::sig_atomic_t* stopSignal);
};

} // namespace cardgen
