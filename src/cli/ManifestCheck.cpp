/*
 * Verifies a manifest. ManifestCheck reads the manifest JSON under a size cap, parses it, and
 * checks the detached signature at the manifest path plus ".asc". Each listed file, resolved in
 * the manifest's folder, is compared by size and SHA-256. It is decrypted when encrypted and run
 * through the list verifier for its plain digest, card count, first and last card, and problem
 * count. Findings collect in out_ and problems_ and are written once at the end. An unreadable
 * manifest or a failed decryption ends the run through usage, and a stop signal ends it with a
 * signal-based status.
 */
#include "cli/ManifestCheck.h"

#include "cli/CommandLine.h"
#include "files/Sha256.h"
#include "sealing/DecryptedStream.h"
#include "sealing/DetachedSignature.h"
#include "sealing/Manifest.h"
#include "sealing/SealingError.h"
#include "text/Gbk.h"
#include "text/PrintableText.h"
#include "verify/ListVerifier.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace cardgen {

namespace {

// The manifest and its signature are small; a larger file is not one.
constexpr std::size_t kMaxManifestBytes = std::size_t{64} << 20;

// Reads until end of file in 64 KiB blocks. An EINTR read appends nothing and is retried by the
// loop. Any other read error breaks out with its message. Growth past kMaxManifestBytes ends the
// loop while got is still non-zero.
std::optional<std::string> readSmallFile(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char block[1 << 16];
    ssize_t got = 0;
    while ((got = ::read(fd, block, sizeof block)) != 0 && bytes.size() <= kMaxManifestBytes) {
        if (got < 0 && errno != EINTR) {
            error = std::strerror(errno);
            break;
        }
        bytes.append(block, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    ::close(fd);
    // got is zero only when the loop reached end of file. Otherwise, an empty error means the size
    // cap stopped the read.
    if (got != 0) {
        error = error.empty() ? "it is too large to be a manifest" : error;
        return std::nullopt;
    }
    return bytes;
}

// The size and SHA-256 of every byte of the file.
void digestOf(int fd, std::int64_t& size, std::string& sha256) {
    Sha256 digest;
    char block[1 << 16];
    size = 0;
    // pread reads at an explicit offset and leaves the descriptor's own offset untouched for the
    // readers that follow. A read error other than EINTR ends the digest at what was read, so size
    // and sha256 then show a mismatch.
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, block, sizeof block, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        digest.add({block, static_cast<std::size_t>(got)});
        at += got;
        size += got;
    }
    sha256 = digest.hex();
}

// Holds one check run's state. out_ collects report lines and problems_ counts findings; both are
// printed together at the end of run or by usage.
class ManifestCheck {
public:
    ManifestCheck(const std::string& path, CliEnvironment& environment) : path_(path), env_(environment) {}

    int run() {
        std::string error;
        // An unreadable or oversized manifest is bad input (2), not a found problem.
        const std::optional<std::string> json = readSmallFile(path_, error);
        if (!json) {
            return usage("cannot read " + inQuotes(path_) + ": " + error);
        }
        Manifest manifest;
        try {
            manifest = Manifest::fromJson(*json);
        } catch (const std::exception& failure) {
            return usage(inQuotes(path_) + " is not a manifest: " + printableText(failure.what()));
        }
        // Signature findings are counted but never stop the file checks.
        checkSignature(*json, manifest);
        // File names are relative to the manifest's folder. For a bare "m.json" the parent is
        // empty, so they resolve against the working directory.
        const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
        std::int64_t cards = 0;
        for (const ManifestFile& file : manifest.files) {
            // checkFile returns kDone even when it records problems; only bad input or a stop
            // signal ends the loop early.
            if (const int status = checkFile(folder / file.name, file); status != exitStatus::kDone) {
                return status;
            }
            cards += file.lines;
        }
        // For example, files of 600 and 400 lines match a count of 1000; any other total is one
        // problem.
        if (cards != manifest.count) {
            problem(path_, "its files hold " + std::to_string(cards) + " cards, not the " +
                               std::to_string(manifest.count) + " it names");
        }
        out_ += problems_ == 0 ? "no problems found\n" : std::to_string(problems_) + (problems_ == 1 ? " problem\n" : " problems\n");
        say(env_.outputFd, out_);
        return problems_ == 0 ? exitStatus::kDone : exitStatus::kFailed;
    }

private:
    void checkSignature(const std::string& json, const Manifest& manifest) {
        // The signature is optional. A missing .asc is a problem only when the manifest names a
        // signer.
        const std::string signaturePath = path_ + ".asc";
        std::string error;
        const std::optional<std::string> signature = readSmallFile(signaturePath, error);
        if (!signature) {
            if (manifest.signer) {
                problem(path_, "it names the signing key " + *manifest.signer + " but " + inQuotes(signaturePath) +
                                   " cannot be read: " + error);
            }
            return;
        }
        try {
            const SignatureCheck check = checkDetachedSignature(json, *signature);
            if (!check.good) {
                problem(signaturePath, "the signature does not verify: " + printableText(check.problem));
            } else if (manifest.signer && check.signer != *manifest.signer) {
                problem(signaturePath, "signed by " + check.signer + ", not by " + *manifest.signer);
            } else {
                out_ += printableText(path_) + ": signed by " + check.signer + ", good signature\n";
            }
        } catch (const SealingError& failure) {
            problem(signaturePath, printableText(failure.what()));
        }
    }

    int checkFile(const std::filesystem::path& path, const ManifestFile& recorded) {
        const std::string name = path.string();
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            // A file that will not open is one problem, and checking continues with the next file.
            problem(name, std::string("missing: ") + std::strerror(errno));
            return exitStatus::kDone;
        }
        // Closes the descriptor on every return path below, including after decryption.
        struct Closer {
            int fd;
            ~Closer() { ::close(fd); }
        } closer{fd};
        std::int64_t size = 0;
        std::string sha256;
        digestOf(fd, size, sha256);
        if (size != recorded.size) {
            problem(name, std::to_string(size) + " bytes, not the " + std::to_string(recorded.size) + " recorded");
        }
        if (sha256 != recorded.sha256) {
            problem(name, "its SHA-256 is " + sha256 + ", not the " + printableText(recorded.sha256) + " recorded");
            return exitStatus::kDone; // what it holds is not what was sent; its contents tell no more
        }
        std::optional<DecryptedStream> decrypted;
        // The verifier reads through the decrypting stream's descriptor when the file is
        // encrypted, and through the raw one otherwise.
        if (isEncryptedMessage(fd)) {
            decrypted.emplace(fd);
        }
        Sha256 plain;
        VerifyInput input;
        input.listFd = decrypted ? decrypted->fd() : fd;
        input.listBytes = static_cast<std::uint64_t>(size);
        input.stop = env_.stopSignal;
        // Every byte the verifier reads goes into plain, so the plain SHA-256 covers the list
        // exactly as it was read.
        input.onRead = [&](std::string_view bytes) { plain.add(bytes); };
        const VerifyReport report = verifyList(input);
        if (report.stopped) {
            // The exit status is offset by the signal number that stopped the verifier.
            return exitStatus::kStoppedBase + *env_.stopSignal;
        }
        if (decrypted) {
            // The decryption outcome is examined only after the verifier has read the stream; its
            // error makes the whole run return bad input (2).
            if (const DecryptionOutcome outcome = decrypted->finish(); !outcome.error.empty()) {
                return usage("cannot decrypt " + inQuotes(name) + " (encrypted to " + outcome.recipients +
                             "): " + printableText(outcome.error));
            }
        }
        if (plain.hex() != recorded.plainSha256) {
            problem(name, "its list's SHA-256 is not the one recorded");
        }
        if (static_cast<std::int64_t>(report.cards) != recorded.lines) {
            problem(name, std::to_string(report.cards) + " cards, not the " + std::to_string(recorded.lines) +
                              " recorded");
        }
        // The first card comes from the front range and the last from the back range. Cards of a
        // GBK list are converted to UTF-8 before they are compared with the recorded values.
        if (!report.ranges.empty() && report.rangeCount <= report.ranges.size()) {
            const bool gbk = report.encoding == CardEncoding::Gbk;
            const auto utf8 = [gbk](const std::string& card) { return gbk ? utf8FromGbk(TextValue(card)) : card; };
            const std::string first = utf8(report.ranges.front().first);
            const std::string last = utf8(report.ranges.back().last);
            if (first != recorded.firstCard || last != recorded.lastCard) {
                problem(name, "cards " + printableText(first) + " to " + printableText(last) + ", not " +
                                  printableText(recorded.firstCard) + " to " + printableText(recorded.lastCard) +
                                  " as recorded");
            }
        }
        // Only the list's problem count is reported here; the verify command is named as the way
        // to see the details.
        if (report.problemCount > 0) {
            problem(name, "the list itself has " + std::to_string(report.problemCount) +
                              " problems (cardgen-cli verify " + name + " lists them)");
        }
        out_ += printableText(name) + ": " + std::to_string(report.cards) + " cards" +
                (decrypted ? ", decrypted" : "") + "\n";
        return exitStatus::kDone;
    }

    // Every finding adds one line to out_ and one to the count that decides the exit status.
    void problem(const std::string& file, const std::string& what) {
        out_ += printableText(file) + ": " + what + "\n";
        ++problems_;
    }

    // The findings gathered so far are printed first, then the error line; the run returns 2.
    int usage(const std::string& message) {
        say(env_.outputFd, out_);
        say(env_.errorFd, "cardgen-cli: " + message + "\n");
        return exitStatus::kBadInput;
    }

    void say(int fd, std::string_view text) { (void)writeAll(*env_.fileSystem, fd, text); }

    std::string path_;
    CliEnvironment& env_;
    std::string out_;
    std::uint64_t problems_ = 0;
};

} // namespace

// A fresh ManifestCheck for each call, so out_ and problems_ start empty.
int checkManifest(const std::string& manifestPath, CliEnvironment& environment) {
    return ManifestCheck(manifestPath, environment).run();
}

} // namespace cardgen
