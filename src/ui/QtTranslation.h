#pragma once

class QCoreApplication;

namespace cardgen {

// Qt's own texts (the save dialog's fields and buttons, the message boxes' OK)
// in Simplified Chinese, as the window itself is, whatever the system's locale.
// Returns whether Qt's translation was found (Debian's qt6-translations-l10n).
bool installChineseQtTexts(QCoreApplication& application);

} // namespace cardgen
