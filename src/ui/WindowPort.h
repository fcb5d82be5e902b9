#pragma once

#include "usecases/UiPort.h"
#include "ui/EventPump.h"

#include <string>
#include <vector>

class QRadioButton;

namespace cardgen {

class CodeLineEdit;
class MainWindow;
class OutputBox;

// The batch run's and the export's view of the main window: controls are found by
// their object names, which are the names the core uses.
class WindowPort final : public UiPort {
public:
    explicit WindowPort(MainWindow& window) noexcept;

    [[nodiscard]] TextValue readText(std::string_view editBox) override;
    [[nodiscard]] bool isChecked(std::string_view radioButton) override;
    void setProgressRange(std::int32_t min, std::int32_t max) override;
    void setProgressPosition(std::int32_t position) override;
    void setOutputText(const TextValue& text) override;
    void appendOutput(std::string_view text) override;
    [[nodiscard]] bool pumpEvents() override;
    void showInfo(const TextValue& message) override;
    [[nodiscard]] std::optional<std::filesystem::path> chooseSaveFile() override;

private:
    // A control found by name, as each kind of call needs it (null when it is not
    // of that kind). The controls live as long as the window, and so the port.
    struct Control {
        std::string name;
        OutputBox* output = nullptr;
        CodeLineEdit* code = nullptr;
        QRadioButton* radio = nullptr;
        // The control asked for right after this one last time.
        std::size_t next = kNone;
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Remembered after the first look-up. A batch asks for the same few controls
    // in the same order before every line, so the one that followed the last
    // control asked for is tried first.
    [[nodiscard]] const Control& control(std::string_view name);
    const Control& found(std::size_t index);

    MainWindow& window_;
    EventPump pump_;
    std::vector<Control> controls_;
    std::size_t last_ = kNone;
};

} // namespace cardgen
