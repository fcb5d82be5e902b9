/*
 * Turns an exported list into a register entry. The list's bytes give the batch and its card
 * numbers, the window's controls add the codes and password settings, and the register named at
 * that moment stores it. An overlap with earlier batches, or a register that cannot be used, comes
 * back as a GBK message for the user rather than as an error.
 */
#include "usecases/ExportRegistration.h"

#include "usecases/ControlNames.h"
#include "engine/PasswordClass.h"
#include "usecases/PortSettings.h"
#include "register/BatchOrigins.h"
#include "register/BatchRegister.h"
#include "register/RegisterError.h"
#include "register/RegisterLocation.h"
#include "text/Gbk.h"

#include <cstdlib>

namespace cardgen {

namespace {

// "2026-01-31T12:00:00Z" as "2026-01-31 12:00:00 UTC".
std::string readableTime(std::string time) {
    // Only the exact 20-byte form, with 'T' at index 10 and a closing 'Z', is rewritten; any other
    // text, such as one with fractional seconds, comes back as given.
    if (time.size() == 20 && time[10] == 'T' && time.back() == 'Z') {
        time[10] = ' ';
        time.back() = ' ';
        time += "UTC";
    }
    return time;
}

TextValue overlapNote(const Overlap& overlap) {
    const BatchRecord& earlier = overlap.earlier;
    // The card number is GBK already; the rest is UTF-8.
    return concatText({gbkFromUtf8Lossy("这些卡号已经发放过：卡号 "), overlap.firstSharedCard,
                       gbkFromUtf8Lossy(" 已在第 " + std::to_string(earlier.id) + " 批中发放（" +
                                        readableTime(earlier.createdAt) + "，" + earlier.user + "@" + earlier.host +
                                        "）。本次导出已保存，并在发放登记中记为重复。")});
}

TextValue unregisteredNote(const std::string& reason) {
    return gbkFromUtf8Lossy("卡号密码已保存，但未能登记到发放登记：" + reason);
}

} // namespace

ExportRegistration::ExportRegistration(std::function<std::string()> location) : location_(std::move(location)) {
}

std::string ExportRegistration::registerOfThisProcess() {
    // As the default location this runs at each export, so the environment variable is read then;
    // when namedRegister yields nothing, the default register path is used.
    return namedRegister(std::nullopt, std::getenv("CARDGEN_REGISTER")).value_or(defaultRegisterPath());
}

std::optional<TextValue> ExportRegistration::recordExport(const std::filesystem::path& path,
                                                          std::span<const unsigned char> bytes, UiPort& port) {
    try {
        std::error_code ignored;
        // On failure the error_code leaves absolute empty, and the path as given is stored
        // instead.
        const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
        BatchRecord batch =
            batchOfExportedList({reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                                (absolute.empty() ? path : absolute).string(), Actor::ofThisProcess());
        if (batch.count == 0) {
            return std::nullopt; // an empty list issues no card number
        }
        // Codes are stored as the boxes' GBK bytes, read when the export is recorded.
        batch.faceValueCode = port.readText(controls::faceValueCodeBox).bytes();
        batch.batchCode = port.readText(controls::batchCodeBox).bytes();
        batch.passwordMode = std::string(modeName(readPasswordMode(port)));
        batch.passwordLength = readInteger(port, controls::passwordLengthBox);
        BatchRegister reg(connectRegister(location_()));
        // OverlapPolicy::Record stores the batch even when numbers repeat; the overlap only adds a
        // note.
        const RecordOutcome outcome = reg.record(std::move(batch), OverlapPolicy::Record);
        if (outcome.overlap) {
            return overlapNote(*outcome.overlap);
        }
        return std::nullopt;
    } catch (const RegisterError& error) {
        return unregisteredNote(error.what());
    } catch (const std::exception& error) {
        return unregisteredNote(error.what());
    }
}

} // namespace cardgen
