/*
 * Runs one batch of card lines through the UI port and remembers what it put in the output box for
 * a later export. runBatch reads the mode, length and count once. Then for each line it pumps
 * events, rereads the three code boxes, composes the card number, appends it with drawn password
 * characters and advances the progress bar. made_, madeRanges_ and madeLines_ are shared with
 * batchInOutputBox, which reports the lines made so far even when a run stopped early.
 */
#include "usecases/BatchGenerator.h"

#include "engine/CardNumber.h"
#include "usecases/ControlNames.h"
#include "engine/BatchDescription.h"
#include "engine/PasswordClass.h"
#include "engine/PasswordDrawer.h"
#include "files/TxtLines.h"
#include "usecases/PortSettings.h"
#include "text/NumberConversions.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace cardgen {

namespace {

// "创建成功：你当前生成的卡号密码共计 " and " 个" in GBK.
constexpr std::string_view kCreatedPrefix =
    "\xb4\xb4\xbd\xa8\xb3\xc9\xb9\xa6\xa3\xba\xc4\xe3\xb5\xb1\xc7\xb0\xc9\xfa"
    "\xb3\xc9\xb5\xc4\xbf\xa8\xba\xc5\xc3\xdc\xc2\xeb\xb9\xb2\xbc\xc6 ";
constexpr std::string_view kCreatedSuffix = " \xb8\xf6";

// Sets the flag for the lifetime of a run, also when the port throws.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) noexcept : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

} // namespace

BatchGenerator::BatchGenerator(ByteSource randomBytes) : randomBytes_(std::move(randomBytes)) {
}

bool BatchGenerator::isRunning() const noexcept {
    return running_;
}

IssuedBatch BatchGenerator::batchInOutputBox() const {
    // The count reported is the number of lines actually made, not the number asked for, so a run
    // that stopped early exports only what the box shows.
    IssuedBatch batch{made_, madeRanges_ ? madeRanges_->blocks() : std::vector<DigitBlock>{}, madeLines_};
    batch.description.count = static_cast<std::int32_t>(madeLines_);
    return batch;
}

void BatchGenerator::runBatch(UiPort& port) {
    // pumpEvents runs the event loop inside a run, so a second call can arrive while running_ is
    // true; that call returns at once.
    if (running_) {
        return;
    }
    const RunningFlag runningFlag(running_);

    BatchDescription settings;
    settings.passwordMode = readPasswordMode(port);
    settings.passwordLength = readInteger(port, controls::passwordLengthBox);
    settings.count = readInteger(port, controls::countBox);
    // A count of zero returns before anything is cleared, so the output box, the progress bar and
    // the remembered batch are left as they were.
    if (settings.count == 0) {
        return;
    }

    PasswordDrawer passwords(characterTable(settings.passwordMode), randomBytes_);
    // A negative length is used as zero.
    const auto passwordLength =
        static_cast<std::size_t>(settings.passwordLength > 0 ? settings.passwordLength : 0);

    port.setProgressRange(0, settings.count);
    port.setProgressPosition(0);
    port.setOutputText(TextValue());
    made_ = settings;
    madeRanges_.emplace(CardNumberRanges::CheckCharacters::Never);
    madeLines_ = 0;

    std::string line; // reused, so a line costs no allocation of its own
    // A 64-bit counter, so that a count of the largest integer ends too.
    for (std::int64_t i = 1; i <= settings.count; ++i) {
        // This cast cannot narrow, because i never exceeds count, which is itself a 32-bit value.
        const auto lineNumber = static_cast<std::int32_t>(i);
        if (!port.pumpEvents()) {
            return;
        }
        // The boxes are read anew on every line because pumping lets them be edited mid-run; only
        // the first line's values are kept in made_.
        settings.sequenceText = port.readText(controls::sequenceBox);
        settings.faceValueCode = port.readText(controls::faceValueCodeBox);
        settings.batchCode = port.readText(controls::batchCodeBox);

        const TextValue card =
            composeCardNumber(settings.faceValueCode, settings.batchCode, settings.sequenceText, lineNumber);
        if (i == 1) {
            made_.faceValueCode = settings.faceValueCode;
            made_.batchCode = settings.batchCode;
            made_.sequenceText = settings.sequenceText;
        }
        line.clear();
        // The drawer writes passwordLength characters at the place appendTxtLine returns for this
        // line.
        passwords.draw(appendTxtLine(line, card.bytes(), passwordLength, LineEnd::CrLf), passwordLength);
        port.appendOutput(line);
        static_cast<void>(madeRanges_->add(card.bytes()));
        // madeLines_ rises only after the line has been appended, so it stays equal to the lines
        // in the output box.
        ++madeLines_;
        port.setProgressPosition(lineNumber);
    }

    // Reached only when no pump stopped the run, so the message gives the full count that was
    // asked for.
    port.showInfo(concatText({kCreatedPrefix, intToText(settings.count), kCreatedSuffix}));
}

} // namespace cardgen
