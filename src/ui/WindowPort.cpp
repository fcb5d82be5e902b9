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

QObject* WindowPort::control(std::string_view name) {
    auto found = controls_.find(name);
    if (found == controls_.end()) {
        const QString objectName = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        found = controls_.emplace(std::string(name), window_.findChild<QObject*>(objectName)).first;
    }
    return found->second.data();
}

TextValue WindowPort::readText(std::string_view editBox) {
    QObject* box = control(editBox);
    if (auto* output = qobject_cast<OutputBox*>(box))
        return TextValue(output->bytes());
    if (const auto* code = qobject_cast<CodeLineEdit*>(box))
        return textFromQString(code->text());
    return {};
}

bool WindowPort::isChecked(std::string_view radioButton) {
    const auto* button = qobject_cast<QRadioButton*>(control(radioButton));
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
