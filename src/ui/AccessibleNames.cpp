/*
 * Finds the window's controls by object name and gives them accessible names taken from the text
 * of visible labels. Each box in the table becomes its label's buddy, takes the label's text as
 * its name and takes any hint label's text as its description. The spin arrows then build their
 * names from their box's accessible name, so the box loop must run before the arrow loop.
 */
#include "ui/AccessibleNames.h"

#include "ui/ControlNames.h"
#include "ui/CodeLineEdit.h"
#include "ui/SpinArrows.h"

#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <string_view>

namespace cardgen {

namespace {

// Holds the object names of a box, its label and its hint, which are found in the window at run
// time.
struct LabelledBox {
    std::string_view box;
    const char* label;
    // The range hint right of the box, or nullptr.
    const char* hint;
};

constexpr std::array<LabelledBox, 5> kLabelledBoxes{{
    {controls::faceValueCodeBox, "标签1", "标签6"},
    {controls::batchCodeBox, "标签2", "标签7"},
    {controls::sequenceBox, "标签3", "标签8"},
    {controls::passwordLengthBox, "标签4", nullptr},
    {controls::countBox, "标签5", nullptr},
}};

// Object names are UTF-8, so the view is converted together with its length and need not end in a
// zero byte.
template <typename Widget> Widget* find(const QWidget& window, std::string_view name) {
    return window.findChild<Widget*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

} // namespace

void nameForScreenReaders(QWidget& window) {
    for (const LabelledBox& entry : kLabelledBoxes) {
        auto* box = find<CodeLineEdit>(window, entry.box);
        auto* label = find<QLabel>(window, entry.label);
        // An entry whose box or label is not in the window is skipped.
        if (!box || !label)
            continue;
        // The buddy link also tells a screen reader which label the box belongs to.
        label->setBuddy(box);
        box->setAccessibleName(label->text());
        // A null hint, or a hint label that is not found, leaves the description unset.
        if (const auto* hint = entry.hint ? find<QLabel>(window, entry.hint) : nullptr)
            box->setAccessibleDescription(hint->text());
    }
    for (SpinArrows* arrows : window.findChildren<SpinArrows*>()) {
        const QString boxName = arrows->box()->accessibleName();
        arrows->setAccessibleName(boxName);
        // Each button gets the box's name behind a word for raising or lowering it, so the buttons
        // of different boxes read differently.
        arrows->upButton()->setAccessibleName(QStringLiteral("增加") + boxName);
        arrows->downButton()->setAccessibleName(QStringLiteral("减少") + boxName);
    }
    // These are looked up as plain QWidget, so only the object name has to match, not the class.
    if (auto* progress = find<QWidget>(window, controls::progressBar))
        progress->setAccessibleName(QStringLiteral("生成进度"));
    if (auto* output = find<QWidget>(window, controls::outputBox))
        output->setAccessibleName(QStringLiteral("卡号密码"));
}

} // namespace cardgen
