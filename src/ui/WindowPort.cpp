/*
 * Implements the port the batch run and the export use to reach the main window. Reads go through
 * a cache of controls keyed by name, writes go straight to the window's progress bar and output
 * box, and event pumping stops once the window is gone. The cache and the index of the last
 * control asked for are the state that control() and found() share.
 */
#include "ui/WindowPort.h"

#include "ui/CodeLineEdit.h"
#include "ui/GbkText.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/OutputBox.h"
#include "ui/ProgressBar.h"
#include "ui/SaveDialog.h"

#include <QFile>
#include <QRadioButton>

namespace cardgen {

WindowPort::WindowPort(MainWindow& window) noexcept : window_(window) {
}

// Tries the control that followed the last one asked for, then scans the cache, and only a name
// never asked for before costs a findChild search. Example: when each line reads sequence, face
// value and batch code in that order, every look-up after the first line hits the guess.
const WindowPort::Control& WindowPort::control(std::string_view name) {
    if (last_ != kNone) {
        const std::size_t guess = controls_[last_].next;
        if (guess != kNone && controls_[guess].name == name)
            return found(guess);
    }
    for (std::size_t index = 0; index < controls_.size(); ++index) {
        if (controls_[index].name == name)
            return found(index);
    }
    QObject* object =
        window_.findChild<QObject*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    // A name with no matching child is cached too, with all three pointers null, so later reads of
    // it give an empty text or false without searching again.
    controls_.push_back(Control{std::string(name), qobject_cast<OutputBox*>(object),
                                qobject_cast<CodeLineEdit*>(object), qobject_cast<QRadioButton*>(object)});
    return found(controls_.size() - 1);
}

const WindowPort::Control& WindowPort::found(std::size_t index) {
    // Records index as the successor of the previously asked control before last_ moves on, which
    // is what the next guess relies on.
    if (last_ != kNone)
        controls_[last_].next = index;
    last_ = index;
    return controls_[index];
}

TextValue WindowPort::readText(std::string_view editBox) {
    const Control& box = control(editBox);
    // An output box is read as its raw bytes, a code box through text conversion of its QString,
    // and any other control reads as empty.
    if (box.output)
        return TextValue(box.output->bytes());
    if (box.code)
        return textFromQString(box.code->text());
    return {};
}

bool WindowPort::isChecked(std::string_view radioButton) {
    const QRadioButton* button = control(radioButton).radio;
    return button != nullptr && button->isChecked();
}

void WindowPort::setProgressRange(std::int32_t min, std::int32_t max) {
    window_.progressBar().setBounds(min, max);
}

void WindowPort::setProgressPosition(std::int32_t position) {
    window_.progressBar().setPosition(position);
}

void WindowPort::setOutputText(const TextValue& text) {
    window_.outputBox().setBytes(text.bytes());
}

void WindowPort::appendOutput(std::string_view text) {
    window_.outputBox().appendBytes(text);
}

bool WindowPort::pumpEvents() {
    if (window_.isGone())
        return false;
    pump_.pump();
    // The window is checked again after pumping, because the pumped events can close it; false
    // tells the caller to stop.
    return !window_.isGone();
}

void WindowPort::showInfo(const TextValue& message) {
    MessageBoxes::information(qStringFromGbk(message));
}

std::optional<std::filesystem::path> WindowPort::chooseSaveFile() {
    const std::optional<QString> chosen = window_.saveDialog().run(&window_);
    if (!chosen)
        return std::nullopt;
    // QFile::encodeName turns the chosen name into the file system's own encoding, so the
    // std::filesystem path names the same file.
    return std::filesystem::path(QFile::encodeName(*chosen).toStdString());
}

} // namespace cardgen
