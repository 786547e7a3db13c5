#pragma once

#include <QMainWindow>

class QScreen;

namespace postwick::gui {
class Updater;
}

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::shell {

class QuitCoordinator;
class RootView;
class SingleWindows;

// The window "Postwick": the root view, and the File, Window and Help menus. Closing it
// quits the application (through the quit coordinator, which may first finish a purchase).
class MainWindow final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    static constexpr QSize minimumContentSize{1100, 920};
    static constexpr QSize defaultContentSize{1550, 1020};

    MainWindow(state::AppState& state, Updater& updater, SingleWindows& windows, QuitCoordinator& quit,
               QWidget* parent = nullptr);

    [[nodiscard]] RootView& rootView() const { return *m_root; }
    // The default size, clamped to the screen's available area, centred on it.
    void placeOn(const QScreen& screen);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus(Updater& updater, SingleWindows& windows);

    QuitCoordinator& m_quit;
    RootView* m_root;
};

} // namespace postwick::gui::shell
