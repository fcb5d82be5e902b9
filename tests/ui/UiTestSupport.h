#pragma once

#include "usecases/ControlNames.h"
#include "support/ByteSources.h"
#include "ui/DialogSeam.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/SaveFileDialogs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string_view>

namespace cardgen::testing {

// A control name (UTF-8) as a Qt object name.
inline QString utf8(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The output box's bytes, as the core reads them.
inline QByteArray outputBytes(MainWindow& window) {
    const TextValue text = window.port().readText(controls::outputBox);
    return QByteArray(text.c_str(), static_cast<qsizetype>(text.size()));
}

// The window records every export in a register: in tests never the user's, and a
// fresh one for every window, so that no test sees the exports of another.
class FreshRegister {
public:
    FreshRegister() { qputenv("CARDGEN_REGISTER", path().toLocal8Bit()); }
    FreshRegister(const FreshRegister&) = delete;
    FreshRegister& operator=(const FreshRegister&) = delete;
    [[nodiscard]] QString path() const { return folder_.filePath("register.sqlite"); }

private:
    QTemporaryDir folder_;
};

// Also for windows that a test makes without WindowUnderTest.
inline const FreshRegister processRegister;

// A shown, active main window of its own for one test.
struct WindowUnderTest {
    FreshRegister exportRegister;
    std::unique_ptr<MainWindow> window = std::make_unique<MainWindow>(countingBytes());

    WindowUnderTest() {
        window->show();
        window->activateWindow();
    }

    [[nodiscard]] bool active() { return QTest::qWaitForWindowActive(window.get()); }

    template <typename Widget = QWidget> [[nodiscard]] Widget* control(std::string_view name) const {
        return window->findChild<Widget*>(utf8(name));
    }
};

// Every test starts with dialogs refused unless answered in advance...
inline void refuseUnansweredDialogs() {
    DialogSeam::setRefuseUnexpected(true);
    static_cast<void>(DialogSeam::takeUnexpected());
    static_cast<void>(MessageBoxes::takeAnsweredTexts());
    static_cast<void>(SaveFileDialogs::takeAnswered());
}

// ...and ends with none refused and no window left over.
#define CARDGEN_VERIFY_CLEAN_END()                                                                           \
    do {                                                                                                     \
        QCOMPARE(cardgen::DialogSeam::takeUnexpected(), QStringList());                                      \
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());                                              \
    } while (false)

} // namespace cardgen::testing
