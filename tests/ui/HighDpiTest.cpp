// At a device pixel ratio of 2 the window is twice as large, centred by the same
// rule, laid out as at ratio 1 and drawn at full resolution: screenshots of both
// ratios are compared control by control.
#include "UiTestSupport.h"
#include "ui/FlatLook.h"
#include "ui/WindowFont.h"
#include "ui/WindowPlacement.h"

#include <QLabel>
#include <QScreen>
#include <functional>

using namespace cardgen;

namespace {

using PixelTest = std::function<bool(QRgb)>;

// The window drawn at ratio 1 by the same process, as the reference.
QImage drawnAtRatioOne(QWidget& window) {
    QImage image(window.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(1.0);
    window.render(&image);
    return image;
}

// The bounding box of the pixels in area (in the image's own pixels) that pass.
QRect boxOf(const QImage& image, const QRect& area, const PixelTest& passes) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (passes(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

QRect scaled(const QRect& rect, int factor) {
    return {rect.topLeft() * factor, rect.size() * factor};
}

// Same edges within one pixel of ratio 1.
bool sameLayout(const QRect& atOne, const QRect& atTwo) {
    if (atOne.isNull() || atTwo.isNull())
        return atOne.isNull() == atTwo.isNull();
    const auto near = [](int one, int two) { return std::abs(2 * one - two) <= 2; };
    return near(atOne.left(), atTwo.left()) && near(atOne.top(), atTwo.top()) &&
           near(atOne.right() + 1, atTwo.right() + 1) && near(atOne.bottom() + 1, atTwo.bottom() + 1);
}

QString describe(const QRect& rect) {
    return rect.isNull() ? QStringLiteral("nothing")
                         : QStringLiteral("%1,%2 %3x%4")
                               .arg(rect.x())
                               .arg(rect.y())
                               .arg(rect.width())
                               .arg(rect.height());
}

// The share of 2 x 2 blocks with ink that are not one flat colour: 0 for a
// picture drawn at ratio 1 and blown up, most of them for text drawn sharp.
double shareOfDetailedBlocks(const QImage& image, const QRect& area, const PixelTest& ink) {
    int withInk = 0;
    int detailed = 0;
    for (int y = area.top(); y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left(); x + 1 <= area.right(); x += 2) {
            const QRgb block[] = {image.pixel(x, y), image.pixel(x + 1, y), image.pixel(x, y + 1),
                                  image.pixel(x + 1, y + 1)};
            if (std::none_of(std::begin(block), std::end(block), ink))
                continue;
            ++withInk;
            if (std::any_of(std::begin(block), std::end(block), [&](QRgb p) { return p != block[0]; }))
                ++detailed;
        }
    }
    return withInk == 0 ? 0.0 : double(detailed) / withInk;
}

} // namespace

class HighDpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { testing::refuseUnansweredDialogs(); }
    void cleanup() { CARDGEN_VERIFY_CLEAN_END(); }

    void twiceAsLargeAndCentred();
    void sameLayoutAsAtRatioOne();
    void textDrawnAtFullResolution();
};

void HighDpiTest::initTestCase() {
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    applyFlatLook(*qApp);
    QVERIFY(applyWindowFont());
}

void HighDpiTest::twiceAsLargeAndCentred() {
    MainWindow window(testing::countingBytes());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.prepare(screen);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Places and sizes are in the window's own pixels, each two of the display's.
    QCOMPARE(window.frameGeometry(),
             QRect(screen.topLeft() + centredPosition(screen.size(), QSize(275, 366)), QSize(275, 366)));
    const QImage shot = window.grab().toImage();
    QCOMPARE(shot.size(), window.size() * 2);
    QCOMPARE(window.findChild<QLabel*>("图片框1")->pixmap().size(), QSize(32, 32));
}

void HighDpiTest::sameLayoutAsAtRatioOne() {
    MainWindow window(testing::countingBytes());
    window.prepare(QRect(0, 0, 1024, 768));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage one = drawnAtRatioOne(window);
    const QImage two = window.grab().toImage();
    const QColor face = window.palette().color(QPalette::Window);
    // Text, marks and the progress bar's fill; and everything that is not the bare face.
    const PixelTest dark = [](QRgb p) { return qGray(p) < 150; };
    const PixelTest drawn = [&](QRgb p) {
        return std::max({std::abs(qRed(p) - face.red()), std::abs(qGreen(p) - face.green()),
                         std::abs(qBlue(p) - face.blue())}) > 24;
    };
    QStringList differences;
    int compared = 0;
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisible())
            continue;
        const QRect area = QRect(control->mapTo(&window, QPoint(0, 0)), control->size()) & window.rect();
        for (const auto& [what, test] : {std::pair{"ink", dark}, std::pair{"drawing", drawn}}) {
            const QRect atOne = boxOf(one, area, test);
            const QRect atTwo = boxOf(two, scaled(area, 2), test);
            if (!sameLayout(atOne, atTwo))
                differences.append(QStringLiteral("%1 of %2: %3 at ratio 1, %4 at ratio 2")
                                       .arg(what, control->objectName(), describe(atOne), describe(atTwo)));
        }
        ++compared;
    }
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join("\n")));
    QCOMPARE(compared, 35);
}

void HighDpiTest::textDrawnAtFullResolution() {
    MainWindow window(testing::countingBytes());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage two = window.grab().toImage();
    const PixelTest dark = [](QRgb p) { return qGray(p) < 150; };
    for (const char* name : {"标签1", "标签10", "单选框_数字小写", "按钮_生成", "编辑框_批次编码"}) {
        const auto* control = window.findChild<QWidget*>(name);
        const QRect area(control->mapTo(&window, QPoint(0, 0)) * 2, control->size() * 2);
        const double share = shareOfDetailedBlocks(two, area, dark);
        QVERIFY2(share > 0.5, qPrintable(QStringLiteral("%1: %2").arg(name).arg(share)));
    }
}

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication application(argc, argv);
    HighDpiTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "HighDpiTest.moc"
