/*
 * Runs the verify subcommand: arguments go through a shared option table into VerifyOptions, and
 * then the help is printed, a manifest is handed to checkManifest, or Verify::run checks one list.
 * Verify::run opens the list, waiting on a FIFO until a writer or a stop signal comes, wraps an
 * encrypted one in a DecryptedStream, reads the key and hash file, and opens the register.
 * verifyList then streams the list once under a memory limit and a progress callback. Afterwards
 * the rest of the input is drained so decryption can finish and the SHA-256 covers the whole file,
 * signature and register findings go to the head of the problem list, and describe's text is
 * printed.
 */
#include "cli/VerifyCommand.h"

#include "cli/CliOptions.h"
#include "cli/CommandLine.h"
#include "cli/OptionTable.h"
#include "cli/RegisterOption.h"
#include "text/PrintableText.h"
#include "cli/ProgressMeter.h"
#include "cli/BatchText.h"
#include "cli/ManifestCheck.h"
#include "cli/RegisterMatch.h"
#include "files/KeyFile.h"
#include "register/RegisterError.h"
#include "files/Sha256.h"
#include "verify/ListVerifier.h"
#include "platform/SecureBytes.h"
#include "sealing/DecryptedStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace cardgen {

namespace {

// The option lines go at {options}.
constexpr std::string_view kHelp =
    R"(Usage: cardgen-cli verify LIST [--hashes FILE --key KEYFILE] [--register REG]
       cardgen-cli verify --manifest FILE
Checks a list before it is sent: txt, csv or jsonl, told apart by its content,
decrypted as it is read when it is encrypted (gpg-agent and your secret key).
Every line must be a card number and a password; every password of the same
class and length; no card number twice. Reports the number of cards, the
card-number ranges, the password class and length and how many passwords are
repeats of earlier ones (a figure, not a fault).

{options}
The list streams through in fixed memory, apart from two checks for repeats:
card numbers are kept as runs of consecutive numbers (next to nothing for a
list in order; about 80 bytes a card for a shuffled one, more for long ones),
and passwords take about 8 bytes each. Each check takes at most a quarter of
the memory this process may use (the machine's or its control group's limit);
past it, the check stops and says so. The lines are checked on every core.

Problems are listed as FILE:LINE: what is wrong, the first 20 of them, then
their number. A list or hash file may be a pipe: a FIFO is waited on until a
program writes to it, and an endless stream (/dev/zero) is read until a signal
stops the check (Ctrl-C gives 130, kill 143, at once). Exit status: 0 no
problems, 1 problems found, 2 bad usage, a file that cannot be read or no random
source (the check for repeats needs one); 128+N stopped by signal N.
)";

// Raw arguments as given; list comes from the one positional argument, and manifest excludes every
// other field, as parse enforces.
struct VerifyOptions {
    std::optional<std::string> list;
    std::optional<std::string> hashes;
    std::optional<std::string> key;
    std::optional<std::string> registerLocation;
    std::optional<std::string> manifest;
    bool help = false;
};

const OptionTable<VerifyOptions>& verifyOptions() {
    using Row = OptionRow<VerifyOptions>;
    // Built once on first use and shared by parse and verifyHelp, so the help's option lines and
    // the accepted options come from the same rows.
    static const OptionTable<VerifyOptions> table(
        {
            Row{"--hashes", "", "FILE",
                "also check the hash file made with the list: every card has\n"
                "exactly one hash line, in the list's order, and every hash\n"
                "matches the card's password under the key",
                keepText(&VerifyOptions::hashes)},
            Row{"--key", "", "KEYFILE", "the key the hash file was made with", keepText(&VerifyOptions::key)},
            Row{"--register", "", "REG",
                "also check that the list is a batch of this register (a\n"
                "file path or a postgresql:// URI) as it was written: a batch\n"
                "that is not void has the list's SHA-256 and card numbers",
                keepRegister(&VerifyOptions::registerLocation)},
            Row{"--manifest", "", "FILE",
                "check every file the manifest names instead of one list:\n"
                "there, its size and SHA-256, its cards (decrypted when it is\n"
                "encrypted), and FILE.asc, the manifest's signature, if any",
                keepText(&VerifyOptions::manifest)},
            Row{"--help", "-h", "", "show this help", switchOn(&VerifyOptions::help)},
        },
        OptionWording<VerifyOptions>{
            "a file name",
            [](std::string_view name, std::string_view) {
                // Only the unknown option's name is quoted; its argument is not used.
                return "unknown option " + inQuotes(name) + " for verify (see verify --help)";
            },
            [](VerifyOptions& options, std::string_view argument) {
                // A second positional argument is refused, so "verify a.txt b.txt" names b.txt in
                // the message; an empty return accepts the argument.
                if (options.list) {
                    return "verify takes one list, not also " + inQuotes(argument);
                }
                options.list = std::string(argument);
                return std::string();
            },
        });
    return table;
}

// The first problem with the arguments, or empty.
std::string parse(std::span<const std::string_view> args, VerifyOptions& options) {
    // The table's own problems, such as an unknown option or a missing value, come before the
    // rules between options.
    if (std::string problem = verifyOptions().parse(args, options); !problem.empty()) {
        return problem;
    }
    // Help wins over the other rules: "verify --help --key k" parses clean and prints the help.
    if (options.help) {
        return {};
    }
    if (options.manifest) {
        // With --manifest, any list, --hashes, --key or --register is refused, since the manifest
        // names the files itself.
        return options.list || options.hashes || options.key || options.registerLocation
                   ? "verify --manifest checks the files the manifest names, and takes no list or other option"
                   : "";
    }
    if (!options.list) {
        return "verify needs a list to check (see verify --help)";
    }
    // --hashes and --key come as a pair: either one alone is refused, each with its own message.
    if (options.hashes.has_value() != options.key.has_value()) {
        return options.hashes ? "--hashes needs --key, the key the hash file was made with"
                              : "--key is only used with --hashes";
    }
    return {};
}

// A file to read, or the message why it cannot be. A FIFO is waited on until it has
// a writer, or until a stop signal comes.
class InputFile {
public:
    InputFile(const std::string& path, const volatile std::sig_atomic_t* stop) {
        // open blocks on a FIFO with no writer; a signal breaks it with EINTR, and the open is
        // retried unless the stop flag is set. With a null stop pointer it is retried on every
        // EINTR.
        do {
            fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd_ < 0 && errno == EINTR && (stop == nullptr || *stop == 0));
        // Only an EINTR that ended the loop sets this, which with a non-null stop means the flag
        // was raised.
        stopped_ = fd_ < 0 && errno == EINTR;
        struct stat info {};
        if (fd_ < 0) {
            error_ = "cannot read " + inQuotes(path) + ": " + std::strerror(errno);
        } else if (::fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
            error_ = inQuotes(path) + " is a folder, not a file";
        } else if (S_ISREG(info.st_mode)) {
            size_ = static_cast<std::uint64_t>(info.st_size);
        }
    }
    ~InputFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    [[nodiscard]] int fd() const noexcept { return fd_; }
    [[nodiscard]] std::uint64_t size() const noexcept { return size_; }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }
    // A stop signal came while waiting for a FIFO's writer.
    [[nodiscard]] bool stopped() const noexcept { return stopped_; }

private:
    int fd_ = -1;
    bool stopped_ = false;
    std::uint64_t size_ = 0;
    std::string error_;
};

// The Ascii case and any value outside the named ones both reach the final return and give ASCII.
std::string_view encodingName(CardEncoding encoding) noexcept {
    switch (encoding) {
    case CardEncoding::Gbk:
        return "GBK";
    case CardEncoding::Utf8:
        return "UTF-8";
    case CardEncoding::Ascii:
        break;
    }
    return "ASCII";
}

// Renders the report: a header with format, line ending and encoding, the card count with the kept
// ranges, the password class and repeat count, the hash result, registerLine as given, then each
// kept problem as FILE:LINE: message, and the totals. run passes its seal and register lines in
// registerLine.
std::string describe(const VerifyReport& report, const VerifyOptions& options, const std::string& registerLine = "") {
    std::string text = printableText(*options.list) + ": " + std::string(nameOf(report.format)) + ", " +
                       (report.lineEnd == LineEndKind::CrLf ? "CR LF" : "LF") + ", " +
                       std::string(encodingName(report.encoding)) + "\n";
    text += std::to_string(report.cards) + (report.cards == 1 ? " card" : " cards");
    if (report.rangeCount > 0) {
        text += " in " + std::to_string(report.rangeCount) + (report.rangeCount == 1 ? " range" : " ranges");
        // A non-zero cardsCheckedUpTo is the line where the card-number check gave up for lack of
        // memory, so the ranges cover only the lines before it.
        if (report.cardsCheckedUpTo != 0) {
            text += " up to line " + std::to_string(report.cardsCheckedUpTo);
        }
        // rangeCount counts every range while ranges keeps only some: with 50 ranges and 20 kept,
        // the line reads "(the first 20 shown)".
        text += report.rangeCount > report.ranges.size()
                    ? " (the first " + std::to_string(report.ranges.size()) + " shown):\n"
                    : ":\n";
        for (const auto& range : report.ranges) {
            // A range of one card prints just its number, as "  1001 (1)"; a longer one prints "
            // 1001 to 1050 (50)".
            text += "  " + printableText(range.first) +
                    (range.count > 1 ? " to " + printableText(range.last) : std::string()) + " (" +
                    std::to_string(range.count) + ")\n";
        }
    } else {
        text += "\n";
    }
    if (report.passwordMode) {
        text += "passwords: " + std::string(modeName(*report.passwordMode)) + ", " +
                std::to_string(report.passwordLength) + " characters; ";
        // An empty repeatedPasswords means the repeat check stopped at its memory share, so no
        // figure is given.
        text += report.repeatedPasswords ? std::to_string(*report.repeatedPasswords) +
                                               " repeated (the same as an earlier line's)\n"
                                         : "repeats not counted (not enough memory)\n";
    }
    if (report.hashesChecked) {
        text += "hashes: " + std::to_string(report.hashesMatched) + " of " + std::to_string(report.cards) +
                " cards match (" + std::to_string(report.hashLines) + " hash lines)\n";
    }
    text += registerLine;
    for (const Problem& problem : report.problems) {
        // Messages quote card numbers out of the files, which may hold any byte.
        text += printableText(problem.file == ProblemFile::List ? *options.list : *options.hashes);
        if (problem.line > 0) {
            text += ':';
            text += std::to_string(problem.line);
        }
        text += ": ";
        text += printableText(problem.message);
        text += '\n';
    }
    if (report.problemCount == 0) {
        text += "no problems found\n";
    } else {
        text += std::to_string(report.problemCount) + (report.problemCount == 1 ? " problem" : " problems");
        // As with ranges, problemCount counts every problem while problems keeps only the first
        // ones.
        text += report.problemCount > report.problems.size()
                    ? " (the first " + std::to_string(report.problems.size()) + " shown)\n"
                    : "\n";
    }
    return text;
}


// Feeds the rest of fd to the digest.
void readRest(int fd, Sha256& digest) {
    // Reads 64 KiB blocks. A read interrupted by a signal is retried, while end of file and a read
    // error both end the loop, leaving the digest over what was read.
    std::vector<char> block(std::size_t{1} << 16);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return;
        }
        digest.add({block.data(), static_cast<std::size_t>(got)});
    }
}

// Holds the parsed options and the environment by reference; run is its single entry and returns
// the exit status.
class Verify {
public:
    Verify(const VerifyOptions& options, CliEnvironment& environment)
        : options_(options), env_(environment) {}

    int run() {
        // The check for repeats keys its table with random bytes, lest a list be made to slow it down.
        try {
            // Checked before any file is opened, so a missing random source gives status 2 at once
            // instead of after waiting on a FIFO.
            requireSystemGenerator();
        } catch (const std::runtime_error& error) {
            return usage(error.what());
        }
        // The stop flag lets a Ctrl-C during a FIFO wait end the command with 128 plus the signal
        // number.
        const InputFile list(*options_.list, env_.stopSignal);
        if (list.stopped()) {
            return exitStatus::kStoppedBase + *env_.stopSignal;
        }
        if (!list.error().empty()) {
            return usage(list.error());
        }
        // An encrypted list is decrypted as it is read; its plaintext stays in memory.
        std::optional<DecryptedStream> decrypted;
        // Only the descriptor verifyList reads is swapped; listBytes below stays the size of the
        // file on disk, and the progress estimate is based on it.
        if (isEncryptedMessage(list.fd())) {
            decrypted.emplace(list.fd());
        }
        const int listFd = decrypted ? decrypted->fd() : list.fd();
        VerifyInput input;
        input.listFd = listFd;
        input.listBytes = list.size();
        input.stop = env_.stopSignal;
        // Half of what this process may use: the machine's memory or its control group's limit.
        std::uint64_t usable = env_.physicalMemory;
        if (env_.cgroupMemoryLimit && (usable == 0 || *env_.cgroupMemoryLimit < usable)) {
            usable = *env_.cgroupMemoryLimit;
        }
        // When neither figure is known, memoryLimit keeps its default.
        if (usable != 0) {
            input.memoryLimit = usable / 2;
        }
        std::optional<InputFile> hashes;
        KeyFileRead key;
        if (options_.hashes) {
            // The key is read before the hash file is opened, so a bad key file is reported before
            // any wait on a hash FIFO.
            key = readKeyFile(*options_.key);
            if (!key.key) {
                return usage(printableText(key.error));
            }
            if (!key.warning.empty()) {
                say(env_.errorFd, "cardgen-cli: warning: " + printableText(key.warning) + "\n");
            }
            hashes.emplace(*options_.hashes, env_.stopSignal);
            if (hashes->stopped()) {
                return exitStatus::kStoppedBase + *env_.stopSignal;
            }
            if (!hashes->error().empty()) {
                return usage(hashes->error());
            }
            input.hashFd = hashes->fd();
            // key lives in this frame until run returns, so the pointer outlives verifyList's use
            // of it.
            input.key = &*key.key;
        }
        // Opened first, so that a wrong register is told before a long read.
        std::unique_ptr<BatchRegister> reg;
        Sha256 digest;
        if (options_.registerLocation) {
            try {
                reg = openRegister(*options_.registerLocation, RegisterUse::Read);
            } catch (const RegisterError& error) {
                return usage(printableText(error.what()));
            }
            // verifyList hands read bytes to the digest; readRest later continues on listFd, the
            // decrypted stream when the list is encrypted, so the SHA-256 spans the whole list.
            input.onRead = [&](std::string_view bytes) { digest.add(bytes); };
            input.everyBlock = true;
        }
        // Lines of a list are alike: the first block tells how many the file holds.
        std::optional<ProgressMeter> progress;
        const ProgressMeter::Clock::time_point start = env_.now();
        // The meter needs a terminal to draw on and a known file size to estimate the total.
        const bool showProgress = env_.errorIsTerminal && list.size() > 0;
        if (showProgress) {
            // The first call fixes the estimated line total as file size times lines over bytes
            // seen: a 1,000,000-byte file whose first 65,536 bytes held 2,048 lines gives 31,250
            // lines.
            input.progress = [&](std::uint64_t lines, std::uint64_t bytes) {
                if (!progress) {
                    progress.emplace(static_cast<std::int64_t>(static_cast<double>(list.size()) *
                                                               static_cast<double>(lines) /
                                                               static_cast<double>(bytes)),
                                     start);
                }
                // update returns text only when the meter line is to be redrawn.
                if (const auto text = progress->update(static_cast<std::int64_t>(lines), env_.now())) {
                    say(env_.errorFd, *text);
                }
            };
        }
        VerifyReport report = verifyList(input);
        if (progress) {
            // The meter's line is cleared before the report is written below it.
            say(env_.errorFd, progress->clear());
        }
        // A stop ends the command before decryption is finished or the register is read.
        if (report.stopped) {
            return exitStatus::kStoppedBase + *env_.stopSignal;
        }
        std::string sealLine;
        if (decrypted) {
            // The whole message is read, so that its integrity and signature are checked.
            readRest(listFd, digest);
            // finish runs only once the stream is drained; an error from it makes the run a usage
            // failure, status 2, even when every line checked clean.
            const DecryptionOutcome outcome = decrypted->finish();
            if (!outcome.error.empty()) {
                return usage("cannot decrypt " + inQuotes(*options_.list) + " (encrypted to " +
                             (outcome.recipients.empty() ? std::string("no key named") : outcome.recipients) +
                             "): " + printableText(outcome.error));
            }
            sealLine = "encrypted to " + outcome.recipients;
            if (!outcome.signer.empty()) {
                sealLine += outcome.signatureGood ? "; signed by " + outcome.signer + ", good signature"
                                                  : "; signed by " + outcome.signer + ", BAD signature: " +
                                                        printableText(outcome.signatureProblem);
                if (!outcome.signatureGood) {
                    // The bad signature goes first, the list is cut back to ProblemLog::kKept
                    // entries, and problemCount grows by one, so the count stays right even when a
                    // later problem drops out of view.
                    report.problems.insert(report.problems.begin(),
                                           Problem{ProblemFile::List, 0, "the signature does not verify"});
                    report.problems.resize(std::min(report.problems.size(), ProblemLog::kKept));
                    ++report.problemCount;
                }
            }
            sealLine += "\n";
        }
        // Told only after the pass, since the kind of file is known from its content; status 2.
        if (report.isHashFile) {
            return usage(inQuotes(*options_.list) +
                         " is a hash file, not a list: give the list first and the hash file with --hashes");
        }
        std::string registerLine;
        // The register match needs every card number; when their check gave up, the register is
        // not consulted and this counts as a problem, giving status 1.
        if (reg && report.cardsCheckedUpTo != 0) {
            report.problems.insert(report.problems.begin(),
                                   Problem{ProblemFile::List, 0,
                                           "not checked against the register: its card numbers did not fit in "
                                           "memory"});
            report.problems.resize(std::min(report.problems.size(), ProblemLog::kKept));
            ++report.problemCount;
        } else if (reg) {
            // The digest is of the whole file, also past where the checks gave up.
            readRest(listFd, digest);
            try {
                // A set match.batch means a batch matched and message describes it; otherwise
                // message says why none did and becomes a file-wide problem.
                const RegisterMatch match = matchInRegister(*reg, digest.hex(), report);
                if (match.batch) {
                    registerLine = "register: " + printableText(match.message) + "\n";
                } else {
                    report.problems.insert(report.problems.begin(), Problem{ProblemFile::List, 0, match.message});
                    report.problems.resize(std::min(report.problems.size(), ProblemLog::kKept));
                    ++report.problemCount;
                }
            } catch (const RegisterError& error) {
                // A register that fails while being read still gets the report printed, without
                // the seal line, before the usage error and status 2.
                say(env_.outputFd, describe(report, options_));
                return usage(printableText(error.what()));
            }
        }
        say(env_.outputFd, describe(report, options_, sealLine + registerLine));
        // report.clean() chooses between status 0 and 1.
        return report.clean() ? exitStatus::kDone : exitStatus::kFailed;
    }

private:
    // Every usage failure goes to standard error with the program prefix and gives status 2.
    int usage(const std::string& message) {
        say(env_.errorFd, "cardgen-cli: " + message + "\n");
        return exitStatus::kBadInput;
    }

    // A failed write does not change the exit status.
    void say(int fd, std::string_view text) { (void)writeAll(*env_.fileSystem, fd, text); }

    const VerifyOptions& options_;
    CliEnvironment& env_;
};

} // namespace

// Parse problems give status 2. The help goes to standard output, with status 1 if that write
// fails; --manifest goes to checkManifest, and everything else to a Verify run.
int runVerify(std::span<const std::string_view> args, CliEnvironment& environment) {
    VerifyOptions options;
    if (const std::string error = parse(args, options); !error.empty()) {
        (void)writeAll(*environment.fileSystem, environment.errorFd, "cardgen-cli: " + error + "\n");
        return exitStatus::kBadInput;
    }
    if (options.help) {
        return writeAll(*environment.fileSystem, environment.outputFd, verifyHelp()).written() ? exitStatus::kDone
                                                                                        : exitStatus::kFailed;
    }
    if (options.manifest) {
        return checkManifest(*options.manifest, environment);
    }
    return Verify(options, environment).run();
}

std::string_view verifyHelp() noexcept {
    // Built on the first call and kept, so the returned view stays valid.
    static const std::string help = verifyOptions().helpWithOptions(kHelp);
    return help;
}

} // namespace cardgen
