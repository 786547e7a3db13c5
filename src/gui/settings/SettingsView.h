#pragma once

#include <memory>

#include "gui/common/Page.h"

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::settings {

class BoxesModel;
class ContactsDiagnostics;
class DiagnosticsModel;
class KeysModel;
class PrintersModel;
class ProfilesModel;

// The Settings page: seven group boxes in one scrolling column. Made with the main content
// after each sign-in and gone at Sign Out, so nothing typed or reported here outlives the
// person who did it. Its onShown() lists the printers (storing a detected Zebra queue before
// anything prints) and then reads the keys.
class SettingsView final : public Page {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsView)

public:
    explicit SettingsView(state::AppState& state, QWidget* parent = nullptr);
    SettingsView(state::AppState& state, std::unique_ptr<ContactsDiagnostics> diagnostics, QWidget* parent = nullptr);
    ~SettingsView() override;

    void onShown() override;

    [[nodiscard]] KeysModel& keys() const { return *m_keys; }
    [[nodiscard]] ProfilesModel& profiles() const { return *m_profiles; }
    [[nodiscard]] BoxesModel& boxes() const { return *m_boxes; }
    [[nodiscard]] PrintersModel& printers() const { return *m_printers; }
    [[nodiscard]] DiagnosticsModel& diagnostics() const { return *m_diagnosticsModel; }

private:
    state::AppState& m_state;
    std::unique_ptr<ContactsDiagnostics> m_diagnostics;
    KeysModel* m_keys = nullptr;
    ProfilesModel* m_profiles = nullptr;
    BoxesModel* m_boxes = nullptr;
    PrintersModel* m_printers = nullptr;
    DiagnosticsModel* m_diagnosticsModel = nullptr;
};

} // namespace postwick::gui::settings
