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

const WindowPort::Control& WindowPort::control(std::string_view name) {
    for (std::size_t tried = 0; tried < controls_.size(); ++tried) {
        const std::size_t index = (next_ + tried) % controls_.size();
        if (controls_[index].name == name) {
            next_ = index + 1;
            return controls_[index];
        }
    }
    QObject* object =
        window_.findChild<QObject*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    next_ = 0;
    return controls_.emplace_back(Control{std::string(name), qobject_cast<OutputBox*>(object),
                                          qobject_cast<CodeLineEdit*>(object),
                                          qobject_cast<QRadioButton*>(object)});
}

TextValue WindowPort::readText(std::string_view editBox) {
    const Control& box = control(editBox);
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
    return !window_.isGone();
}

void WindowPort::showInfo(const TextValue& message) {
    MessageBoxes::information(qStringFromGbk(message));
}

std::optional<std::filesystem::path> WindowPort::chooseSaveFile() {
    const std::optional<QString> chosen = window_.saveDialog().run(&window_);
    if (!chosen)
        return std::nullopt;
    return std::filesystem::path(QFile::encodeName(*chosen).toStdString());
}

} // namespace cardgen
