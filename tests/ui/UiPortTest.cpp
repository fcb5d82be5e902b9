// The window operations that the batch run and the export call (UiPort).
#include "UiTestSupport.h"
#include "usecases/ControlNames.h"
#include "ui/GbkText.h"
#include "ui/OutputBox.h"
#include "ui/ProgressBar.h"
#include "ui/SaveDialog.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <string>

using namespace cardgen;
using cardgen::testing::WindowUnderTest;

namespace {

// "中文" and "信息" in GBK.
constexpr std::string_view kChineseGbk = "\xd6\xd0\xce\xc4";

} // namespace

class UiPortTest : public QObject {
    Q_OBJECT

private slots:
    void init() { testing::refuseUnansweredDialogs(); }
    void cleanup() { CARDGEN_VERIFY_CLEAN_END(); }

    void readTextGivesGbk_data();
    void readTextGivesGbk();
    void readTextOfUnknownControlIsEmpty();
    void isCheckedFollowsTheRadioButtons();
    void outputKeepsBytesExactly();
    void appendOutputThenReadText();
    void appendToShownBoxShowsTheLinesWithoutUndo();
    void userEditOfShownBoxIsTheContent();
    void progressClamping_data();
    void progressClamping();
    void progressWithEqualBoundsIsAnEmptyBar();
    void progressRepaintsOnlyWhenTheFillChanges();
    void pumpEventsDispatchesWhatWaits();
    void pumpEventsIsFalseOnceClosed();
    void exitProgramStopsThePumpAndAsksToExit();
    void showInfoShowsTheText();
    void showInfoBoxIsApplicationModal();
    void chooseSaveFileConfiguresTheDialog();
    void chooseSaveFileKeepsThePathAcrossCancel();
    void realDialogAddsTheDefaultSuffix();
};

void UiPortTest::readTextGivesGbk_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("gbk");
    QTest::addRow("ascii") << "56M5F" << QByteArray("56M5F");
    QTest::addRow("chinese") << "中文" << QByteArray(kChineseGbk.data(), kChineseGbk.size());
    // The literal is split so that the hex escape ends before b; written as one string, b would be
    // read as a further hex digit.
    QTest::addRow("mixed") << "a中b"
                           << QByteArray("a\xd6\xd0"
                                         "b");
    // A character with no GBK form becomes a single ?, even an emoji that takes two UTF-16 units.
    QTest::addRow("emoji has no GBK form") << "1\U0001F600" << QByteArray("1?");
    QTest::addRow("hangul has no GBK form") << "한2" << QByteArray("?2");
    QTest::addRow("empty") << "" << QByteArray();
}

void UiPortTest::readTextGivesGbk() {
    QFETCH(QString, shown);
    QFETCH(QByteArray, gbk);
    WindowUnderTest ui;
    ui.control<QLineEdit>(controls::sequenceBox)->setText(shown);
    // readText hands back the box's text as GBK bytes, which are compared byte for byte.
    const TextValue text = ui.window->port().readText(controls::sequenceBox);
    QCOMPARE(QByteArray(text.c_str(), static_cast<qsizetype>(text.size())), gbk);
    // And back: what GBK holds comes out as it went in.
    if (!gbk.contains('?'))
        QCOMPARE(qStringFromGbk(text.bytes()), shown);
}

void UiPortTest::readTextOfUnknownControlIsEmpty() {
    WindowUnderTest ui;
    // An unknown name yields empty text and false rather than failing. isChecked on a control that
    // is not a radio button is false too.
    QVERIFY(ui.window->port().readText("no such box").empty());
    QVERIFY(!ui.window->port().isChecked("no such radio"));
    QVERIFY(!ui.window->port().isChecked(controls::countBox));
}

void UiPortTest::isCheckedFollowsTheRadioButtons() {
    WindowUnderTest ui;
    QVERIFY(ui.window->port().isChecked(controls::digitsRadio));
    // The radios form one exclusive group, so checking another one clears the digits radio.
    ui.control<QRadioButton>(controls::digitsUpperRadio)->setChecked(true);
    QVERIFY(!ui.window->port().isChecked(controls::digitsRadio));
    QVERIFY(ui.window->port().isChecked(controls::digitsUpperRadio));
}

void UiPortTest::outputKeepsBytesExactly() {
    WindowUnderTest ui;
    // prepare narrows the window and hides the output box, so the bytes pass through a box that is
    // never shown.
    ui.window->prepare(QRect(0, 0, 1024, 768));
    // A lone LF, a lone CR and a byte GBK cannot decode all survive.
    const std::string bytes = std::string(kChineseGbk) + "x\ny\rz\xff\r\n";
    ui.window->port().setOutputText(TextValue(bytes));
    // readText returns exactly the bytes given, and an empty TextValue then clears the content.
    QCOMPARE(ui.window->port().readText(controls::outputBox).bytes(), std::string_view(bytes));
    ui.window->port().setOutputText(TextValue());
    QVERIFY(ui.window->port().readText(controls::outputBox).empty());
}

void UiPortTest::appendOutputThenReadText() {
    WindowUnderTest ui;
    ui.window->prepare(QRect(0, 0, 1024, 768));
    ui.window->port().setOutputText(TextValue("old\r\n"));
    // The empty set clears the earlier content, so only the appends below remain.
    ui.window->port().setOutputText(TextValue());
    ui.window->port().appendOutput("first  1\r\n");
    ui.window->port().appendOutput(std::string(kChineseGbk) + "\r\n");
    // This view holds 8 bytes, with a NUL after cut. The read-back ends at cut, so nothing from
    // the NUL on is appended.
    ui.window->port().appendOutput(std::string_view("cut\0here", 8));
    QCOMPARE(ui.window->port().readText(controls::outputBox).bytes(),
             std::string_view("first  1\r\n" + std::string(kChineseGbk) + "\r\ncut"));
    // The narrowed window never shows the box, yet the widget's text is there on request.
    auto* output = ui.control<OutputBox>(controls::outputBox);
    QVERIFY(!output->isVisible());
    // The widget shows each CR LF as one line break and the GBK bytes decoded.
    QCOMPARE(output->text(), QString("first  1\n中文\ncut"));
}

void UiPortTest::appendToShownBoxShowsTheLinesWithoutUndo() {
    WindowUnderTest ui;
    auto* output = ui.control<OutputBox>(controls::outputBox);
    // Without prepare the box is shown, so appends must update what it displays.
    QVERIFY(output->isVisible());
    ui.window->port().setOutputText(TextValue());
    ui.window->port().appendOutput("line 1\r\n");
    ui.window->port().appendOutput("line 2\r\n");
    QCOMPARE(output->toPlainText(), QString("line 1\nline 2\n"));
    // Appends are not undoable, and the caret ends after the last character. characterCount
    // includes the document's final paragraph separator, hence the - 1.
    QVERIFY(!output->document()->isUndoAvailable());
    QCOMPARE(output->textCursor().position(), output->document()->characterCount() - 1);
    QCOMPARE(ui.window->port().readText(controls::outputBox).bytes(),
             std::string_view("line 1\r\nline 2\r\n"));
}

void UiPortTest::userEditOfShownBoxIsTheContent() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    auto* output = ui.control<OutputBox>(controls::outputBox);
    ui.window->port().appendOutput("ab\r\n");
    output->setFocus();
    output->moveCursor(QTextCursor::End);
    QTest::keyClicks(output, "cd");
    QTest::keyClick(output, Qt::Key_Return);
    // Typed text and Return count as content and read back with CR LF line ends; a later append
    // goes after them.
    QCOMPARE(ui.window->port().readText(controls::outputBox).bytes(), std::string_view("ab\r\ncd\r\n"));
    ui.window->port().appendOutput("ef\r\n");
    QCOMPARE(ui.window->port().readText(controls::outputBox).bytes(), std::string_view("ab\r\ncd\r\nef\r\n"));
    QCOMPARE(output->toPlainText(), QString("ab\ncd\nef\n"));
}

void UiPortTest::progressClamping_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("expected");
    // The columns are the two range arguments and the position, then the expected lower bound,
    // upper bound and position.
    QTest::addRow("inside") << 0 << 50 << 25 << 0 << 50 << 25;
    // The lower bound -5 rises to 0, the upper 40000 falls to 32767, and position 50000 falls to
    // that new top.
    QTest::addRow("bounds and position clamped to 32767") << -5 << 40000 << 50000 << 0 << 32767 << 32767;
    QTest::addRow("negative position is 0") << 0 << 100 << -3 << 0 << 100 << 0;
    // Bounds given high then low are reordered to 10..100. Positions outside that span are clamped
    // into it, so 5 becomes 10 and 200 becomes 100.
    QTest::addRow("swapped bounds span the same") << 100 << 10 << 50 << 10 << 100 << 50;
    QTest::addRow("below swapped bounds rises") << 100 << 10 << 5 << 10 << 100 << 10;
    QTest::addRow("above swapped bounds falls") << 100 << 10 << 200 << 10 << 100 << 100;
    QTest::addRow("largest count") << 0 << 2147483647 << 2147483647 << 0 << 32767 << 32767;
    // With both bounds 0, any position is held at 0.
    QTest::addRow("equal bounds hold the position") << 0 << 0 << 7 << 0 << 0 << 0;
}

void UiPortTest::progressClamping() {
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, position);
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, expected);
    WindowUnderTest ui;
    ui.window->port().setProgressRange(first, second);
    ui.window->port().setProgressPosition(position);
    const ProgressBar& bar = ui.window->progressBar();
    // lowerBound, upperBound and position report the port's values. The next test shows that these
    // can differ from the widget's minimum and maximum.
    QCOMPARE(bar.lowerBound(), lower);
    QCOMPARE(bar.upperBound(), upper);
    QCOMPARE(bar.position(), expected);
}

void UiPortTest::progressWithEqualBoundsIsAnEmptyBar() {
    WindowUnderTest ui;
    // (0, -3) reorders to -3..0 and, with negatives raised to 0, collapses to 0..0, like the last
    // data row.
    ui.window->port().setProgressRange(0, -3);
    ui.window->port().setProgressPosition(0);
    const ProgressBar& bar = ui.window->progressBar();
    // A range of 0..0 would turn the bar into a busy indicator.
    QVERIFY(bar.maximum() > bar.minimum());
    QCOMPARE(bar.value(), bar.minimum());
}

void UiPortTest::progressRepaintsOnlyWhenTheFillChanges() {
    WindowUnderTest ui;
    ProgressBar& bar = ui.window->progressBar();
    QSignalSpy shown(&bar, &QProgressBar::valueChanged);
    // If every step reached the widget, the 30000 steps on the 248-wide bar would signal 30000
    // times. The bound of width + 1 allows updates only when the filled length changes.
    ui.window->port().setProgressRange(0, 30000);
    for (int i = 1; i <= 30000; ++i)
        ui.window->port().setProgressPosition(i);
    QCOMPARE(bar.position(), 30000);
    // The last step still reaches the widget, so the bar ends full.
    QCOMPARE(bar.value(), 30000);
    QVERIFY2(shown.count() <= bar.width() + 1, qPrintable(QString::number(shown.count())));
}

void UiPortTest::pumpEventsDispatchesWhatWaits() {
    WindowUnderTest ui;
    bool posted = false;
    bool timer = false;
    // A queued call and a zero-delay timer both wait for the event loop.
    QMetaObject::invokeMethod(
        this, [&posted] { posted = true; }, Qt::QueuedConnection);
    QTimer::singleShot(0, this, [&timer] { timer = true; });
    // One pump dispatches the queued call. The timer may need more rounds, so QTRY_VERIFY keeps
    // pumping until it fires or the default timeout ends.
    QVERIFY(ui.window->port().pumpEvents());
    QVERIFY(posted);
    QTRY_VERIFY(ui.window->port().pumpEvents() && timer);
}

void UiPortTest::pumpEventsIsFalseOnceClosed() {
    WindowUnderTest ui;
    QVERIFY(ui.window->port().pumpEvents());
    ui.window->close();
    // Once the window is closed, pumpEvents stays false on every later call.
    QVERIFY(!ui.window->port().pumpEvents());
    QVERIFY(!ui.window->port().pumpEvents());
}

void UiPortTest::exitProgramStopsThePumpAndAsksToExit() {
    WindowUnderTest ui;
    QSignalSpy exits(ui.window.get(), &MainWindow::exitRequested);
    // exitProgram emits exitRequested once, with the code as its argument, and pumpEvents turns
    // false at once.
    ui.window->exitProgram(0);
    QCOMPARE(exits.count(), 1);
    QCOMPARE(exits.front().front().toInt(), 0);
    QVERIFY(!ui.window->port().pumpEvents());
}

void UiPortTest::showInfoShowsTheText() {
    WindowUnderTest ui;
    // The answer is set up front, so no real box waits. The recorded text is the GBK input
    // decoded, suffix included.
    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    ui.window->port().showInfo(TextValue(std::string(kChineseGbk) + " 50"));
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList{"中文 50"});
}

void UiPortTest::showInfoBoxIsApplicationModal() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    // Lets the real message box appear; refusal is switched back on after showInfo returns.
    DialogSeam::setRefuseUnexpected(false);
    bool inspected = false;
    // showInfo blocks in the box's modal loop, where this zero-delay timer fires. Clicking Ok ends
    // that loop and lets showInfo return.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QString("信息："));
        QCOMPARE(box->text(), QString("中文"));
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(box->parentWidget(), nullptr);
        inspected = true;
        box->button(QMessageBox::Ok)->click();
    });
    ui.window->port().showInfo(TextValue(kChineseGbk));
    DialogSeam::setRefuseUnexpected(true);
    // Proves that the timer ran while the box was up.
    QVERIFY(inspected);
}

void UiPortTest::chooseSaveFileConfiguresTheDialog() {
    WindowUnderTest ui;
    // The dialog is answered in advance with this name, non-ASCII folder included, and
    // chooseSaveFile must return it unchanged.
    SaveFileDialogs::setNextFileName(QString("/tmp/目录/list.Txt"));
    const auto chosen = ui.window->port().chooseSaveFile();
    QVERIFY(chosen);
    QCOMPARE(chosen->string(), std::string("/tmp/目录/list.Txt"));
    // takeAnswered records one entry per dialog shown, with the settings that dialog was
    // configured with.
    const auto shown = SaveFileDialogs::takeAnswered();
    QCOMPARE(shown.size(), std::size_t{1});
    QCOMPARE(shown[0].title, QString("选择导出的卡号密码保存路径"));
    QCOMPARE(shown[0].nameFilters, QStringList({"文本 (*.Txt)", "所有文件 (*.*)"}));
    QCOMPARE(shown[0].selectedNameFilter, QString("文本 (*.Txt)"));
    QCOMPARE(shown[0].defaultSuffix, QString("Txt"));
    QVERIFY(shown[0].confirmsOverwrite);
}

void UiPortTest::chooseSaveFileKeepsThePathAcrossCancel() {
    WindowUnderTest ui;
    QTemporaryDir dir;
    const QString path = dir.filePath("first.Txt");
    SaveFileDialogs::setNextFileName(path);
    QVERIFY(ui.window->port().chooseSaveFile());
    // nullopt answers the next dialog as cancelled, so chooseSaveFile returns nothing.
    SaveFileDialogs::setNextFileName(std::nullopt);
    QVERIFY(!ui.window->port().chooseSaveFile());
    SaveFileDialogs::setNextFileName(std::nullopt);
    QVERIFY(!ui.window->port().chooseSaveFile());
    const auto shown = SaveFileDialogs::takeAnswered();
    QCOMPARE(shown.size(), std::size_t{3});
    // Each later dialog opens preselected on the first chosen path, and cancelling leaves both
    // lastPath and the stored file name on it.
    QCOMPARE(shown[1].selectedFiles, QStringList{path});
    QCOMPARE(shown[2].selectedFiles, QStringList{path});
    QCOMPARE(ui.window->saveDialog().lastPath(), path);
    QCOMPARE(qStringFromGbk(ui.window->saveDialog().settings().fileName), path);
}

void UiPortTest::realDialogAddsTheDefaultSuffix() {
    QTemporaryDir dir;
    SaveDialog settings;
    QFileDialog dialog;
    // configure sets up a real, non-native QFileDialog in save mode, so the suffix behaviour below
    // is Qt's own.
    settings.configure(dialog);
    QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
    QVERIFY(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.setDirectory(dir.path());
    // A name without a suffix gets the default Txt appended. A name that already has a suffix
    // keeps it, even a lower-case txt.
    dialog.selectFile("list");
    QCOMPARE(dialog.selectedFiles(), QStringList{dir.filePath("list.Txt")});
    dialog.selectFile("notes.txt");
    QCOMPARE(dialog.selectedFiles(), QStringList{dir.filePath("notes.txt")});
}

QTEST_MAIN(UiPortTest)
#include "UiPortTest.moc"
