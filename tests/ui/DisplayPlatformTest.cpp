// Which display the window goes to: X11 through XWayland under a Wayland session,
// so that it can still centre itself; otherwise the user's or Qt's own choice.
#include "ui/DisplayPlatform.h"

#include <QTest>
#include <string_view>

using namespace cardgen;

namespace {

// Views the array's bytes without copying; the view stays valid only while the QByteArray lives,
// and each row's arrays outlive the call.
std::string_view viewOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

class DisplayPlatformTest : public QObject {
    Q_OBJECT

private slots:
    // Columns: the platform the user chose, the session type, the Wayland display, the X11
    // display, and the platform expected back, where an empty result means none is forced.
    void choosesX11WhereWaylandWouldPlaceTheWindow_data() {
        QTest::addColumn<QByteArray>("chosen");
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<QByteArray>("x11");
        QTest::addColumn<QByteArray>("platform");
        const auto row = [](const char* tag, const char* chosen, const char* session, const char* wayland,
                            const char* x11, const char* platform) {
            QTest::addRow("%s", tag) << QByteArray(chosen) << QByteArray(session) << QByteArray(wayland)
                                     << QByteArray(x11) << QByteArray(platform);
        };
        // xcb comes back only when Wayland is signalled by session type or by socket and an X11
        // display also exists; a user's choice, a plain X11 session or no display give an empty
        // result.
        row("wayland session with xwayland", "", "wayland", "wayland-0", ":0", "xcb");
        row("wayland socket without session type", "", "", "wayland-0", ":0", "xcb");
        row("wayland session type alone", "", "wayland", "", ":1", "xcb");
        row("wayland without xwayland: compositor places", "", "wayland", "wayland-0", "", "");
        row("x11 session", "", "x11", "", ":0", "");
        row("user chose wayland", "wayland", "wayland", "wayland-0", ":0", "");
        row("user chose offscreen", "offscreen", "", "", "", "");
        row("no display at all", "", "", "", "", "");
    }
    void choosesX11WhereWaylandWouldPlaceTheWindow() {
        QFETCH(QByteArray, chosen);
        QFETCH(QByteArray, session);
        QFETCH(QByteArray, wayland);
        QFETCH(QByteArray, x11);
        QFETCH(QByteArray, platform);
        const std::string_view result =
            platformForPlacement({viewOf(chosen), viewOf(session), viewOf(wayland), viewOf(x11)});
        QCOMPARE(QByteArray(result.data(), static_cast<qsizetype>(result.size())), platform);
    }

    // The choice is written to QT_QPA_PLATFORM in the process environment, where child processes
    // would inherit it, so forgetPlatformChoice has to take it out again.
    void theChoiceIsNotHandedOnToOtherPrograms() {
        qputenv("WAYLAND_DISPLAY", "wayland-test");
        qputenv("DISPLAY", ":99");
        qunsetenv("QT_QPA_PLATFORM");
        choosePlatformForPlacement();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("xcb"));
        forgetPlatformChoice();
        QVERIFY(!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));

        // A platform the user chose stays, also after the forgetting.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // With offscreen already set, choosing must leave it alone and forgetting must not unset
        // it.
        choosePlatformForPlacement();
        forgetPlatformChoice();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    }
};

QTEST_GUILESS_MAIN(DisplayPlatformTest)
#include "DisplayPlatformTest.moc"
