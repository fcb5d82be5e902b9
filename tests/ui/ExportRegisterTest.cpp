// The window records each export in the register of issued batches: what it
// records, the same list again, numbers issued before, and a register it cannot use.
#include "UiTestSupport.h"
#include "register/BatchRegister.h"
#include "files/Sha256.h"
#include "ui/ControlNames.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace cardgen;
using cardgen::testing::outputBytes;
using cardgen::testing::WindowUnderTest;

namespace {

// Exact text of the box shown after a successful save; every export in these tests expects it
// first.
const QString kSaved = QStringLiteral("你当前生成的卡号密码导出保存成功");
// Text of the box shown after generating with the default count of 50.
const QString kCreated50 = QStringLiteral("创建成功：你当前生成的卡号密码共计 50 个");

// Generates with the current controls, answers the one box the run shows with Ok, and requires
// that box to be the count message.
void generate(WindowUnderTest& ui) {
    MessageBoxes::setNextAnswer(QMessageBox::Ok);
    QTest::mouseClick(ui.control<QPushButton>(controls::generateButton), Qt::LeftButton);
    QCOMPARE(MessageBoxes::takeAnsweredTexts(), QStringList{kCreated50});
}

// Exports to path, answering as many boxes as the export shows; gives their texts.
QStringList exportTo(WindowUnderTest& ui, const QString& path, int boxes) {
    // The file name is queued before the click, because the export asks for it once the button is
    // pressed.
    SaveFileDialogs::setNextFileName(path);
    for (int i = 0; i < boxes; ++i) {
        MessageBoxes::setNextAnswer(QMessageBox::Ok);
    }
    QTest::mouseClick(ui.control<QPushButton>(controls::exportButton), Qt::LeftButton);
    return MessageBoxes::takeAnsweredTexts();
}

// Opens the register at location afresh and lists its batches, so each check reads what was
// written to the file.
std::vector<BatchRecord> batchesIn(const QString& location) {
    return BatchRegister(connectRegister(location.toStdString())).list();
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty array, which then fails the size and hash
    // comparisons.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ExportRegisterTest : public QObject {
    Q_OBJECT

private slots:
    void init() { testing::refuseUnansweredDialogs(); }
    void cleanup() { CARDGEN_VERIFY_CLEAN_END(); }

    void exportIsRecorded();
    void controlsChangedAfterTheRunAreNotRecorded();
    void sameBytesAgainAreTheSameBatch();
    void numbersIssuedBeforeGetASecondBox();
    void unusableRegisterStillSaves();
    void defaultRegisterFollowsXdgDataHome();
};

void ExportRegisterTest::exportIsRecorded() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    ui.control<QLineEdit>(controls::passwordLengthBox)->setText("12");
    QTest::mouseClick(ui.control<QWidget>(controls::digitsUpperRadio), Qt::LeftButton);
    generate(ui);
    QTemporaryDir dir;
    const QString path = dir.filePath("list.Txt");
    QCOMPARE(exportTo(ui, path, 1), QStringList{kSaved});

    const std::vector<BatchRecord> batches = batchesIn(ui.exportRegister.path());
    QCOMPARE(batches.size(), std::size_t{1});
    const BatchRecord& batch = batches[0];
    QCOMPARE(batch.frontEnd, std::string("window"));
    QCOMPARE(batch.state, BatchState::Issued);
    QCOMPARE(batch.count, std::int64_t{50});
    // The expected codes and count are the window's starting values.
    QCOMPARE(batch.faceValueCode, std::string("56M5F"));
    QCOMPARE(batch.batchCode, std::string("A1B2C"));
    QCOMPARE(batch.passwordMode, std::string("digits-upper"));
    QCOMPARE(batch.passwordLength, 12);
    // One block covers the whole run: both codes joined as a prefix, then the first and last
    // sequence numbers padded to five digits, 00001 to 00050 for 50 cards.
    QVERIFY(batch.blocks == (std::vector<DigitBlock>{{"56M5FA1B2C", "00001", "00050"}}));
    QVERIFY(batch.file);
    // The register stores an absolute path, with the file name exactly as given, mixed-case suffix
    // included.
    QCOMPARE(QString::fromStdString(batch.file->path), QDir(dir.path()).absoluteFilePath("list.Txt"));
    const QByteArray bytes = fileBytes(path);
    // Size and SHA-256 are checked against the bytes on disk, which ties the record to the saved
    // file.
    QCOMPARE(batch.file->size, std::int64_t{bytes.size()});
    QCOMPARE(batch.file->sha256, Sha256::of({bytes.constData(), static_cast<std::size_t>(bytes.size())}));
}

// The register describes the batch that was made, not what the controls say when
// the list is saved.
void ExportRegisterTest::controlsChangedAfterTheRunAreNotRecorded() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    generate(ui);
    // Mode, length and face-value code are changed after the run; the record must still show the
    // run's values, digits mode with length 8.
    QTest::mouseClick(ui.control<QWidget>(controls::upperLettersRadio), Qt::LeftButton);
    ui.control<QLineEdit>(controls::passwordLengthBox)->setText("12");
    ui.control<QLineEdit>(controls::faceValueCodeBox)->setText("77");
    QTemporaryDir dir;
    QCOMPARE(exportTo(ui, dir.filePath("list.Txt"), 1), QStringList{kSaved});

    const std::vector<BatchRecord> batches = batchesIn(ui.exportRegister.path());
    QCOMPARE(batches.size(), std::size_t{1});
    const BatchRecord& batch = batches[0];
    QCOMPARE(batch.faceValueCode, std::string("56M5F"));
    QCOMPARE(batch.batchCode, std::string("A1B2C"));
    QCOMPARE(batch.passwordMode, std::string("digits"));
    QCOMPARE(batch.passwordLength, 8);
    QCOMPARE(batch.count, std::int64_t{50});
    QVERIFY(batch.blocks == (std::vector<DigitBlock>{{"56M5FA1B2C", "00001", "00050"}}));
}

void ExportRegisterTest::sameBytesAgainAreTheSameBatch() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    generate(ui);
    QTemporaryDir dir;
    QCOMPARE(exportTo(ui, dir.filePath("first.Txt"), 1), QStringList{kSaved});
    // Exporting the same list a second time, even to another file, adds no batch.
    QCOMPARE(exportTo(ui, dir.filePath("again.Txt"), 1), QStringList{kSaved});
    QCOMPARE(batchesIn(ui.exportRegister.path()).size(), std::size_t{1});
    // An empty list issues nothing.
    ui.window->port().setOutputText(TextValue());
    // An empty output still saves and shows the saved box, but the batch count stays at one.
    QCOMPARE(exportTo(ui, dir.filePath("empty.Txt"), 1), QStringList{kSaved});
    QCOMPARE(batchesIn(ui.exportRegister.path()).size(), std::size_t{1});
}

// The list is saved as always; one more box names the earlier batch and the first
// number both hold, and the export is recorded with the overlap marked.
void ExportRegisterTest::numbersIssuedBeforeGetASecondBox() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    generate(ui);
    QTemporaryDir dir;
    QCOMPARE(exportTo(ui, dir.filePath("first.Txt"), 1), QStringList{kSaved});
    // Starting the second run at 00031 makes its cards 31 to 80, which overlap the first run's 1
    // to 50, so 56M5FA1B2C00031 is the first card both runs hold.
    ui.control<QLineEdit>(controls::sequenceBox)->setText("00031");
    generate(ui);
    // Two boxes are answered: the saved message, then the overlap note.
    const QStringList texts = exportTo(ui, dir.filePath("second.Txt"), 2);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], kSaved);
    // The time and issuer in the note vary, so they are matched by pattern: a UTC timestamp, then
    // two non-empty parts joined by @.
    static const QRegularExpression note(
        "^这些卡号已经发放过：卡号 56M5FA1B2C00031 已在第 1 批中发放（\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d UTC，"
        "[^@，]+@[^）]+）。本次导出已保存，并在发放登记中记为重复。$");
    QVERIFY2(note.match(texts[1]).hasMatch(), qPrintable(texts[1]));
    // The file holds exactly the window's output even though some of its cards were issued before.
    QCOMPARE(fileBytes(dir.filePath("second.Txt")), outputBytes(*ui.window));

    const std::vector<BatchRecord> batches = batchesIn(ui.exportRegister.path());
    QCOMPARE(batches.size(), std::size_t{2});
    // The second batch records the first batch's id and the first card they share.
    QCOMPARE(batches[1].overlapBatch, std::optional<std::int64_t>(batches[0].id));
    QCOMPARE(batches[1].overlapCard, std::string("56M5FA1B2C00031"));
}

void ExportRegisterTest::unusableRegisterStillSaves() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    QTemporaryDir dir;
    // A file filled with 4096 'n' bytes is not an SQLite database, so it cannot be opened as the
    // register.
    const QString notARegister = dir.filePath("notes.sqlite");
    {
        QFile file(notARegister);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'n'));
    }
    // CARDGEN_REGISTER points the window at this file; it is set before the export so that the
    // export uses it.
    qputenv("CARDGEN_REGISTER", notARegister.toLocal8Bit());
    generate(ui);
    const QStringList texts = exportTo(ui, dir.filePath("list.Txt"), 2);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], kSaved);
    // The second box joins a fixed prefix, the register's path and the reason it was refused.
    QCOMPARE(texts[1], "卡号密码已保存，但未能登记到发放登记：" + notARegister +
                           " is not a cardgen register (not an SQLite database)");
    QCOMPARE(fileBytes(dir.filePath("list.Txt")), outputBytes(*ui.window));
    // The refused register must keep its bytes unchanged.
    QCOMPARE(fileBytes(notARegister), QByteArray(4096, 'n'));
}

void ExportRegisterTest::defaultRegisterFollowsXdgDataHome() {
    WindowUnderTest ui;
    QVERIFY(ui.active());
    QTemporaryDir data;
    // Both variables are saved and put back before any check, since a failing QCOMPARE returns
    // early and would otherwise leave them changed for later tests.
    const QByteArray named = qgetenv("CARDGEN_REGISTER");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qunsetenv("CARDGEN_REGISTER");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    generate(ui);
    QTemporaryDir dir;
    const QStringList texts = exportTo(ui, dir.filePath("list.Txt"), 1);
    qputenv("CARDGEN_REGISTER", named);
    qputenv("XDG_DATA_HOME", dataHome);
    QCOMPARE(texts, QStringList{kSaved});
    // With CARDGEN_REGISTER unset, the register is created at cardgen/register.sqlite under
    // XDG_DATA_HOME.
    QCOMPARE(batchesIn(data.filePath("cardgen/register.sqlite")).size(), std::size_t{1});
}

QTEST_MAIN(ExportRegisterTest)
#include "ExportRegisterTest.moc"
