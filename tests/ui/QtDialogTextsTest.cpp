// Qt's own dialogs as the program shows them: the save dialog, its overwrite
// question and the message boxes read Chinese on an English system, and their
// buttons carry no icons even where the desktop's theme would add them.
#include "UiTestSupport.h"
#include "ui/FlatLook.h"
#include "ui/QtTranslation.h"
#include "ui/SaveDialog.h"
#include "ui/WindowFont.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

using namespace cardgen;

namespace {

// A desktop theme that puts icons on dialog buttons, as Qt's generic X11 theme does.
class IconsOnDialogButtons : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// Calls inspect with the next modal dialog of the kind once it is up, from
// inside its modal loop; it must close the dialog.
template <typename Dialog> void whenShown(std::function<void(Dialog*)> inspect) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    const QWidget* before = QApplication::activeModalWidget();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inspect, before] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == before || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        inspect(dialog);
    });
    poll->start();
}

// "保存(&S)" reads "保存": Chinese texts carry their shortcut letter in brackets.
QString withoutMnemonic(QString text) {
    static const QRegularExpression shortcut(QStringLiteral("\\(&.\\)"));
    return text.remove(shortcut).remove(QLatin1Char('&'));
}

// What a person reads on a dialog's buttons, and whether any shows an icon.
struct Buttons {
    QStringList texts;
    bool anyIcon = false;
};

Buttons buttonsOf(const QWidget* dialog) {
    Buttons buttons;
    for (const QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        for (const QAbstractButton* button : box->buttons()) {
            buttons.texts.append(withoutMnemonic(button->text()));
            buttons.anyIcon = buttons.anyIcon || !button->icon().isNull();
        }
    }
    return buttons;
}

} // namespace

class QtDialogTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() {
        testing::refuseUnansweredDialogs();
        // These tests answer the real dialogs themselves.
        DialogSeam::setRefuseUnexpected(false);
    }
    void cleanup() { CARDGEN_VERIFY_CLEAN_END(); }

    void saveDialogReadsChinese();
    void overwriteQuestionReadsChinese();
    void messageBoxesReadChinese_data();
    void messageBoxesReadChinese();
};

void QtDialogTextsTest::initTestCase() {
    QCOMPARE(QLocale::system().language(), QLocale::English);
    applyFlatLook(*qApp);
    QApplication::setStyle(new IconsOnDialogButtons(QApplication::style()->name()));
    QVERIFY(applyWindowFont());
    QVERIFY(installChineseQtTexts(*qApp));
}

void QtDialogTextsTest::saveDialogReadsChinese() {
    QMap<QString, QString> labels;
    Buttons buttons;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        for (const QLabel* label : dialog->findChildren<QLabel*>())
            labels[label->objectName()] = withoutMnemonic(label->text());
        buttons = buttonsOf(dialog);
        dialog->reject();
    });
    SaveDialog saveDialog;
    QCOMPARE(saveDialog.run(nullptr), std::nullopt);
    QCOMPARE(labels.value("lookInLabel"), QString("查找范围："));
    QVERIFY2(labels.value("fileNameLabel").startsWith("文件名"), qPrintable(labels.value("fileNameLabel")));
    QCOMPARE(labels.value("fileTypeLabel"), QString("文件类型："));
    QCOMPARE(buttons.texts, (QStringList{"保存", "取消"}));
    QVERIFY(!buttons.anyIcon);
}

void QtDialogTextsTest::overwriteQuestionReadsChinese() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString existing = folder.filePath("cards.Txt");
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QString question;
    Buttons buttons;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        whenShown<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            buttons = buttonsOf(box);
            box->button(QMessageBox::No)->click();
        });
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(existing);
        // As the Save button does; QFileDialog hides its accept() behind the public one of QDialog.
        static_cast<QDialog*>(dialog)->accept();
        // "No" keeps the dialog open; then it is cancelled.
        QVERIFY(dialog->isVisible());
        dialog->reject();
    });
    SaveDialog saveDialog;
    QCOMPARE(saveDialog.run(nullptr), std::nullopt);
    QVERIFY2(question.contains("已经存在") || question.contains("已存在"), qPrintable(question));
    QCOMPARE(buttons.texts, (QStringList{"是", "否"}));
    QVERIFY(!buttons.anyIcon);
}

void QtDialogTextsTest::messageBoxesReadChinese_data() {
    QTest::addColumn<bool>("critical");
    QTest::addRow("information") << false;
    QTest::addRow("error") << true;
}

void QtDialogTextsTest::messageBoxesReadChinese() {
    QFETCH(bool, critical);
    Buttons buttons;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        buttons = buttonsOf(box);
        box->button(QMessageBox::Ok)->click();
    });
    if (critical)
        MessageBoxes::critical(QStringLiteral("内存不足，程序将退出。"));
    else
        MessageBoxes::information(QStringLiteral("你当前生成的卡号密码导出保存成功"));
    QCOMPARE(buttons.texts, QStringList{"确定"});
    QVERIFY(!buttons.anyIcon);
}

int main(int argc, char** argv) {
    // An English system: the program's choice of Chinese must not depend on it.
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LANGUAGE", "en_US");
    QApplication application(argc, argv);
    QtDialogTextsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "QtDialogTextsTest.moc"
