#pragma once

#include <QWidget>

class QLabel;

namespace postwick::gui {
class ElidedLabel;
}

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::shell {

// The one-line bar along the bottom of the main window: the last label bought, the scan
// and SCAN-form progress, which carrier-API key is in use, and who is signed in. Read only.
class StatusStrip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusStrip)

public:
    explicit StatusStrip(state::AppState& state, QWidget* parent = nullptr);

private:
    void refresh();

    state::AppState& m_state;
    QLabel* m_shipmentCaption;
    ElidedLabel* m_shipment;
    QLabel* m_scanIcon;
    ElidedLabel* m_scan;
    QLabel* m_scanFormIcon;
    ElidedLabel* m_scanForm;
    QLabel* m_banner;
    QLabel* m_user;
};

} // namespace postwick::gui::shell
