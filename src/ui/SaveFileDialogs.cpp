/*
 * Runs save dialogs in one of three ways: with an answer a test queued in advance, with a refusal
 * recorded through the dialog seam, or with a real modal exec. The queued answers and the records
 * of the dialogs they answered are kept in two function-local statics that every call shares, so
 * answers are used first in, first out.
 */
#include "ui/SaveFileDialogs.h"

#include "ui/DialogSeam.h"

#include <QFileDialog>
#include <deque>

namespace cardgen {

namespace {

std::deque<std::optional<QString>>& answers() {
    static std::deque<std::optional<QString>> queue;
    return queue;
}

std::vector<SaveFileDialogs::Shown>& answered() {
    static std::vector<SaveFileDialogs::Shown> list;
    return list;
}

} // namespace

void SaveFileDialogs::setNextFileName(std::optional<QString> path) {
    answers().push_back(std::move(path));
}

std::vector<SaveFileDialogs::Shown> SaveFileDialogs::takeAnswered() {
    std::vector<Shown> taken;
    // Swapping leaves the shared record empty, so each call returns only the dialogs answered
    // since the previous call.
    taken.swap(answered());
    return taken;
}

std::optional<QString> SaveFileDialogs::run(QFileDialog& dialog) {
    if (!answers().empty()) {
        // The dialog's setup is captured before the answer is taken, so a test can check its
        // caption, filters, suffix and starting folder. Overwrite confirmation is recorded as the
        // inverse of the DontConfirmOverwrite option.
        answered().push_back({dialog.windowTitle(), dialog.nameFilters(), dialog.selectedNameFilter(),
                              dialog.defaultSuffix(), dialog.selectedFiles(),
                              !dialog.testOption(QFileDialog::DontConfirmOverwrite),
                              dialog.directory().absolutePath()});
        std::optional<QString> answer = std::move(answers().front());
        answers().pop_front();
        return answer;
    }
    if (DialogSeam::refusesUnexpected()) {
        DialogSeam::recordUnexpected(dialog.windowTitle());
        return std::nullopt;
    }
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog whose selection is empty, or whose first path is empty, is treated the
    // same as a cancel.
    if (files.isEmpty() || files.front().isEmpty())
        return std::nullopt;
    return files.front();
}

} // namespace cardgen
