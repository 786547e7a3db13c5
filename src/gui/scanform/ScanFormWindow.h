#pragma once

#include <QWidget>

namespace postwick::gui::shell {
class AppState;
}

namespace postwick::gui::scanform {

// The content of the "SCAN Form" window.
class ScanFormWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanFormWindow)

public:
    explicit ScanFormWindow(shell::AppState& state, QWidget* parent = nullptr);

private:
    shell::AppState& m_state;
};

} // namespace postwick::gui::scanform
