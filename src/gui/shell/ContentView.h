#pragma once

#include <array>
#include <functional>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "gui/state/MainTab.h"

class QStackedWidget;

namespace postwick::gui {
class Page;
}

namespace postwick::gui::brand {
class BrandHeader;
class HeaderButton;
} // namespace postwick::gui::brand

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::shell {

// What the main window shows while someone is signed in: the brand header with the tab
// bar, SCAN Form and Sign Out; the four pages; and the status strip. Opens (or raises) the
// "scanform" window each time a SCAN form is ready.
//
// Only the selected page is built with the content: building all four held the window for a
// noticeable time at sign-in. The others follow one per turn of the event loop once the
// content is shown, or at once when their tab is chosen or they are asked for.
class ContentView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContentView)

public:
    using OpenWindow = std::function<void(const QString& id)>;

    ContentView(state::AppState& state, OpenWindow openWindow, QWidget* parent = nullptr);

    // The tab's page, built now if it was not yet.
    [[nodiscard]] Page& page(state::MainTab tab);

protected:
    void showEvent(QShowEvent* event) override;

private:
    [[nodiscard]] brand::HeaderButton* tabButton(state::MainTab tab);
    void buildNextPage();
    void refresh();
    void startScanForm();

    state::AppState& m_state;
    OpenWindow m_openWindow;
    brand::BrandHeader* m_header = nullptr;
    QStackedWidget* m_pages = nullptr;
    std::array<Page*, 4> m_pageOf{};
    std::array<brand::HeaderButton*, 4> m_tabButtons{};
    brand::HeaderButton* m_scanForm = nullptr;
    // A timer, not a queued call: it fires after the paint that showing the content asked for.
    QTimer m_nextPage;
    bool m_shown = false;
    bool m_building = false;
    bool m_refreshPending = false;
};

} // namespace postwick::gui::shell
