#pragma once

#include "usecases/ControlNames.h"

#include <string_view>

// The window's own control names (UTF-8), used as object names; the core never
// names these.
namespace cardgen::controls {

inline constexpr std::string_view generateButton = "按钮_生成";
inline constexpr std::string_view exportButton = "按钮_导出密码";
inline constexpr std::string_view exitButton = "按钮_退出";
inline constexpr std::string_view progressBar = "进度条1";
inline constexpr std::string_view clockLabel = "标签9";
inline constexpr std::string_view clockTimer = "时钟1";
inline constexpr std::string_view saveDialog = "通用对话框1";

} // namespace cardgen::controls
