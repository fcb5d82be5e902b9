// Hostile input in the window: floods of text through every way in, keys typed
// with modifiers, characters that GBK cannot hold, the largest count, every
// password length limit in every class, and the buttons and the close box
// pressed while a batch runs.
#include "UiTestSupport.h"
#include "platform/SecureBytes.h"
#include "ui/CodeLineEdit.h"
#include "ui/ControlNames.h"
#include "ui/ProgressBar.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

using namespace cardgen;
using cardgen::testing::outputBytes;
using cardgen::testing::utf8;
using cardgen::testing::WindowUnderTest;

namespace {

// Flood length in UTF-16 code units: 10 × 1024 × 1024 = 10485760, which is reached by digits and
// by emoji alike.
constexpr qsizetype kFloodSize = 10 * 1024 * 1024;
// The face-value and batch codes the window starts with, joined; every card of a default run
// begins with these ten bytes.
const QByteArray kDefaultCodes = "56M5FA1B2C";

// Text of the box after a run of count cards; arg writes the count in decimal without grouping.
QString createdMessage(int count) {
    return QStringLiteral("创建成功：你当前生成的卡号密码共计 %1 个").arg(count);
}

// The list's lines without their CR LF. Every line must end in CR LF and hold no
// other line break and no zero byte.
void splitList(const QByteArray& bytes, QList<QByteArray>& lines) {
    // Fills lines instead of returning them, because QVERIFY2 can only be used in a function
    // returning void; after a failure the caller carries on with the lines gathered so far.
    lines.clear();
    qsizetype start = 0;
    while (start < bytes.size()) {
        // indexOf gives -1 once no LF is left, so a last line without a break fails the check
        // below, as does an LF with no CR before it.
        const qsizetype end = bytes.indexOf('\n', start);
        QVERIFY2(end > start && bytes[end - 1] == '\r', qPrintable(QString("line %1").arg(lines.size() + 1)));
        // The line runs from start up to, but not including, the CR at end - 1.
        const QByteArray line = bytes.mid(start, end - 1 - start);
        QVERIFY2(!line.contains('\r') && !line.contains('\0'), line.constData());
        lines.append(line);
        start = end + 1;
    }
}

QByteArray sequenceNumber(qint64 number, int width) {
    // Pads with zeros on the left up to width; a number with more digits than width is kept whole.
    return QByteArray::number(number).rightJustified(width, '0');
}

// Lines card + two spaces + password, the cards numbered from 1 with the default
// codes; gives the passwords.
void verifyDefaultCards(const QList<QByteArray>& lines, QList<QByteArray>& passwords) {
    passwords.clear();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Cards are numbered from 1: line i holds sequence i + 1 padded to five digits, then two
        // spaces, then the password.
        const QByteArray expected = kDefaultCodes + sequenceNumber(i + 1, 5) + "  ";
        QVERIFY2(lines[i].startsWith(expected), lines[i].constData());
        passwords.append(lines[i].mid(expected.size()));
    }
}

void verifyEightDigits(const QList<QByteArray>& passwords) {
    for (const QByteArray& password : passwords) {
        QCOMPARE(password.size(), qsizetype{8});
        QVERIFY2(std::all_of(password.cbegin(), password.cend(), [](char c) { return c >= '0' && c <= '9'; }),
                 password.constData());
    }
}

// The routes by which a flood reaches a code box.
enum class Route { PasteShortcut, ShiftInsert, InputMethodCommit, OneKeyEvent };

// Each route takes a different path into the box. Ctrl+V and Shift+Insert read the clipboard, an
// input method commit arrives as one event, and OneKeyEvent carries the whole flood as the text of
// a single key press.
void deliver(CodeLineEdit* box, Route route, const QString& text) {
    switch (route) {
    case Route::PasteShortcut:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        break;
    case Route::ShiftInsert:
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        break;
    case Route::InputMethodCommit: {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(box, &event);
        break;
    }
    case Route::OneKeyEvent: {
        // The key code is Key_1 but the text is the flood, so the box has to filter by the event's
        // text, not by its key.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, text);
        QApplication::sendEvent(box, &press);
        break;
    }
    }
}

// Calls check before every line of a running batch: a queued call that posts
// itself again, as the batch's event pump sends the posted events before each line.
class EveryPump : public QObject {
public:
    // Posting starts in the constructor; because this object is the context of each queued call,
    // pending calls are dropped once it is destroyed at the end of the test.
    explicit EveryPump(std::function<void()> check) : check_(std::move(check)) { post(); }

private:
    void post() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                check_();
                // Posting again after each check keeps one call queued at all times, so check runs
                // each time the posted events are sent.
                post();
            },
            Qt::QueuedConnection);
    }

    std::function<void()> check_;
};

// What can interrupt a running batch.
enum class Interruption { ExitButton, CloseBox, GenerateButton };

} // namespace

// Registers both enums as meta-types so that they can serve as QTest data columns and be read back
// with QFETCH.
Q_DECLARE_METATYPE(Route)
Q_DECLARE_METATYPE(Interruption)

class HostileInputTest : public QObject {
    Q_OBJECT

private slots:
    void init() { testing::refuseUnansweredDialogs(); }
    void cleanup() {
        // Clears the clipboard after each row, so no 10 MB flood is left in it for the next row or
        // test.
        QGuiApplication::clipboard()->clear();
        CARDGEN_VERIFY_CLEAN_END();
    }

    void floodIsCutAtTheTypingLimit_data();
    void floodIsCutAtTheTypingLimit();
    void modifiedKeysKeepTheRules_data();
    void modifiedKeysKeepTheRules();
    void unmappableCodesInABatch_data();
    void unmappableCodesInABatch();
    void largestTypedCount();
    void passwordLengthInEveryClass_data();
    void passwordLengthInEveryClass();
    void interruptedBatch_data();
    void interruptedBatch();
};

void HostileInputTest::floodIsCutAtTheTypingLimit_data() {
    QTest::addColumn<QString>("boxName");
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("flood");
    // With cutAtLimit the box takes the flood's head up to its typing limit instead.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("cutAtLimit");

    // 1048576 copies of ten digits make exactly kFloodSize characters.
    const QString digits = QStringLiteral("1234567890").repeated(kFloodSize / 10);
    const struct {
        std::string_view box;
        const char* name;
    } boxes[] = {{controls::faceValueCodeBox, "face-value code"},
                 {controls::batchCodeBox, "batch code"},
                 {controls::sequenceBox, "sequence"},
                 {controls::passwordLengthBox, "password length"},
                 {controls::countBox, "count"}};
    // Every box gets the paste route with cutAtLimit set, so the expected text comes from that
    // box's own limit when the row runs.
    for (const auto& box : boxes) {
        QTest::addRow("10 MB of digits pasted into the %s", box.name)
            << utf8(box.box) << Route::PasteShortcut << digits << QString() << true;
    }
    // Every box is the same kind of box; the other ways in need one box each.
    const struct {
        const char* name;
        Route route;
    } routes[] = {{"shift insert", Route::ShiftInsert},
                  {"input method commit", Route::InputMethodCommit},
                  {"one key event", Route::OneKeyEvent}};
    for (const auto& route : routes) {
        QTest::addRow("10 MB of digits by %s", route.name)
            << utf8(controls::countBox) << route.route << digits << QString() << true;
    }

    // Pasted text is not filtered; the cut falls between the halves of a pair.
    const QString emoji = QStringLiteral("😀").repeated(kFloodSize / 2);
    QTest::addRow("10 MB of emoji pasted, cut before a split pair")
        << utf8(controls::countBox) << Route::PasteShortcut << emoji << QStringLiteral("😀😀") << false;
    // Typed text is filtered first: nothing of it is a digit.
    QTest::addRow("10 MB of emoji typed at once")
        << utf8(controls::countBox) << Route::OneKeyEvent << emoji << QString() << false;
    // A paste that begins with a line break leaves the box empty rather than taking the digits
    // after it; a paste of only CRs does the same.
    QTest::addRow("10 MB after a line break pastes nothing")
        << utf8(controls::countBox) << Route::PasteShortcut << QString("\n" + digits) << QString() << false;
    QTest::addRow("10 MB of line breaks pastes nothing")
        << utf8(controls::sequenceBox) << Route::PasteShortcut << QString(kFloodSize, u'\r') << QString()
        << false;
}

void HostileInputTest::floodIsCutAtTheTypingLimit() {
    QFETCH(QString, boxName);
    QFETCH(Route, route);
    QFETCH(QString, flood);
    QFETCH(QString, expected);
    QFETCH(bool, cutAtLimit);
    WindowUnderTest ui;
    QVERIFY(ui.active());
    auto* box = ui.window->findChild<CodeLineEdit*>(boxName);
    QVERIFY(box);
    box->setFocus();
    box->clear();
    if (cutAtLimit)
        expected = flood.first(box->typingLimit());

    deliver(box, route, flood);
    QCOMPARE(box->text(), expected);
    // Releases the flood's memory before the follow-up typing.
    flood.clear();

    // The box stays usable: typing, erasing and the limit work as before.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "-7");
    QCOMPARE(box->text(), QString("-7"));
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(box->text(), QString("-"));
    QTest::keyClicks(box, "123456789");
    // Typing past the limit keeps only the first typingLimit characters; in the count box, with
    // five, that leaves '-1234'.
    QCOMPARE(box->text(), QString("-123456789").first(box->typingLimit()));
}

void HostileInputTest::modifiedKeysKeepTheRules_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each row sends one key press with modifiers to the count box; 99999 fills its five-character
    // limit, so Alt gives no way past it.
    QTest::addRow("alt digit past the limit")
        << "99999" << Qt::KeyboardModifiers(Qt::AltModifier) << int(Qt::Key_5) << "5"
        << "99999";
    QTest::addRow("alt digit within the limit")
        << "" << Qt::KeyboardModifiers(Qt::AltModifier) << int(Qt::Key_5) << "5"
        << "5";
    // Key_unknown with several characters tests text that arrives with no key code to match it.
    QTest::addRow("alt text cut at the limit")
        << "" << Qt::KeyboardModifiers(Qt::AltModifier) << int(Qt::Key_unknown) << "123456789"
        << "12345";
    // Text that is not a digit is dropped, whatever the modifiers.
    QTest::addRow("altgr euro sign dropped")
        << "1" << (Qt::ControlModifier | Qt::AltModifier) << int(Qt::Key_E) << "€"
        << "1";
    QTest::addRow("meta letter dropped")
        << "1" << Qt::KeyboardModifiers(Qt::MetaModifier) << int(Qt::Key_A) << "a"
        << "1";
    QTest::addRow("ctrl shift zero-width joiner dropped")
        << "1" << (Qt::ControlModifier | Qt::ShiftModifier) << int(Qt::Key_unknown) << "\u200D"
        << "1";
    QTest::addRow("ctrl keypad digit past the limit")
        << "99999" << (Qt::ControlModifier | Qt::KeypadModifier) << int(Qt::Key_5) << "5"
        << "99999";
}

void HostileInputTest::modifiedKeysKeepTheRules() {
    QFETCH(QString, start);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    WindowUnderTest ui;
    QVERIFY(ui.active());
    auto* box = ui.control<CodeLineEdit>(controls::countBox);
    box->setFocus();
    box->setText(start);
    // The event is built by hand so that modifier and text combinations no real keyboard would
    // send can still be tried.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(box, &press);
    QCOMPARE(box->text(), expected);
}

void HostileInputTest::unmappableCodesInABatch_data() {
    QTest::addColumn<QString>("faceValueCode");
    QTest::addColumn<QString>("batchCode");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QByteArray>("expectedCodes");
    QTest::addColumn<int>("firstNumber");
    QTest::addColumn<int>("width");

    // Lone surrogate halves, built from single code units, that UTF-16 never allows to stand
    // alone.
    const QString loneHigh(QChar(0xD83D));
    const QString loneLow(QChar(0xDE00));
    // expectedCodes is the byte string each card must begin with; each character the encoding
    // cannot hold becomes one '?'.
    QTest::addRow("emoji in the face-value code") << "😀"
                                                  << "A1B2C"
                                                  << "00001" << QByteArray("?A1B2C") << 1 << 5;
    QTest::addRow("CJK extension B in the batch code") << "56M5F"
                                                       << "𠀀𠀀"
                                                       << "00001" << QByteArray("56M5F??") << 1 << 5;
    // A sequence with no leading digit reads as 0; width is the byte length of the encoded
    // sequence, so one '?' makes it one wide and the cards run 0, 1, 2.
    QTest::addRow("emoji sequence reads as 0, one byte wide") << "56M5F"
                                                              << "A1B2C"
                                                              << "😀" << kDefaultCodes << 0 << 1;
    QTest::addRow("Chinese sequence reads as 0, two bytes wide") << "56M5F"
                                                                 << "A1B2C"
                                                                 << "中" << kDefaultCodes << 0 << 2;
    QTest::addRow("every code unmappable") << "😀🚀"
                                           << "𠀀"
                                           << "😀😀0" << QByteArray("???") << 0 << 3;
    QTest::addRow("Chinese beside emoji") << "中😀文"
                                          << ""
                                          << "7" << QByteArray("\xd6\xd0?\xce\xc4") << 7 << 1;
    QTest::addRow("lone surrogates") << loneHigh + "1" << loneLow << "1" << QByteArray("?1?") << 1 << 1;
    QTest::addRow("euro sign is one GBK byte") << "€"
                                               << "A1B2C"
                                               << "00001" << QByteArray(1, '\x80') + "A1B2C" << 1 << 5;
    // A zero character ends a code: '5', zero, '6' gives only '5', a lone zero gives nothing, and
    // '001' still starts at 1 with width 3.
    QTest::addRow("zero character ends a code")
        << QString::fromLatin1("5\0006", 3) << QString(QChar(0)) << "001" << QByteArray("5") << 1 << 3;
}

void HostileInputTest::unmappableCodesInABatch() {
    QFETCH(QString, faceValueCode);
    QFETCH(QString, batchCode);
    QFETCH(QString, sequence);
    QFETCH(QByteArray, expectedCodes);
    QFETCH(int, firstNumber);
    QFETCH(int, width);
    WindowUnderTest ui;
    ui.window->prepare(QRect(0, 0, 1024, 768));
    ui.control<CodeLineEdit>(controls::faceValueCodeBox)->setText(faceValueCode);
    ui.control<CodeLineEdit>(controls::batchCodeBox)->setText(batchCode);
    ui.control<CodeLineEdit>(controls::sequenceBox)->setText(sequence);
    // Three cards keep each row's list small.
    ui.control<CodeLineEdit>(controls::countBox)->setText("3");

    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    ui.control<QPushButton>(controls::generateButton)->click();
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList{createdMessage(3)});

    QList<QByteArray> lines;
    splitList(outputBytes(*ui.window), lines);
    QCOMPARE(lines.size(), qsizetype{3});
    // Each card is the codes, the number padded to width and two spaces, followed by an
    // eight-character password.
    for (int i = 0; i < 3; ++i) {
        const QByteArray card = expectedCodes + sequenceNumber(firstNumber + i, width) + "  ";
        QCOMPARE(lines[i].first(card.size()), card);
        QCOMPARE(lines[i].size(), card.size() + 8);
    }
    // The codes stay in their boxes as they were set.
    QCOMPARE(ui.control<CodeLineEdit>(controls::faceValueCodeBox)->text(), faceValueCode);
}

void HostileInputTest::largestTypedCount() {
    WindowUnderTest ui;
    ui.window->prepare(QRect(0, 0, 1024, 768));
    QVERIFY(ui.active());
    auto* count = ui.control<CodeLineEdit>(controls::countBox);
    count->setFocus();
    count->clear();
    // Typing six nines is cut to five, 99999, the largest count the box takes.
    QTest::keyClicks(count, "999999");
    QCOMPARE(count->text(), QString("99999"));

    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(ui.control<QPushButton>(controls::generateButton), Qt::LeftButton);
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList{createdMessage(99999)});

    const QByteArray bytes = outputBytes(*ui.window);
    // Each line is 10 code bytes + 5 sequence digits + 2 spaces + 8 password digits + CR LF = 27
    // bytes, so 99999 lines make 2699973 bytes.
    QCOMPARE(bytes.size(), qsizetype{27} * 99999);
    QList<QByteArray> lines;
    splitList(bytes, lines);
    QCOMPARE(lines.size(), qsizetype{99999});
    QList<QByteArray> passwords;
    verifyDefaultCards(lines, passwords);
    verifyEightDigits(passwords);
    // The bar cannot count past 32767; it ends full.
    QCOMPARE(ui.window->progressBar().position(), 32767);
    QCOMPARE(ui.window->progressBar().value(), ui.window->progressBar().maximum());
}

void HostileInputTest::passwordLengthInEveryClass_data() {
    QTest::addColumn<QString>("radioName");
    QTest::addColumn<int>("length");
    QTest::addColumn<QStringList>("kinds");

    const QString digits = "0123456789";
    // The letter alphabets used in the checks run from a to x, 24 letters in each case.
    const QString lower = "abcdefghijklmnopqrstuvwx";
    const QString upper = lower.toUpper();
    const struct {
        std::string_view radio;
        const char* name;
        QStringList kinds;
    } classes[] = {
        {controls::digitsRadio, "digits", {digits}},
        {controls::lowerLettersRadio, "lower letters", {lower}},
        {controls::upperLettersRadio, "upper letters", {upper}},
        {controls::mixedCaseRadio, "mixed case", {lower, upper}},
        {controls::digitsUpperRadio, "digits and upper", {digits, upper}},
        {controls::digitsLowerRadio, "digits and lower", {digits, lower}},
    };
    for (const auto& passwordClass : classes) {
        // Five lengths across six classes make 30 rows: 0, 1, the default 8, and 99 and 100 at the
        // top of the range.
        for (const int length : {0, 1, 8, 99, 100}) {
            QTest::addRow("%s, length %d", passwordClass.name, length)
                << utf8(passwordClass.radio) << length << passwordClass.kinds;
        }
    }
}

void HostileInputTest::passwordLengthInEveryClass() {
    QFETCH(QString, radioName);
    QFETCH(int, length);
    QFETCH(QStringList, kinds);
    constexpr int kCount = 50;
    // Builds its own window with keyedStreamBytes as the byte source instead of using the fixture.
    MainWindow window(keyedStreamBytes());
    window.prepare(QRect(0, 0, 1024, 768));
    window.findChild<QRadioButton*>(radioName)->setChecked(true);
    window.findChild<CodeLineEdit*>(utf8(controls::passwordLengthBox))->setText(QString::number(length));

    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    window.findChild<QPushButton*>(utf8(controls::generateButton))->click();
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList{createdMessage(kCount)});

    QList<QByteArray> lines;
    splitList(outputBytes(window), lines);
    QCOMPARE(lines.size(), qsizetype{kCount});
    QList<QByteArray> passwords;
    verifyDefaultCards(lines, passwords);
    const QString alphabet = kinds.join(QString());
    QString seen;
    for (const QByteArray& password : passwords) {
        // Every password must have exactly the requested length; at 0 each line ends right after
        // the two spaces.
        QCOMPARE(password.size(), qsizetype{length});
        for (const char c : password) {
            QVERIFY2(alphabet.contains(QLatin1Char(c)), password.constData());
            if (!seen.contains(QLatin1Char(c)))
                seen += QLatin1Char(c);
        }
    }
    // Enough draws that a class part, or a single character, left out would show.
    if (length >= 1) {
        for (const QString& kind : kinds)
            QVERIFY2(std::any_of(kind.cbegin(), kind.cend(), [&](QChar c) { return seen.contains(c); }),
                     qPrintable(kind));
    }
    // From length 99 on, 50 cards give at least 4950 draws, enough that every character of the
    // alphabet must appear.
    if (length >= 99)
        QCOMPARE(seen.size(), alphabet.size());
}

void HostileInputTest::interruptedBatch_data() {
    QTest::addColumn<Interruption>("interruption");
    QTest::addRow("exit button") << Interruption::ExitButton;
    QTest::addRow("close box") << Interruption::CloseBox;
    QTest::addRow("generate button") << Interruption::GenerateButton;
}

void HostileInputTest::interruptedBatch() {
    QFETCH(Interruption, interruption);
    constexpr int kCount = 3000;
    constexpr int kFirstAt = 100;
    WindowUnderTest ui;
    ui.window->prepare(QRect(0, 0, 1024, 768));
    QVERIFY(ui.active());
    ui.control<CodeLineEdit>(controls::countBox)->setText(QString::number(kCount));
    auto* generate = ui.control<QPushButton>(controls::generateButton);
    // Counts exit requests and keeps their arguments for the checks below.
    QSignalSpy exits(ui.window.get(), &MainWindow::exitRequested);

    // From the batch's event pump, once the list has 100 lines: the interruption;
    // the generate button is pressed again every 100 lines, past its disabled state.
    int pressedAt = 0;
    int presses = 0;
    const EveryPump watcher([&] {
        const int line = ui.window->progressBar().position();
        if (!ui.window->isBatchRunning() || line < kFirstAt * (presses + 1))
            return;
        ++presses;
        // Records the line of the first interruption; the test requires exactly 100, which holds
        // only if the check runs before every line.
        if (pressedAt == 0)
            pressedAt = line;
        switch (interruption) {
        case Interruption::ExitButton:
            QTest::mouseClick(ui.control<QPushButton>(controls::exitButton), Qt::LeftButton);
            break;
        case Interruption::CloseBox:
            // Closes through the window handle, the way the window system's close box does, rather
            // than through QWidget::close.
            ui.window->windowHandle()->close();
            break;
        case Interruption::GenerateButton:
            QTest::mouseClick(generate, Qt::LeftButton);
            // Also emits clicked directly, because a disabled button ignores the mouse click; the
            // run must ignore both.
            emit generate->clicked();
            break;
        }
    });
    // Only the generate case lets the batch finish, so only that case needs an answer ready for
    // the closing box.
    if (interruption == Interruption::GenerateButton)
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
    // The checks below follow straight after this click, so the whole batch, interruptions
    // included, takes place inside it.
    QTest::mouseClick(generate, Qt::LeftButton);

    QCOMPARE(pressedAt, kFirstAt);
    QVERIFY(!ui.window->isBatchRunning());
    QList<QByteArray> lines;
    splitList(outputBytes(*ui.window), lines);
    QList<QByteArray> passwords;
    verifyDefaultCards(lines, passwords);
    verifyEightDigits(passwords);

    switch (interruption) {
    case Interruption::ExitButton:
        QCOMPARE(exits.count(), 1);
        // The exit request must carry 0 as its argument.
        QCOMPARE(exits.front().front().toInt(), 0);
        break;
    case Interruption::CloseBox:
        QVERIFY(ui.window->isGone());
        QVERIFY(!ui.window->isVisible());
        QCOMPARE(exits.count(), 0);
        break;
    case Interruption::GenerateButton:
        // Ignored: one run, each card once, one closing message.
        QCOMPARE(presses, kCount / kFirstAt - 1);
        QCOMPARE(lines.size(), qsizetype{kCount});
        QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList{createdMessage(kCount)});
        QVERIFY(generate->isEnabled());
        ui.window->close();
        return;
    }
    // Stopped where it was: no closing message, the lines made so far kept whole.
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList());
    QCOMPARE(lines.size(), qsizetype{kFirstAt});
    ui.window->close();
}

QTEST_MAIN(HostileInputTest)
#include "HostileInputTest.moc"
