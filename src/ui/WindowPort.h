#pragma once

#include "core/UiPort.h"
#include "ui/EventPump.h"

#include <QPointer>
#include <map>
#include <string>

namespace cardgen {

class MainWindow;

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
    // The window's control of that name, or null; remembered, since a batch asks
    // for the same few controls before every line.
    [[nodiscard]] QObject* control(std::string_view name);

    MainWindow& window_;
    EventPump pump_;
    std::map<std::string, QPointer<QObject>, std::less<>> controls_;
};

} // namespace cardgen
