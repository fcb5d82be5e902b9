#pragma once

#include "usecases/ControlNames.h"
#include "engine/BatchDescription.h"
#include "usecases/UiPort.h"
#include "text/TextValue.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace cardgen::testing {

// A window stand-in that logs every call in order and answers from plain fields.
// Control names in the log are the UTF-8 object names.
class RecordingUiPort : public UiPort {
public:
    // std::less<> lets readText and isChecked look up by string_view without building a string.
    std::map<std::string, TextValue, std::less<>> texts;
    std::set<std::string, std::less<>> checked;
    std::optional<std::filesystem::path> savePath;
    // Runs inside pumpEvents before it answers; number counts the calls from 1.
    // Its result is pumpEvents' answer.
    std::function<bool(int number)> onPump;

    std::vector<std::string> calls;
    std::string output;
    std::vector<TextValue> messages;
    // -1 until the matching setter is first called.
    std::int32_t progressMin = -1;
    std::int32_t progressMax = -1;
    std::int32_t progressPosition = -1;
    int pumps = 0;

    // Fills the boxes and checks the radio as the window shows these settings.
    void show(const BatchDescription& settings) {
        texts[std::string(controls::faceValueCodeBox)] = settings.faceValueCode;
        texts[std::string(controls::batchCodeBox)] = settings.batchCode;
        texts[std::string(controls::sequenceBox)] = settings.sequenceText;
        texts[std::string(controls::passwordLengthBox)] = TextValue(std::to_string(settings.passwordLength));
        texts[std::string(controls::countBox)] = TextValue(std::to_string(settings.count));
        // Clearing first leaves checked only the radios whose mode equals settings.passwordMode;
        // when no radio has that mode, none is checked.
        checked.clear();
        for (const auto& [radio, mode] : controls::modeRadios) {
            if (mode == settings.passwordMode) {
                checked.emplace(radio);
            }
        }
    }

    TextValue readText(std::string_view editBox) override {
        calls.push_back("readText " + std::string(editBox));
        const auto found = texts.find(editBox);
        // A box never filled reads as a default TextValue.
        return found == texts.end() ? TextValue() : found->second;
    }

    bool isChecked(std::string_view radioButton) override {
        calls.push_back("isChecked " + std::string(radioButton));
        return checked.contains(radioButton);
    }

    void setProgressRange(std::int32_t min, std::int32_t max) override {
        calls.push_back("setProgressRange " + std::to_string(min) + " " + std::to_string(max));
        progressMin = min;
        progressMax = max;
    }

    void setProgressPosition(std::int32_t position) override {
        calls.push_back("setProgressPosition " + std::to_string(position));
        progressPosition = position;
    }

    void setOutputText(const TextValue& text) override {
        calls.push_back("setOutputText " + std::string(text.bytes()));
        // setOutputText replaces output while appendOutput adds to it, so output holds the text as
        // the window would show it.
        output = text.bytes();
    }

    void appendOutput(std::string_view text) override {
        calls.push_back("appendOutput " + std::string(text));
        output += text;
    }

    bool pumpEvents() override {
        calls.emplace_back("pumpEvents");
        ++pumps;
        // Logged and counted even when onPump is unset, in which case the answer is true.
        return onPump ? onPump(pumps) : true;
    }

    void showInfo(const TextValue& message) override {
        calls.push_back("showInfo " + std::string(message.bytes()));
        messages.push_back(message);
    }

    std::optional<std::filesystem::path> chooseSaveFile() override {
        calls.emplace_back("chooseSaveFile");
        // Returns savePath as set, so an empty optional unless a test fills it.
        return savePath;
    }
};

} // namespace cardgen::testing
