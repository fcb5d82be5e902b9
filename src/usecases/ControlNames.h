#pragma once

#include "engine/PasswordMode.h"

#include <array>
#include <string_view>
#include <utility>

// The names (UTF-8) of the controls the core reads and writes through UiPort; the
// window uses them as the controls' object names.
namespace cardgen::controls {

inline constexpr std::string_view faceValueCodeBox = "编辑框_面值编码";
inline constexpr std::string_view batchCodeBox = "编辑框_批次编码";
inline constexpr std::string_view sequenceBox = "编辑框_递增序列";
inline constexpr std::string_view passwordLengthBox = "编辑框_密码位数";
inline constexpr std::string_view countBox = "编辑框_数量";
inline constexpr std::string_view outputBox = "编辑框_卡号密码";

inline constexpr std::string_view digitsRadio = "单选框_数字";
inline constexpr std::string_view lowerLettersRadio = "单选框_小写字母";
inline constexpr std::string_view upperLettersRadio = "单选框_大写字母";
inline constexpr std::string_view mixedCaseRadio = "单选框_字母大小";
inline constexpr std::string_view digitsUpperRadio = "单选框_数字大写";
inline constexpr std::string_view digitsLowerRadio = "单选框_数字小写";

// The class radios in the order a batch tests them (the last checked one wins),
// which is also their focus order in the window.
inline constexpr std::array<std::pair<std::string_view, PasswordMode>, 6> modeRadios{{
    {digitsRadio, PasswordMode::Digits},
    {lowerLettersRadio, PasswordMode::LowerLetters},
    {upperLettersRadio, PasswordMode::UpperLetters},
    {mixedCaseRadio, PasswordMode::MixedCaseLetters},
    {digitsUpperRadio, PasswordMode::DigitsUpper},
    {digitsLowerRadio, PasswordMode::DigitsLower},
}};

} // namespace cardgen::controls
