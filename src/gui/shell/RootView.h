#pragma once

#include <functional>

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace postwick::gui {
class Updater;
}

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::shell {

// The main window's content: the sign-in screen while signed out, the main content while
// signed in, each built anew when the flow turns. Asks for the silent update check the first
// time it is shown and presents the update prompt as a sheet while an update is available.
class RootView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RootView)

public:
    using OpenWindow = std::function<void(const QString& id)>;

    RootView(state::AppState& state, Updater& updater, OpenWindow openWindow, QWidget* parent = nullptr);

    // The sign-in screen or the main content, whichever is shown.
    [[nodiscard]] QWidget* content() const { return m_content.data(); }
    [[nodiscard]] QDialog* updateSheet() const { return m_sheet.data(); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void install();
    void updateSheetState();

    state::AppState& m_state;
    Updater& m_updater;
    OpenWindow m_openWindow;
    QVBoxLayout* m_layout;
    QPointer<QWidget> m_content;
    QPointer<QDialog> m_sheet;
    bool m_checkedForUpdates = false;
};

} // namespace postwick::gui::shell
