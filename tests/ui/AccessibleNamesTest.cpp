// What a screen reader finds in the window: every edit box and spin arrow named
// after its label, the progress bar and the output box named too.
#include "UiTestSupport.h"
#include "ui/ControlNames.h"

#include <QAccessible>
#include <QLabel>

using namespace cardgen;
using cardgen::testing::WindowUnderTest;

namespace {

// Builds the QString from the view's data and size rather than from a terminator, because a
// string_view need not end in a zero byte.
QString nameTag(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { testing::refuseUnansweredDialogs(); }
    void cleanup() { CARDGEN_VERIFY_CLEAN_END(); }

    void names_data();
    void names();
    void boxesAreLabelledByTheirLabels_data();
    void boxesAreLabelledByTheirLabels();
};

// One row per control: the object path, the role its accessibility interface must report, and its
// exact name and description; an empty string means no description is expected.
void AccessibleNamesTest::names_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    const auto box = [](std::string_view name) { return nameTag(name); };
    // Spin arrows are reached as children: the path names the box, then its '_arrows' child, then
    // 'up' or 'down'.
    const auto up = [](std::string_view name) { return nameTag(name) + "_arrows/up"; };
    const auto down = [](std::string_view name) { return nameTag(name) + "_arrows/down"; };
    QTest::addRow("face-value code") << box(controls::faceValueCodeBox) << QAccessible::EditableText
                                     << "面值编码"
                                     << "（0-3位）";
    QTest::addRow("batch code") << box(controls::batchCodeBox) << QAccessible::EditableText << "批次编码"
                                << "（2-8位）";
    QTest::addRow("sequence") << box(controls::sequenceBox) << QAccessible::EditableText << "递增序列"
                              << "（0-5位）";
    QTest::addRow("password length") << box(controls::passwordLengthBox) << QAccessible::EditableText
                                     << "密码位数"
                                     << "";
    QTest::addRow("count") << box(controls::countBox) << QAccessible::EditableText << "生成数量"
                           << "";
    QTest::addRow("password length up")
        << up(controls::passwordLengthBox) << QAccessible::Button << "增加密码位数"
        << "";
    QTest::addRow("password length down")
        << down(controls::passwordLengthBox) << QAccessible::Button << "减少密码位数"
        << "";
    QTest::addRow("count up") << up(controls::countBox) << QAccessible::Button << "增加生成数量"
                              << "";
    QTest::addRow("count down") << down(controls::countBox) << QAccessible::Button << "减少生成数量"
                                << "";
    QTest::addRow("progress bar") << box(controls::progressBar) << QAccessible::ProgressBar << "生成进度"
                                  << "";
    QTest::addRow("output box") << box(controls::outputBox) << QAccessible::EditableText << "卡号密码"
                                << "";
}

void AccessibleNamesTest::names() {
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    WindowUnderTest ui;
    // "box_arrows/up": a child of a named control.
    QWidget* widget = ui.window.get();
    // Resolves the path one object name at a time, each lookup searching below the widget found by
    // the one before; findChild searches recursively by default.
    for (const QString& part : control.split('/'))
        widget = widget->findChild<QWidget*>(part);
    // Puts the path that failed to resolve into the failure message.
    QVERIFY2(widget, qPrintable(control));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), role);
    // Name and description are compared whole, so any extra text fails the row.
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

// Pairs each edit box with the object name of the label that must announce it.
void AccessibleNamesTest::boxesAreLabelledByTheirLabels_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("label");
    QTest::addRow("face-value code") << nameTag(controls::faceValueCodeBox) << "标签1";
    QTest::addRow("batch code") << nameTag(controls::batchCodeBox) << "标签2";
    QTest::addRow("sequence") << nameTag(controls::sequenceBox) << "标签3";
    QTest::addRow("password length") << nameTag(controls::passwordLengthBox) << "标签4";
    QTest::addRow("count") << nameTag(controls::countBox) << "标签5";
}

void AccessibleNamesTest::boxesAreLabelledByTheirLabels() {
    QFETCH(QString, box);
    QFETCH(QString, label);
    WindowUnderTest ui;
    QAccessibleInterface* accessible =
        QAccessible::queryAccessibleInterface(ui.control<QWidget>(box.toStdString()));
    // The box must have exactly one Label relation, and its object must be the very label widget
    // that is found by name.
    const auto labelledBy = accessible->relations(QAccessible::Label);
    QCOMPARE(labelledBy.size(), 1);
    QCOMPARE(labelledBy.front().first->object(), ui.control<QLabel>(label.toStdString()));
}

QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
