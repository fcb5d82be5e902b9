#pragma once

#include "platform/SecureBytes.h"
#include "ui/WindowPort.h"
#include "usecases/BatchGenerator.h"
#include "usecases/ExportRegistration.h"

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <array>
#include <optional>
#include <string_view>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace cardgen {

class CodeLineEdit;
class HyperlinkLabel;
class OutputBox;
class ProgressBar;
class SaveDialog;
class SpinArrows;

// The program's one window: the code fields, the password classes, the length
// and count with their arrows, the buttons, the progress bar, the clock and the
// credit, laid out at fixed places. The batch run and the export see it through
// port().
class MainWindow : public QWidget {
    Q_OBJECT

public:
    // The outer size as laid out, frame included, and the width it is narrowed to.
    static constexpr QSize kDesignedSize{568, 366};
    static constexpr int kNarrowedWidth = 275;
    static constexpr int kClockInterval = 1000;

    // Passwords are drawn from randomBytes.
    explicit MainWindow(ByteSource randomBytes, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Before the first showing: narrows the window to its outer width of 275
    // pixels, which leaves the output box outside, and centres it on the screen.
    // Once a window manager frames it, the client area shrinks by the frame, so
    // that frame and all stay 275 x 366, and the frame is centred.
    void prepare(const QRect& screen);

    // Once the window is closed or the program is ending, a running batch stops.
    [[nodiscard]] bool isGone() const noexcept { return gone_; }
    [[nodiscard]] bool isBatchRunning() const noexcept { return generator_.isRunning(); }
    [[nodiscard]] SaveDialog& saveDialog() const noexcept { return *saveDialog_; }
    [[nodiscard]] ProgressBar& progressBar() const noexcept { return *progress_; }
    [[nodiscard]] OutputBox& outputBox() const noexcept { return *output_; }
    [[nodiscard]] UiPort& port() noexcept { return port_; }

    // The 14 stops of Tab and Shift+Tab, in order.
    [[nodiscard]] std::array<QWidget*, 14> focusOrder() const;

    void refreshClock();
    // Ends the program with the code: a running batch stops where it is.
    void exitProgram(int code);

signals:
    // Asks the application to end with the code (the exit button).
    void exitRequested(int code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void generate();
    void exportToFile();
    bool moveFocus(bool forward);
    bool moveAmongRadios(QRadioButton* from, bool forward);
    void placeOnScreen(const QRect& screen);
    void placeAgainIfFrameChanged();
    void placeAgainSoonIfFrameChanged();
    void updateOutputBoxVisibility();
    [[nodiscard]] QMargins frameMargins() const;

    BatchGenerator generator_;
    WindowPort port_{*this};
    ExportRegistration registration_;
    bool gone_ = false;
    std::optional<QRect> screen_;
    QMargins placedWithFrame_;
    QSize placedSize_;
    bool frameCheckPending_ = false;

    QGroupBox* codeGroup_ = nullptr;
    QGroupBox* modeGroup_ = nullptr;
    CodeLineEdit* faceValueCode_ = nullptr;
    CodeLineEdit* batchCode_ = nullptr;
    CodeLineEdit* sequence_ = nullptr;
    CodeLineEdit* passwordLength_ = nullptr;
    CodeLineEdit* count_ = nullptr;
    SpinArrows* passwordLengthArrows_ = nullptr;
    SpinArrows* countArrows_ = nullptr;
    OutputBox* output_ = nullptr;
    // In the order of controls::modeRadios.
    std::array<QRadioButton*, 6> radios_{};
    QPushButton* generateButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* exitButton_ = nullptr;
    ProgressBar* progress_ = nullptr;
    QLabel* clockLabel_ = nullptr;
    HyperlinkLabel* link_ = nullptr;
    QTimer* clock_ = nullptr;
    SaveDialog* saveDialog_ = nullptr;
};

} // namespace cardgen
