#include "platform/ProcessHardening.h"
#include "platform/SecureBytes.h"
#include "ui/Application.h"
#include "ui/FlatLook.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/QtTranslation.h"
#include "ui/WindowFont.h"

#include <QDir>
#include <QScreen>
#include <new>
#include <stdexcept>
#include <utility>

int main(int argc, char** argv) {
    cardgen::hardenProcess();
    cardgen::Application app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    QApplication::setWindowIcon(cardgen::applicationIcon());
    cardgen::applyFlatLook(app);
    cardgen::applyWindowFont();
    cardgen::installChineseQtTexts(app);

    try {
        cardgen::ByteSource randomBytes;
        try {
            randomBytes = cardgen::keyedStreamBytes();
        } catch (const std::runtime_error& error) {
            cardgen::MessageBoxes::critical(QStringLiteral("无法启动随机数生成器，程序将退出。\n%1")
                                                .arg(QString::fromLocal8Bit(error.what())));
            return cardgen::Application::kFatalExitCode;
        }

        cardgen::MainWindow window(std::move(randomBytes));
        QObject::connect(&window, &cardgen::MainWindow::exitRequested, &app,
                         [](int code) { QCoreApplication::exit(code); });
        window.prepare(QGuiApplication::primaryScreen()->geometry());
        window.show();
        return QApplication::exec();
    } catch (const std::bad_alloc& error) {
        cardgen::Application::fatalOutOfMemory(error);
        return cardgen::Application::kFatalExitCode;
    }
}
