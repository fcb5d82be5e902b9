/*
 * Runs the generate command: options are parsed, then a Run refuses bad requests, reserves card
 * numbers in the register and opens the output. The output is a chain of sinks. Innermost is the
 * descriptor, atomic file or parted delivery, then encryption, then the register's reserving sink,
 * then digesting. The list layout or the PDF writer sits on top. stream pulls records into the top
 * of that chain until they are done and checks for a stop signal after every write. The
 * reservation is then completed, or withdrawn through giveUp, depending on how the run ended.
 */
#include "cli/GenerateCommand.h"

#include "files/AtomicFileSink.h"
#include "cli/CheckCharacterRefusal.h"
#include "cli/CliOptions.h"
#include "cli/CommandLine.h"
#include "files/DescriptorSink.h"
#include "files/DigestingSink.h"
#include "files/ListFileSink.h"
#include "files/WriteTarget.h"
#include "files/ListBlocks.h"
#include "files/ListRecordWriter.h"
#include "text/PrintableText.h"
#include "cli/ProgressMeter.h"
#include "cli/ReservingSink.h"
#include "cli/RunReservation.h"
#include "cli/UniqueLimits.h"
#include "cli/UniquePasswordSet.h"
#include "engine/RecordStream.h"
#include "engine/PasswordClass.h"
#include "engine/PasswordDrawer.h"
#include "engine/PasswordStrength.h"
#include "files/KeyFile.h"
#include "platform/AvailableCores.h"
#include "register/RegisterError.h"
#include "cli/DeliveryManifest.h"
#include "sealing/DetachedSignature.h"
#include "sealing/PartedSink.h"
#include "sealing/SealedSink.h"
#include "sealing/SealingError.h"
#include "sealing/SealingKeys.h"
#include "sheets/PdfSheetWriter.h"
#include "sheets/SheetCheck.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace cardgen {

namespace {

constexpr std::string_view kProgram = "cardgen-cli";
constexpr std::string_view kVersion = "cardgen-cli 1.0\n";

// Also the manual page and the bash completion: keep the layout packaging/help-to-man.sh reads.
// The option lines go at {options}.
constexpr std::string_view kHelp =
    R"(Usage: cardgen-cli [options]
       cardgen-cli keygen FILE
       cardgen-cli verify LIST [--hashes FILE --key KEYFILE] [--register REG]
       cardgen-cli batches [show ID | void ID --reason TEXT] [--json] [--register REG]
Makes a batch of prepaid-card credentials, one line each: card number, two spaces,
password, CR LF. The card number is the face-value code, the batch code and the
running number; the codes are read as UTF-8 and written as GBK bytes.

{options}
Commands:
  keygen FILE       write a new key for --hashes (see keygen --help)
  verify LIST       check a list before it is sent, and its hash file (see
                    verify --help)
  batches           list the register of issued batches (--json for scripts);
                    without a named register, the window's own
  batches show ID   show one batch and its card-number ranges
  batches void ID   mark a batch void (--reason TEXT required); its numbers may
                    be issued again, the record stays

Options take their value as "--count 100" or "--count=100". Passwords come from
the system's secure random generator. On a terminal, a long run shows its
progress on standard error.

Files: a new list is created with mode 0600; a list that replaces a file of
yours keeps that file's mode, one that replaces another user's file gets 0600
(and, written by root, stays that user's). A link is written through: the file
it leads to is replaced whole. A link or file of another user in a sticky folder
that everyone may write to (such as /tmp) is refused, as is a dangling link.
/dev/stdout, /dev/stderr, /dev/fd/N, pipes and devices are written straight to.

Exit status: 0 done; 1 the output or the register could not be used, or the run
could not start; 2 bad options (nothing is written); 3 card numbers issued
already (nothing written); 4 the batch was made void in the register while the
run wrote it (the list is not put in place); 128+N stopped by signal N, the file
left as it was: 130 Ctrl-C, 143 kill, 141 the reader went away (| head).
)";

// Messages, help and progress go through the same seam as the lines.
bool writeAllTo(CliEnvironment& environment, int fd, std::string_view text) {
    // This is true only when the whole text went out. Callers that only inform ignore the result.
    return writeAll(*environment.fileSystem, fd, text).written();
}

// Holds the options and environment by reference, so both must outlive it. Its raw pointers point
// into the reservation and sinks that execute's locals own, so they are valid only while execute
// runs.
class Run {
public:
    Run(const CliOptions& options, CliEnvironment& environment) : options_(options), env_(environment) {}

    // Every refusal comes before the register reservation and before any output is opened, so a
    // refused run holds nothing and writes nothing.
    int execute() {
        const BatchDescription& batch = options_.batch;
        if (const std::string refusal = checkCharacterRefusal(batch); !refusal.empty()) {
            return report(refusal, exitStatus::kBadInput);
        }
        if (options_.unique) {
            if (const std::string refusal =
                    uniqueRefusal(batch, env_.physicalMemory, env_.cgroupMemoryLimit);
                !refusal.empty()) {
                return report(refusal, exitStatus::kBadInput);
            }
        }
        if (options_.listFile.pdf) {
            if (const int status = sheetRefusal(); status != exitStatus::kDone) {
                return status;
            }
        }
        // The environment's byte source wins when one is set; otherwise keyedStreamBytes is used.
        const ByteSource randomBytes = env_.randomBytes ? env_.randomBytes : keyedStreamBytes();
        PasswordDrawer passwords(passwordTable(batch.passwordMode, batch.noLookalikes), randomBytes);
        std::unique_ptr<UniquePasswordSet> seen;
        if (options_.unique) {
            // The set is sized for the whole count up front. Running out of memory therefore shows
            // here as one message and status 1, not midway through the list.
            try {
                seen = std::make_unique<UniquePasswordSet>(static_cast<std::uint64_t>(batch.count));
            } catch (const std::bad_alloc&) {
                return report("--unique: not enough memory for " + std::to_string(batch.count) + " lines",
                              exitStatus::kFailed);
            }
        }
        // records feeds the PDF writer and the --unique list path. Without --unique, ListBlocks
        // makes the list from the batch with its own threads instead.
        RecordStream records(batch, passwords, seen.get());

        std::optional<HashKey> key;
        if (options_.listFile.keyPath) {
            KeyFileRead read = readKeyFile(*options_.listFile.keyPath);
            if (!read.key) {
                return report(printableText(read.error), exitStatus::kBadInput);
            }
            if (!read.warning.empty()) {
                // A warning about the key file is told but does not stop the run; the status
                // report gives back is discarded.
                report("warning: " + printableText(read.warning), exitStatus::kDone);
            }
            key = read.key;
            // The list and hash-file targets are checked for being streams only when a key is
            // given.
            if (const std::string refusal = streamRefusal(); !refusal.empty()) {
                return report(refusal, exitStatus::kBadInput);
            }
        }

        // The register location comes from --register, else the environment. Without one,
        // --valid-until has nowhere to be kept.
        if (options_.validUntil && !env_.registers.forRun(options_.registerLocation)) {
            return report("--valid-until is kept in the register: name one with --register or CARDGEN_REGISTER",
                          exitStatus::kBadInput);
        }

        // Every key is found and tried before anything is held or written.
        const SealingOptions& sealing = options_.sealing;
        if (sealing.encrypts() || sealing.signer) {
            try {
                sealingKeys_ = findSealingKeys(sealing.recipients, sealing.signer);
            } catch (const SealingError& error) {
                return report(printableText(error.what()) + "; nothing written", exitStatus::kBadInput);
            }
        }

        // The numbers are held before anything is written; a run of no lines issues none.
        std::unique_ptr<RunReservation> reservation;
        // With no register, or a count of 0, nothing is reserved. reservation_ stays null, which
        // every later step takes to mean the register is not involved.
        if (const std::optional<std::string> location = env_.registers.forRun(options_.registerLocation);
            location && batch.count > 0) {
            try {
                reservation = std::make_unique<RunReservation>(*location, batch, Actor::ofThisProcess(),
                                                               options_.validUntil.value_or(""));
            } catch (const RegisterError& error) {
                // A register wait cut short by a signal ends as 128 + that signal, not as a
                // register failure.
                if (stopRequested()) {
                    return exitStatus::kStoppedBase + *env_.stopSignal;
                }
                return report(std::string(error.what()) + "; nothing written", exitStatus::kFailed);
            }
            // Numbers issued already end the run with status 3 before any output is opened.
            if (reservation->overlap()) {
                return report(overlapMessage(*reservation->overlap(), reservation->location()),
                              exitStatus::kAlreadyIssued);
            }
            // From here on, the sink factories, stream and giveUp use the raw pointer. The
            // unique_ptr keeps ownership until execute returns.
            reservation_ = reservation.get();
        }

        // The PDF path opens its output directly and has no hash file or first-line step.
        if (options_.listFile.pdf) {
            std::unique_ptr<OutputSink> output = openOutput();
            if (!output) {
                return notOpened();
            }
            PdfSheetWriter sheets(std::move(output), options_.sheet.settings, records.maxCardBytes(),
                                  records.passwordBytes());
            reportStrength();
            return stream(records, sheets);
        }
        std::unique_ptr<ListFileSink> sink;
        if (std::unique_ptr<OutputSink> output = openOutput()) {
            sink = openListFile(std::move(output), key ? &*key : nullptr);
        }
        if (!sink) {
            return notOpened();
        }
        reportStrength();
        // A pipe or device counts as issued once its first line is out, so that line is sent by
        // itself ahead of the rest.
        if (reservation_ != nullptr && reservation_->awaitsFirstLine()) {
            sink->writeFirstLineAlone();
        }
        // A thread count of 0 means one thread per core the process may use; 8 such cores give 8
        // threads.
        const auto threads = options_.threads > 0 ? static_cast<std::size_t>(options_.threads) : availableCores();
        // The key hashes lines only when --hashes names a file. A key with no --hashes gives a
        // null hash key here.
        const HashKey* hashKey = options_.listFile.hashesPath && key ? &*key : nullptr;
        // A filter must see every password in order: then the records come from the one stream.
        std::unique_ptr<ListBlocks> blocks =
            seen ? std::make_unique<ListBlocks>(records, options_.listFile.layout(), hashKey, threads)
                 : std::make_unique<ListBlocks>(batch, randomBytes, options_.listFile.layout(), hashKey, threads);
        return stream(*blocks, *sink);
    }

private:
    // Cards that do not fit their sheet are refused before anything is reserved or written.
    int sheetRefusal() {
        // A PDF aimed at a terminal is refused; a pipe or a named file passes.
        if (!options_.outputPath && env_.outputIsTerminal) {
            return report("--format pdf writes a binary file: give -o FILE, or send standard output to a pipe",
                          exitStatus::kBadInput);
        }
        // Missing is checked first and is a failure (1); a card that does not fit its sheet is bad
        // input (2).
        const SheetCheck check = checkSheet(options_.batch, options_.sheet.settings);
        if (!check.missing.empty()) {
            return report(check.missing, exitStatus::kFailed);
        }
        if (!check.badInput.empty()) {
            return report(check.badInput, exitStatus::kBadInput);
        }
        return exitStatus::kDone;
    }

    // The failed open has already been told. Here the reservation is withdrawn and the status
    // chosen: openStatus_ is 1 unless openDelivery set 2.
    int notOpened() {
        // A signal that ended the wait for a pipe's reader is a stop, not a failure.
        if (stopRequested()) {
            giveUp(stoppedReason());
            return exitStatus::kStoppedBase + *env_.stopSignal;
        }
        giveUp("the output could not be opened");
        return openStatus_;
    }

    // The report goes out when asked for, or whenever standard error is a terminal.
    void reportStrength() {
        const BatchDescription& batch = options_.batch;
        if (options_.report || env_.errorIsTerminal) {
            writeAllTo(env_, env_.errorFd,
                       strengthReport(batch.passwordMode, batch.noLookalikes, batch.passwordLength, batch.count));
        }
    }

    // What is written to a pipe or device is out at once: it cannot be made final
    // together with the other file, nor taken back when that one fails.
    [[nodiscard]] std::string streamRefusal() const {
        constexpr std::string_view kWhy = ", so that the list and its hash file are made final together, both or neither";
        // namesStream looks at what the path is now. openListFile checks the hash file again after
        // opening it.
        if (WriteTarget::namesStream(*env_.fileSystem, *options_.outputPath)) {
            return "--hashes needs -o to name a regular file, not a pipe, device or descriptor" + std::string(kWhy);
        }
        if (WriteTarget::namesStream(*env_.fileSystem, *options_.listFile.hashesPath)) {
            return "--hashes needs a regular file, not a pipe, device or descriptor" + std::string(kWhy);
        }
        return {};
    }

    // Standard output, or what -o names: a file replaced whole, or a device or pipe as it is.
    std::unique_ptr<OutputSink> openOutput() {
        FileSystem& fileSystem = *env_.fileSystem;
        // Standard output is not closed at finish and gets no digesting layer.
        if (!options_.outputPath) {
            return reserving(sealed(std::make_unique<DescriptorSink>(fileSystem, env_.outputFd, false, env_.stopSignal)));
        }
        // A manifest or a split takes the parted delivery path instead of a single atomic file.
        if (options_.sealing.manifestPath || options_.sealing.splitEvery > 0) {
            return openDelivery();
        }
        auto file = std::make_unique<AtomicFileSink>(fileSystem, env_.stopSignal);
        if (const FileWriteResult opened = file->open(*options_.outputPath); !opened.written()) {
            // When a signal stopped the open, no error is told, because notOpened reports the
            // stop.
            if (!stopRequested()) {
                reportWriteError(opened);
            }
            return nullptr;
        }
        // A file is issued when it is committed; a pipe or device once its first line is out.
        const bool recordsFile = reservation_ != nullptr && !file->isStream();
        std::unique_ptr<OutputSink> sink = reserving(sealed(std::move(file)));
        if (!recordsFile && !options_.listFile.hashesPath) {
            return sink;
        }
        // Digesting sits above the sealing layer, so the size and SHA-256 are those of the plain
        // list, not the encrypted bytes.
        sink = digesting(std::move(sink));
        if (recordsFile) {
            // The register gets the path and the shared digest, which the digesting sink fills as
            // lines pass.
            reservation_->writesFile(*options_.outputPath, listDigest_);
        }
        return sink;
    }

    // The list as parts (or one file) with a manifest: every file is opened before the
    // first line and made final with the others at the end.
    std::unique_ptr<OutputSink> openDelivery() {
        const SealingOptions& sealing = options_.sealing;
        const std::filesystem::path& output = *options_.outputPath;
        struct stat info {};
        // Only an existing path that is not a regular file is refused; a path that does not exist
        // yet passes, because stat fails.
        if (env_.fileSystem->fstatat(AT_FDCWD, output.c_str(), &info, 0) == 0 && !S_ISREG(info.st_mode)) {
            openStatus_ = exitStatus::kBadInput;
            report("--manifest and --split-every need -o to name a regular file, not a pipe or device",
                   exitStatus::kBadInput);
            return nullptr;
        }
        // The manifest and its .asc signature are handed to PartedSink with the parts, to be made
        // final together with them.
        std::vector<std::filesystem::path> closing;
        if (sealing.manifestPath) {
            closing.push_back(*sealing.manifestPath);
            if (sealingKeys_ && sealingKeys_->signerFingerprint) {
                closing.push_back(sealing.manifestPath->string() + ".asc");
            }
        }
        // A new part starts every splitEvery lines (INT64_MAX means never). Each part begins with
        // the layout's header and is sealed on its own, and closingFiles supplies the manifest
        // bytes at the end.
        auto parts = std::make_unique<PartedSink>(
            *env_.fileSystem, env_.stopSignal, sealing.splitEvery > 0 ? sealing.splitEvery : INT64_MAX,
            ListRecordWriter(options_.listFile.layout()).header(),
            [this](std::unique_ptr<OutputSink> file) { return sealed(std::move(file)); },
            [this](std::span<const PartSummary> made, const std::string& listSha256, std::vector<ClosingFile>& files) {
                return closingFiles(made, listSha256, files);
            });
        if (const FileWriteResult opened =
                parts->open(deliveryPaths(output, options_.batch.count, sealing.splitEvery), closing);
            !opened.written()) {
            // A file that exists already, or too many open files, counts as bad input (2); other
            // open errors are failures (1).
            openStatus_ = opened.error == EEXIST || opened.error == EMFILE ? exitStatus::kBadInput : exitStatus::kFailed;
            report("cannot write " + inQuotes(parts->failedPath().string()) + ": " + printableText(opened.reason()),
                   openStatus_);
            return nullptr;
        }
        // reportWriteError uses this pointer to name the part that failed.
        partedSink_ = parts.get();
        if (reservation_ == nullptr && !options_.listFile.hashesPath) {
            return parts;
        }
        // Sealing happens per part inside PartedSink, so only the reserving and digesting layers
        // are added here.
        std::unique_ptr<OutputSink> sink = digesting(reserving(std::move(parts)));
        if (reservation_ != nullptr) {
            reservation_->writesFile(output, listDigest_);
        }
        return sink;
    }

    // The manifest of the parts, and its signature when a key signs.
    FileWriteResult closingFiles(std::span<const PartSummary> made, const std::string& listSha256,
                                 std::vector<ClosingFile>& files) {
        // Without --manifest, nothing is added at the close.
        if (!options_.sealing.manifestPath) {
            return {};
        }
        DeliveryFacts facts;
        facts.batch = &options_.batch;
        facts.layout = options_.listFile.layout();
        facts.keys = sealingKeys_ ? &*sealingKeys_ : nullptr;
        if (reservation_ != nullptr) {
            facts.registerBatch = reservation_->id();
        }
        facts.linesPerPart = options_.sealing.splitEvery;
        // The manifest needs every part's summary and the whole list's SHA-256, so it can only be
        // built at the close.
        const std::string json = deliveryManifest(facts, made, listSha256).toJson();
        files.push_back({*options_.sealing.manifestPath, json});
        // The signature is over the exact JSON that is written. A signing failure comes back as an
        // EIO write result carrying the error text.
        if (facts.keys != nullptr && facts.keys->signerFingerprint) {
            try {
                files.push_back({options_.sealing.manifestPath->string() + ".asc",
                                 detachedSignature(json, *facts.keys->signerFingerprint)});
            } catch (const SealingError& error) {
                return {EIO, error.what()};
            }
        }
        return {};
    }

    // Encrypted as it is made, when asked for; else as it is.
    std::unique_ptr<OutputSink> sealed(std::unique_ptr<OutputSink> file) {
        // sealingKeys_ is always set when encrypts() is true, because execute loads the keys for
        // that case before any output opens.
        if (!options_.sealing.encrypts()) {
            return file;
        }
        return std::make_unique<SealedSink>(std::move(file), *sealingKeys_, env_.stopSignal);
    }

    // The register sees the bytes that really go out, in the list's own layout.
    std::unique_ptr<OutputSink> reserving(std::unique_ptr<OutputSink> sink) {
        if (reservation_ == nullptr) {
            return sink;
        }
        // Register warnings from the sink are told on standard error without changing the status.
        return std::make_unique<ReservingSink>(std::move(sink), *reservation_,
                                               [this](const std::string& warning) { warn(warning); });
    }

    // The list's size and SHA-256 as it goes out, taken once for the register and the
    // hash file's first line.
    std::unique_ptr<OutputSink> digesting(std::unique_ptr<OutputSink> sink) {
        // The same shared pointer goes to writesFile and ListFileSink, so the register and the
        // hash file read one size and hash.
        listDigest_ = std::make_shared<ListDigest>();
        return std::make_unique<DigestingSink>(std::move(sink), listDigest_);
    }

    // The list in its layout, and the hash file beside it when one is asked for.
    std::unique_ptr<ListFileSink> openListFile(std::unique_ptr<OutputSink> list, const HashKey* key) {
        const ListFileOptions& listFile = options_.listFile;
        std::unique_ptr<AtomicFileSink> hashes;
        if (listFile.hashesPath) {
            hashes = std::make_unique<AtomicFileSink>(*env_.fileSystem, env_.stopSignal);
            FileWriteResult error = hashes->open(*listFile.hashesPath);
            // A hash path that became a pipe or device after streamRefusal is refused, because it
            // could not be made final together with the list.
            if (error.written() && hashes->isStream()) {
                hashes->abandon();
                error = {ESPIPE, "it became a pipe or device after it was checked"};
            }
            if (!error.written()) {
                // The list that is already open is abandoned, so no half-made list is put in
                // place.
                list->abandon();
                giveUp("the hash file could not be opened");
                report("cannot write " + inQuotes(listFile.hashesPath->string()) + ": " +
                           printableText(error.reason()),
                       exitStatus::kFailed);
                return nullptr;
            }
        }
        // The hash file's first line uses listDigest_, which openOutput always sets when --hashes
        // is given.
        auto sink = std::make_unique<ListFileSink>(std::move(list), listFile.layout(), std::move(hashes), key, listDigest_);
        // Kept so reportWriteError can tell a hash-file failure from a list failure.
        listFileSink_ = sink.get();
        return sink;
    }

    // Records: a RecordStream or ListBlocks; Sink: a PdfSheetWriter or ListFileSink that takes them.
    template <typename Records, typename Sink> int stream(Records& records, Sink& sink) {
        // No progress is shown when the list itself goes to the terminal, so the two do not mix.
        const bool toTerminal = !options_.outputPath && env_.outputIsTerminal;
        const bool showProgress = env_.errorIsTerminal && !toTerminal;
        ProgressMeter progress(records.recordCount(), env_.now());

        // stop abandons the sink, wipes the progress line and gives back the status it was handed.
        const auto stop = [&](int status) {
            sink.abandon();
            if (showProgress) {
                writeAllTo(env_, env_.errorFd, progress.clear());
            }
            return status;
        };
        while (!records.done()) {
            const FileWriteResult wrote = sink.writeNext(records);
            // The stop is checked after every write, whatever its result. A write cut short by a
            // signal is therefore a stop, not a write error.
            if (stopRequested()) {
                giveUp(stoppedReason());
                return stop(exitStatus::kStoppedBase + *env_.stopSignal);
            }
            if (!wrote.written()) {
                return failed(stop, wrote);
            }
            if (showProgress) {
                if (const auto text = progress.update(records.recordsMade(), env_.now())) {
                    writeAllTo(env_, env_.errorFd, *text);
                }
            }
        }
        // finish makes the file or parts final. The reservation is completed only after it
        // succeeds.
        if (const FileWriteResult finished = sink.finish(); !finished.written()) {
            return failed(stop, finished);
        }
        if (showProgress) {
            writeAllTo(env_, env_.errorFd, progress.clear());
        }
        if (reservation_ != nullptr) {
            // Any warning from complete is told, and the run still ends as done.
            warn(reservation_->complete());
        }
        return exitStatus::kDone;
    }

    // A reader that went away (EPIPE) wants no more lines: the run ends quietly, as
    // SIGPIPE would end it. Any other error is told.
    template <typename Stop> int failed(Stop& stop, const FileWriteResult& error) {
        // A batch voided in the register mid-run takes precedence: status 4, whatever the write
        // error was.
        if (reservation_ != nullptr && reservation_->voidedUnderRun()) {
            return report(reservation_->voidedMessage(), stop(exitStatus::kVoidedUnderRun));
        }
        // EPIPE gives 128 + SIGPIPE, which is 141 where SIGPIPE is 13.
        if (error.error == EPIPE) {
            giveUp("the reader went away");
            return stop(exitStatus::kStoppedBase + SIGPIPE);
        }
        // stop runs before the message, so the progress line is wiped first.
        const int status = stop(exitStatus::kFailed);
        reportWriteError(error);
        return status;
    }

    [[nodiscard]] bool stopRequested() const noexcept {
        return env_.stopSignal != nullptr && *env_.stopSignal != 0;
    }

    // Told, and the reservation of lines that never went out whole is withdrawn.
    void reportWriteError(const FileWriteResult& error) {
        const std::string reason = printableText(error.reason());
        std::string message;
        // The path named is, in order: the failed part when delivering, unless the hash file
        // failed; then the hash file; then -o; else standard output.
        if (partedSink_ != nullptr && !(listFileSink_ != nullptr && listFileSink_->hashFileFailed())) {
            message = "cannot write " + inQuotes(partedSink_->failedPath().string()) + ": " + reason;
        } else if (listFileSink_ != nullptr && listFileSink_->hashFileFailed()) {
            message = "cannot write " + inQuotes(options_.listFile.hashesPath->string()) + ": " + reason;
        } else if (options_.outputPath) {
            message = "cannot write " + inQuotes(options_.outputPath->string()) + ": " + reason;
        } else {
            message = "cannot write to standard output: " + reason;
        }
        report(message, exitStatus::kFailed);
        // giveUp records the same text as the reason the reservation was withdrawn.
        giveUp(message);
    }

    [[nodiscard]] std::string stoppedReason() const {
        return "stopped by signal " + std::to_string(*env_.stopSignal) +
               (options_.outputPath ? " before the file was complete" : " before a line was out");
    }

    // Withdraws the reservation unless its lines are out already; once only.
    void giveUp(const std::string& reason) {
        // The reservation itself decides whether its lines are out already; any warning it gives
        // back is told.
        if (reservation_ != nullptr) {
            warn(reservation_->abandon(reason));
        }
    }

    void warn(const std::string& warning) {
        if (!warning.empty()) {
            report(warning, exitStatus::kDone);
        }
    }

    // Every message is one line led by the program name. The status passes through, so callers can
    // return report(...) directly.
    int report(const std::string& message, int status) {
        writeAllTo(env_, env_.errorFd, std::string(kProgram) + ": " + message + "\n");
        return status;
    }

    const CliOptions& options_;
    CliEnvironment& env_;
    // Raw pointers into sinks owned by execute's locals, set while the output is opened.
    ListFileSink* listFileSink_ = nullptr;
    RunReservation* reservation_ = nullptr;
    // Filled in execute when encrypting or signing; sealed and closingFiles read it.
    std::optional<SealingKeys> sealingKeys_;
    PartedSink* partedSink_ = nullptr;
    std::shared_ptr<ListDigest> listDigest_; // when the register or the hash file needs it
    int openStatus_ = exitStatus::kFailed; // when the output cannot be opened
};

} // namespace

// Parse errors give 2 before any Run exists. Help and version go to standard output and fail only
// if that write fails.
int runGenerate(std::span<const std::string_view> args, CliEnvironment& environment) {
    const CliParseResult parsed = parseCliOptions(args);
    if (!parsed.ok()) {
        writeAllTo(environment, environment.errorFd, std::string(kProgram) + ": " + parsed.error + "\n");
        return exitStatus::kBadInput;
    }
    if (parsed.options.help || parsed.options.version) {
        const std::string_view text = parsed.options.help ? cliHelp() : kVersion;
        return writeAllTo(environment, environment.outputFd, text) ? exitStatus::kDone : exitStatus::kFailed;
    }
    // Exceptions that a Run does not catch itself end as status 1 with one line on standard error.
    // Out of memory gets a fixed message.
    try {
        return Run(parsed.options, environment).execute();
    } catch (const std::bad_alloc&) {
        writeAllTo(environment, environment.errorFd, std::string(kProgram) + ": out of memory\n");
    } catch (const std::exception& error) {
        writeAllTo(environment, environment.errorFd, std::string(kProgram) + ": " + error.what() + "\n");
    }
    return exitStatus::kFailed;
}

std::string_view cliHelp() noexcept {
    // Built on the first call only; a function-local static is initialized once, even across
    // threads.
    static const std::string help = cliOptionsHelp(kHelp);
    return help;
}

} // namespace cardgen
