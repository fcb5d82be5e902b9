// The window's font gives the metrics the layout was drawn for: every caption
// against its box, and the clock's seconds inside its label all year round.
#include "ui/WindowFont.h"

#include "UiTestSupport.h"
#include "ui/ControlNames.h"
#include "text/CivilDate.h"
#include "text/DateTime.h"
#include "ui/FlatLook.h"
#include "ui/GbkText.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>

using namespace cardgen;
using cardgen::testing::WindowUnderTest;

namespace {

// The room a control leaves for its caption, as the style lays it out.
int roomForText(const QWidget* widget) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<const QRadioButton*>(widget) != nullptr;
        return widget->style()
            ->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents, &option,
                             widget)
            .width();
    }
    return widget->contentsRect().width();
}

Qt::Alignment alignmentOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->alignment();
    // Push buttons centre their captions; radio buttons start them after the circle.
    return qobject_cast<const QPushButton*>(widget) ? Qt::AlignHCenter : Qt::AlignLeft;
}

QString captionOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text();
    return qobject_cast<const QAbstractButton*>(widget)->text();
}

QImage shot(QLabel* label, const QString& text) {
    label->setText(text);
    return label->grab().toImage();
}

} // namespace

class WindowFontTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { testing::refuseUnansweredDialogs(); }
    void cleanup() { CARDGEN_VERIFY_CLEAN_END(); }

    void resolvesToTheDesignedFace();
    void glyphWidths_data();
    void glyphWidths();
    void captionsAgainstTheirBoxes_data();
    void captionsAgainstTheirBoxes();
    void clockSecondsFitAllYear();
    void clockDrawsItsSecondsAndCutsOnlyTheLastSign();
};

void WindowFontTest::initTestCase() {
    applyFlatLook(*qApp);
    QVERIFY(applyWindowFont());
}

void WindowFontTest::resolvesToTheDesignedFace() {
    // The face's own family name: under a Chinese locale Qt reports it by its Chinese name.
    QCOMPARE(QRawFont::fromFont(QApplication::font()).familyName(), QString(kWindowFontFamily));
    QCOMPARE(QFontInfo(QApplication::font()).pixelSize(), 12);
    QVERIFY(QFontDatabase::isSmoothlyScalable(QString(kWindowFontFamily)));
}

void WindowFontTest::glyphWidths_data() {
    QTest::addColumn<QString>("characters");
    QTest::addColumn<int>("width");
    QTest::addRow("digits") << "0123456789" << 6;
    QTest::addRow("upper-case letters") << "ABCDEFGHIJKLMNOPQRSTUVWXYZ" << 6;
    QTest::addRow("lower-case letters") << "abcdefghijklmnopqrstuvwxyz" << 6;
    QTest::addRow("signs") << "+-. :" << 6;
    QTest::addRow("clock units") << "年月日时分秒" << 12;
    QTest::addRow("captions")
        << "面值编码批次递增序列密码位数生成量单纯字母小写大组合保存至文本关闭程序开始批系统间为主页" << 12;
    QTest::addRow("full-width signs") << "（）：" << 12;
}

void WindowFontTest::glyphWidths() {
    QFETCH(QString, characters);
    QFETCH(int, width);
    const QFontMetrics metrics(QApplication::font());
    for (const QChar character : characters)
        QVERIFY2(metrics.horizontalAdvance(character) == width, qPrintable(QString(character)));
}

void WindowFontTest::captionsAgainstTheirBoxes_data() {
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("room");
    QTest::addRow("标签10") << 72 << 72;
    QTest::addRow("标签1") << 48 << 48;
    QTest::addRow("标签2") << 48 << 48;
    QTest::addRow("标签3") << 48 << 48;
    QTest::addRow("标签4") << 48 << 48;
    QTest::addRow("标签5") << 48 << 48;
    // Wider than the label by the outer halves of the full-width brackets, which hold no ink.
    QTest::addRow("标签6") << 54 << 48;
    QTest::addRow("标签7") << 54 << 48;
    QTest::addRow("标签8") << 54 << 48;
    QTest::addRow("超级链接框1") << 24 << 43;
    QTest::addRow("按钮_导出密码") << 60 << 62;
    QTest::addRow("按钮_退出") << 60 << 62;
    QTest::addRow("按钮_生成") << 72 << 77;
    QTest::addRow("单选框_数字") << 48 << 52;
    QTest::addRow("单选框_小写字母") << 48 << 52;
    QTest::addRow("单选框_大写字母") << 48 << 52;
    QTest::addRow("单选框_字母大小") << 78 << 85;
    // Only the closing space passes the edge.
    QTest::addRow("单选框_数字大写") << 84 << 81;
    QTest::addRow("单选框_数字小写") << 84 << 81;
}

void WindowFontTest::captionsAgainstTheirBoxes() {
    QFETCH(int, textWidth);
    QFETCH(int, room);
    WindowUnderTest ui;
    const auto* widget = ui.window->findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(widget);
    const QString caption = captionOf(widget);
    const QFontMetrics metrics = widget->fontMetrics();
    QCOMPARE(metrics.horizontalAdvance(caption), textWidth);
    QCOMPARE(roomForText(widget), room);
    // Whatever passes the edge is cut there; no ink may be lost with it.
    const int left = alignmentOf(widget) & Qt::AlignHCenter ? (room - textWidth) / 2 : 0;
    const QRect ink = metrics.boundingRect(caption).translated(left, 0);
    QVERIFY2(ink.left() >= 0 && ink.right() < room,
             qPrintable(QStringLiteral("ink from %1 to %2").arg(ink.left()).arg(ink.right())));
}

void WindowFontTest::clockSecondsFitAllYear() {
    WindowUnderTest ui;
    const int room = ui.control<QLabel>(controls::clockLabel)->contentsRect().width();
    QCOMPARE(room, 144);
    const QFontMetrics metrics = ui.control<QLabel>(controls::clockLabel)->fontMetrics();
    const int year = dateFromDayNumber(static_cast<std::int64_t>(nowLocal())).year;
    // Every day of this year at its widest time, and every second of its widest day.
    std::vector<DateTimeValue> moments;
    for (std::int64_t day = dayNumberFromDate({year, 1, 1}); day < dayNumberFromDate({year + 1, 1, 1}); ++day)
        moments.push_back(dateTimeFromParts(dateFromDayNumber(day), 86399));
    for (int second = 0; second < 86400; ++second)
        moments.push_back(dateTimeFromParts({year, 12, 31}, second));
    int widest = 0;
    for (const DateTimeValue moment : moments) {
        QString text = qStringFromGbk(dateTimeToText(moment));
        if (text.endsWith(QStringLiteral("秒")))
            text.chop(1);
        widest = std::max(widest, metrics.horizontalAdvance(text));
    }
    QCOMPARE(widest, room);
}

void WindowFontTest::clockDrawsItsSecondsAndCutsOnlyTheLastSign() {
    WindowUnderTest ui;
    auto* clock = ui.control<QLabel>(controls::clockLabel);
    const QString year = QString::number(dateFromDayNumber(static_cast<std::int64_t>(nowLocal())).year);
    const QString longest = year + QStringLiteral("年12月31日23时59分59秒");
    QCOMPARE(clock->fontMetrics().horizontalAdvance(longest), 156);
    const QImage whole = shot(clock, longest);
    QCOMPARE(whole.size(), QSize(144, 14));
    // The closing sign lies wholly past the edge, the last digit wholly before it.
    QCOMPARE(whole, shot(clock, longest.chopped(1)));
    QVERIFY(whole != shot(clock, longest.chopped(2)));
    // A second later the label looks different: the clock visibly ticks.
    QVERIFY(whole != shot(clock, year + QStringLiteral("年12月31日23时59分58秒")));
}

QTEST_MAIN(WindowFontTest)
#include "WindowFontTest.moc"
