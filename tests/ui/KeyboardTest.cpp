// Keyboard behaviour of the main window: the focus order, the arrow keys among
// the radio buttons, Esc and Enter, and where the focus goes on activation.
#include "UiTestSupport.h"
#include "ui/CodeLineEdit.h"
#include "ui/ControlNames.h"
#include "ui/OutputBox.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <array>
#include <string_view>

using namespace cardgen;
using cardgen::testing::outputBytes;
using cardgen::testing::utf8;
using cardgen::testing::WindowUnderTest;

namespace {

// The fourteen controls in the order Tab visits them, starting from the one that holds focus when
// the window opens. The output box is left out, so Tab from it is tested on its own. The six radio
// entries are also the cycle that the arrow keys follow in radioArrows_data.
constexpr std::array<std::string_view, 14> kFocusOrder{
    controls::faceValueCodeBox,  controls::batchCodeBox,      controls::sequenceBox,
    controls::digitsRadio,       controls::lowerLettersRadio, controls::upperLettersRadio,
    controls::mixedCaseRadio,    controls::digitsUpperRadio,  controls::digitsLowerRadio,
    controls::passwordLengthBox, controls::countBox,          controls::generateButton,
    controls::exportButton,      controls::exitButton};

QString focusName() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("<none>");
}

} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, so every test here starts and
    // ends under the same dialog and teardown checks.
    void init() { testing::refuseUnansweredDialogs(); }
    void cleanup() { CARDGEN_VERIFY_CLEAN_END(); }

    void startsInFaceValueCode();
    void tabWalksTheOrderAndWraps();
    void shiftTabWalksBackAndWraps();
    void tabPassesOverDisabledControls();
    void tabLeavesTheOutputBox();
    void radioArrows_data();
    void radioArrows();
    void arrowsKeepTheirUseInEditBoxes();
    void escapeCloses();
    void escapeWithModifiersDoesNotClose();
    void enterStartsNothing();
    void focusReturnsOnReactivation();
};

void KeyboardTest::startsInFaceValueCode() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    QCOMPARE(focusName(), utf8(controls::faceValueCodeBox));
    auto* box = ui.control<CodeLineEdit>(controls::faceValueCodeBox);
    // Focus lands with the caret at the start and nothing selected, so typing inserts before the
    // preset code rather than replacing it.
    QCOMPARE(box->cursorPosition(), 0);
    QVERIFY(!box->hasSelectedText());
}

void KeyboardTest::tabWalksTheOrderAndWraps() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    // Starting from index 0, press i leads to index i. The last press, i = 14, gives 14 % 14 = 0,
    // so the walk wraps back to the first box.
    for (std::size_t i = 1; i <= kFocusOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(focusName(), utf8(kFocusOrder[i % kFocusOrder.size()]));
    }
}

void KeyboardTest::shiftTabWalksBackAndWraps() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    // Backtab from the first box wraps to index 13 first. i counts down from 14, so press i
    // expects index i - 1, and the loop ends back on index 0.
    for (std::size_t i = kFocusOrder.size(); i > 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focusName(), utf8(kFocusOrder[i - 1]));
    }
    // Some platforms send Tab with Shift rather than Backtab.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    // From index 0 again, the Shift+Tab press must wrap to the last entry just as Backtab did.
    QCOMPARE(focusName(), utf8(kFocusOrder.back()));
}

void KeyboardTest::tabPassesOverDisabledControls() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    // One control is disabled and the next is hidden, and Tab skips both, so a single Tab from the
    // first box reaches the first radio button.
    ui.control<QWidget>(controls::batchCodeBox)->setEnabled(false);
    ui.control<QWidget>(controls::sequenceBox)->hide();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focusName(), utf8(controls::digitsRadio));
}

void KeyboardTest::tabLeavesTheOutputBox() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    auto* output = ui.control<OutputBox>(controls::outputBox);
    output->setFocus();
    // Tab must move focus on rather than insert a tab character, which the empty text confirms.
    QTest::keyClick(output, Qt::Key_Tab);
    QCOMPARE(focusName(), utf8(controls::faceValueCodeBox));
    QCOMPARE(output->text(), QString());
}

void KeyboardTest::radioArrows_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");
    using namespace cardgen::controls;
    // Down and Right go forward and Up and Left go back through the six radios in kFocusOrder's
    // sequence, wrapping at both ends.
    QTest::addRow("down from digits+lower wraps to digits")
        << utf8(digitsLowerRadio) << int(Qt::Key_Down) << utf8(digitsRadio);
    QTest::addRow("up from digits wraps to digits+lower")
        << utf8(digitsRadio) << int(Qt::Key_Up) << utf8(digitsLowerRadio);
    QTest::addRow("right from digits goes to lower")
        << utf8(digitsRadio) << int(Qt::Key_Right) << utf8(lowerLettersRadio);
    QTest::addRow("left from mixed goes to upper")
        << utf8(mixedCaseRadio) << int(Qt::Key_Left) << utf8(upperLettersRadio);
    QTest::addRow("down from upper crosses the column to mixed")
        << utf8(upperLettersRadio) << int(Qt::Key_Down) << utf8(mixedCaseRadio);
    QTest::addRow("down from mixed goes to digits+upper")
        << utf8(mixedCaseRadio) << int(Qt::Key_Down) << utf8(digitsUpperRadio);
}

void KeyboardTest::radioArrows() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    WindowUnderTest ui;
    QVERIFY(ui.active());
    auto* start = ui.window->findChild<QRadioButton*>(from);
    auto* target = ui.window->findChild<QRadioButton*>(to);
    QVERIFY(start && target);
    start->setFocus();
    // Qt::Key(key) turns the int column back into a key; the table stores keys as int.
    QTest::keyClick(start, Qt::Key(key));
    QCOMPARE(focusName(), to);
    // The arrow both moves focus and checks the target. The count below confirms that the group
    // stays exclusive, with exactly one radio checked.
    QVERIFY(target->isChecked());
    const auto radios = ui.window->findChildren<QRadioButton*>();
    QCOMPARE(std::count_if(radios.begin(), radios.end(), [](QRadioButton* r) { return r->isChecked(); }), 1);
}

void KeyboardTest::arrowsKeepTheirUseInEditBoxes() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    auto* box = ui.control<CodeLineEdit>(controls::faceValueCodeBox);
    // The caret starts at 0, so Right moves it to 1. Down has nothing to do in a single-line box
    // and must not move focus to another control.
    QTest::keyClick(box, Qt::Key_Right);
    QCOMPARE(box->cursorPosition(), 1);
    QTest::keyClick(box, Qt::Key_Down);
    QCOMPARE(focusName(), utf8(controls::faceValueCodeBox));
}

void KeyboardTest::escapeCloses() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    QTest::keyClick(ui.control<QWidget>(controls::countBox), Qt::Key_Escape);
    QVERIFY(!ui.window->isVisible());
    // After Esc the window is not just hidden: pumpEvents reports false, as it does after a close.
    QVERIFY(ui.window->isGone());
    QVERIFY(!ui.window->port().pumpEvents());
}

void KeyboardTest::escapeWithModifiersDoesNotClose() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    // Visibility is checked again after each modified press, so the first combination that closes
    // the window is the one that fails.
    for (const auto modifier : {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}) {
        QTest::keyClick(ui.control<QWidget>(controls::digitsRadio), Qt::Key_Escape, modifier);
        QVERIFY(ui.window->isVisible());
    }
}

void KeyboardTest::enterStartsNothing() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    for (const auto name : {controls::generateButton, controls::exportButton, controls::exitButton}) {
        auto* button = ui.control<QPushButton>(name);
        QSignalSpy clicks(button, &QPushButton::clicked);
        button->setFocus();
        // Both Return and keypad Enter are tried. Neither may click the focused button or move
        // focus, and even the exit button leaves the window open.
        QTest::keyClick(button, Qt::Key_Return);
        QTest::keyClick(button, Qt::Key_Enter);
        QCOMPARE(clicks.count(), 0);
        QCOMPARE(focusName(), utf8(name));
    }
    QVERIFY(ui.window->isVisible());
}

void KeyboardTest::focusReturnsOnReactivation() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    ui.control<QWidget>(controls::sequenceBox)->setFocus();
    // A second top-level window takes activation away. On the way back, the window must restore
    // focus to the box that had it before, not to the first box.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    ui.window->activateWindow();
    QVERIFY(ui.active());
    QCOMPARE(focusName(), utf8(controls::sequenceBox));
}

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"
