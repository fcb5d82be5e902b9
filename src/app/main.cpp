#include "platform/ProcessHardening.h"
#include "platform/SecureBytes.h"
#include "ui/Application.h"
#include "ui/DisplayPlatform.h"
#include "ui/FlatLook.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/QtTranslation.h"
#include "ui/WindowFont.h"

#include <QDir>
#include <QScreen>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

int main(int argc, char** argv) {
    cardgen::hardenProcess();
    // Looked at before anything else: without a random source the C library ends the
    // process in the font set-up (which draws random names for its cache files) with
    // a word of its own only. The reason goes to standard error first, in case the
    // message box cannot be shown for the same cause.
    cardgen::ByteSource randomBytes;
    std::string noRandomSource;
    try {
        randomBytes = cardgen::keyedStreamBytes();
    } catch (const std::runtime_error& error) {
        noRandomSource = error.what();
        std::fprintf(stderr, "cardgen: %s\n", error.what());
    }
    cardgen::choosePlatformForPlacement();
    cardgen::Application app(argc, argv);
    cardgen::forgetPlatformChoice();
    if (!noRandomSource.empty()) {
        cardgen::MessageBoxes::critical(QStringLiteral("无法启动随机数生成器，程序将退出。\n%1")
                                            .arg(QString::fromLocal8Bit(noRandomSource.c_str())));
        return cardgen::Application::kFatalExitCode;
    }
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    QApplication::setWindowIcon(cardgen::applicationIcon());
    cardgen::applyFlatLook(app);
    cardgen::applyWindowFont();
    cardgen::installChineseQtTexts(app);

    try {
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
