// Whole actions through the buttons: a batch with the defaults, the export, and
// what closing or exiting does to a running batch.
#include "UiTestSupport.h"
#include "ui/ControlNames.h"
#include "ui/GbkText.h"
#include "ui/ProgressBar.h"
#include "ui/SaveDialog.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace cardgen;
using cardgen::testing::outputBytes;
using cardgen::testing::utf8;
using cardgen::testing::WindowUnderTest;

namespace {

// The message a finished batch ends with; every test here that clicks the generate button without
// setting a count expects it, so the window opens with a count of 50.
const QString kCreated50 = QStringLiteral("创建成功：你当前生成的卡号密码共计 50 个");
const QString kSaved = QStringLiteral("你当前生成的卡号密码导出保存成功");

// Checks lines "56M5FA1B2C" + sequence + two spaces + 8 digits + CR LF, numbered from 1.
void verifyDefaultLines(const QByteArray& bytes, int count) {
    // Each line is 27 bytes: 10 for the codes, 5 for the sequence, 2 spaces, 8 digits and CR LF,
    // so 50 lines make 1350 bytes.
    QCOMPARE(bytes.size(), qsizetype{27} * count);
    static const QRegularExpression line("^56M5FA1B2C(\\d{5})  \\d{8}$");
    // Splitting on LF leaves one empty piece after the last line's LF, hence count + 1 pieces with
    // an empty last one.
    const QList<QByteArray> lines = bytes.split('\n');
    QCOMPARE(lines.size(), count + 1);
    QVERIFY(lines.back().isEmpty());
    for (int i = 0; i < count; ++i) {
        QVERIFY2(lines[i].endsWith('\r'), lines[i].constData());
        // The CR is chopped off before matching, since the pattern ends at the digits.
        const auto match = line.match(QString::fromLatin1(lines[i].chopped(1)));
        QVERIFY2(match.hasMatch(), lines[i].constData());
        // Sequences run from 1, so the first line carries 00001 and line i carries i + 1.
        QCOMPARE(match.captured(1).toInt(), i + 1);
    }
}

} // namespace

class WorkflowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { testing::refuseUnansweredDialogs(); }
    void cleanup() { CARDGEN_VERIFY_CLEAN_END(); }

    void generateDefaultBatch();
    void generateButtonIsDisabledWhileRunning();
    void zeroCountDoesNothing();
    void exportWritesTheList();
    void exportCancelledWritesNothing();
    void closingDuringBatchStopsIt();
    void exitButtonDuringBatchStopsItAtOnce();
};

// The Ok is answered in advance because dialogs are refused unless answered. The click returns
// only after the batch and its closing message are done.
void WorkflowTest::generateDefaultBatch() {
    WindowUnderTest ui;
    ui.window->prepare(QRect(0, 0, 1024, 768));
    QVERIFY(ui.active());
    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(ui.control<QPushButton>(controls::generateButton), Qt::LeftButton);
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList{kCreated50});
    verifyDefaultLines(outputBytes(*ui.window), 50);
    QCOMPARE(ui.window->progressBar().position(), 50);
    QCOMPARE(ui.window->progressBar().value(), 50);
    QVERIFY(ui.control<QPushButton>(controls::generateButton)->isEnabled());
}

// The zero-delay timer fires from the events the running batch pumps, so the lambda sees the run
// in progress and clicks again inside it.
void WorkflowTest::generateButtonIsDisabledWhileRunning() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    auto* generate = ui.control<QPushButton>(controls::generateButton);
    generate->setFocus();
    bool seenRunning = false;
    QTimer::singleShot(0, this, [&] {
        seenRunning = ui.window->isBatchRunning() && !generate->isEnabled();
        // A second click inside the run starts nothing.
        generate->click();
    });
    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(generate, Qt::LeftButton);
    QVERIFY(seenRunning);
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList{kCreated50});
    QVERIFY(generate->isEnabled());
    // Focus must come back to the generate button once the run ends and the button is enabled
    // again.
    QCOMPARE(QApplication::focusWidget(), generate);
}

// Letters in the count box read as a count of 0, so nothing is generated and no message is shown;
// any message box would have been refused and recorded.
void WorkflowTest::zeroCountDoesNothing() {
    WindowUnderTest ui;
    ui.window->port().setOutputText(TextValue("kept\r\n"));
    ui.control<QLineEdit>(controls::countBox)->setText("abc");
    QTest::mouseClick(ui.control<QPushButton>(controls::generateButton), Qt::LeftButton);
    QCOMPARE(outputBytes(*ui.window), QByteArray("kept\r\n"));
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList());
}

void WorkflowTest::exportWritesTheList() {
    WindowUnderTest ui;
    ui.window->prepare(QRect(0, 0, 1024, 768));
    QVERIFY(ui.active());
    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(ui.control<QPushButton>(controls::generateButton), Qt::LeftButton);
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList{kCreated50});

    // The old file is longer than the 1350-byte list, so matching the whole contents shows that
    // the export replaces the file rather than writing over its start.
    QTemporaryDir dir;
    const QString path = dir.filePath("list.Txt");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    SaveFileDialogs::setNextFileName(path);
    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(ui.control<QPushButton>(controls::exportButton), Qt::LeftButton);
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList{kSaved});

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The file must hold exactly the output box's bytes, CR LF included.
    QCOMPARE(written, outputBytes(*ui.window));
    verifyDefaultLines(written, 50);
}

// A null file name answers the save dialog with a cancel.
void WorkflowTest::exportCancelledWritesNothing() {
    WindowUnderTest ui;
    QTemporaryDir dir;
    // The dialog opens in this folder: a save despite the cancel would land here.
    ui.window->saveDialog().settings().initialDirectory = textFromQString(dir.path());
    SaveFileDialogs::setNextFileName(std::nullopt);
    QTest::mouseClick(ui.control<QPushButton>(controls::exportButton), Qt::LeftButton);
    const std::vector<SaveFileDialogs::Shown> shown = SaveFileDialogs::takeAnswered();
    QCOMPARE(shown.size(), std::size_t{1});
    // The dialog must have opened in the folder set in the settings, given as an absolute path.
    QCOMPARE(shown[0].directory, QDir(dir.path()).absolutePath());
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList());
    // The folder stays empty, hidden entries included, and no message follows the cancel.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList());
}

// A count of 99999 keeps the batch running long enough for Escape, sent from the first pumped
// events, to land mid-run and close the window.
void WorkflowTest::closingDuringBatchStopsIt() {
    WindowUnderTest ui;
    ui.window->prepare(QRect(0, 0, 1024, 768));
    QVERIFY(ui.active());
    ui.control<QLineEdit>(controls::countBox)->setText("99999");
    QTimer::singleShot(
        0, this, [&ui] { QTest::keyClick(ui.control<QWidget>(controls::digitsRadio), Qt::Key_Escape); });
    QTest::mouseClick(ui.control<QPushButton>(controls::generateButton), Qt::LeftButton);
    QVERIFY(ui.window->isGone());
    QVERIFY(!ui.window->isVisible());
    QVERIFY(!ui.window->isBatchRunning());
    // No closing message, and the lines stop where the window went.
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList());
    // The full list would be 27 × 99999 = 2,699,973 bytes.
    QVERIFY(outputBytes(*ui.window).size() < 27 * 99999);
}

void WorkflowTest::exitButtonDuringBatchStopsItAtOnce() {
    WindowUnderTest ui;
    ui.window->prepare(QRect(0, 0, 1024, 768));
    QVERIFY(ui.active());
    ui.control<QLineEdit>(controls::countBox)->setText("99999");
    // The spy records each exitRequested emission; exactly one must come, carrying 0.
    QSignalSpy exits(ui.window.get(), &MainWindow::exitRequested);
    QTimer::singleShot(
        0, this, [&ui] { QTest::mouseClick(ui.control<QPushButton>(controls::exitButton), Qt::LeftButton); });
    QTest::mouseClick(ui.control<QPushButton>(controls::generateButton), Qt::LeftButton);
    QCOMPARE(exits.count(), 1);
    QCOMPARE(exits.front().front().toInt(), 0);
    QVERIFY(!ui.window->isBatchRunning());
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList());
    QVERIFY(outputBytes(*ui.window).size() < 27 * 99999);
    // After the exit signal the window is still open in this test; closing it here lets cleanup
    // find no top-level widget left.
    ui.window->close();
}

QTEST_MAIN(WorkflowTest)
#include "WorkflowTest.moc"
