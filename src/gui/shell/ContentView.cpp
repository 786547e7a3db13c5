/*
 * Builds the signed-in content. A header bar holds the tab buttons, SCAN Form, a divider and Sign
 * Out; below it sit a stack of pages and the status strip. Pages are made lazily: page() builds
 * one on demand and inserts it at the stack position its tab order gives, and after the first show
 * a zero-interval single-shot timer builds the rest one per firing. refresh() runs on each state
 * change and sets the subtitle, button colours, current page and SCAN Form state. It is deferred
 * while a page is being built.
 */
#include "gui/shell/ContentView.h"

#include <utility>

#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/shipping/ShippoAddress.h"
#include "core/stores/SenderStore.h"
#include "gui/brand/BrandHeader.h"
#include "gui/brand/HeaderButton.h"
#include "gui/common/Page.h"
#include "gui/common/Theme.h"
#include "gui/mailinglog/MailingLogView.h"
#include "gui/masterlog/MasterLogView.h"
#include "gui/newlabel/NewLabelView.h"
#include "gui/settings/SettingsView.h"
#include "gui/shell/StatusStrip.h"
#include "gui/state/AppState.h"

namespace postwick::gui::shell {
namespace {

struct TabLook {
    const char* symbol;
    const char* objectName;
};

// Settings breaks out to the shared return after the switch, so every path returns a look.
TabLook lookOf(state::MainTab tab)
{
    switch (tab) {
    case state::MainTab::NewLabel:
        return {"plus.square.on.square", "newLabelTabHeaderButton"};
    case state::MainTab::MailingLog:
        return {"list.bullet.rectangle", "mailingLogTabHeaderButton"};
    case state::MainTab::MasterLog:
        return {"cloud", "masterLogTabHeaderButton"};
    case state::MainTab::Settings:
        break;
    }
    return {"gearshape", "settingsTabHeaderButton"};
}

// The enum value indexes m_pageOf and m_tabButtons directly, so the tabs' values must run from
// zero to below the arrays' size.
std::size_t indexOf(state::MainTab tab)
{
    return static_cast<std::size_t>(tab);
}

// The page is made without a parent and becomes the stack's child only when page() inserts it.
Page* makePage(state::MainTab tab, state::AppState& state)
{
    switch (tab) {
    case state::MainTab::NewLabel:
        return new newlabel::NewLabelView(state);
    case state::MainTab::MailingLog:
        return new mailinglog::MailingLogView(state);
    case state::MainTab::MasterLog:
        return new masterlog::MasterLogView(state);
    case state::MainTab::Settings:
        break;
    }
    return new settings::SettingsView(state);
}

} // namespace

ContentView::ContentView(state::AppState& state, OpenWindow openWindow, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_openWindow(std::move(openWindow))
{
    setObjectName(QStringLiteral("contentView"));

    auto* bar = new QWidget;
    auto* items = new QHBoxLayout(bar);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(16);
    // Settings is skipped here and added after SCAN Form. The bar then reads: the other tabs, SCAN
    // Form, Settings, divider, Sign Out.
    for (state::MainTab tab : state::allMainTabs) {
        if (tab != state::MainTab::Settings) {
            items->addWidget(tabButton(tab), 0, Qt::AlignVCenter);
        }
    }
    m_scanForm = new brand::HeaderButton(QStringLiteral("doc.text.viewfinder"), QStringLiteral("SCAN Form"), bar);
    m_scanForm->setObjectName(QStringLiteral("scanFormHeaderButton"));
    m_scanForm->setToolTip(QStringLiteral("Create today's USPS SCAN form (manifest) and print it"));
    connect(m_scanForm, &brand::HeaderButton::clicked, this, [this] { startScanForm(); });
    items->addWidget(m_scanForm, 0, Qt::AlignVCenter);
    items->addWidget(tabButton(state::MainTab::Settings), 0, Qt::AlignVCenter);

    auto* divider = new QFrame(bar);
    divider->setObjectName(QStringLiteral("headerDividerFrame"));
    divider->setFixedSize(1, 24);
    divider->setAutoFillBackground(true);
    QPalette dividerColours = divider->palette();
    dividerColours.setColor(QPalette::Window, Theme::white(0.3));
    divider->setPalette(dividerColours);
    items->addWidget(divider, 0, Qt::AlignVCenter);

    auto* signOut =
        new brand::HeaderButton(QStringLiteral("rectangle.portrait.and.arrow.right"), QStringLiteral("Sign Out"), bar);
    signOut->setObjectName(QStringLiteral("signOutHeaderButton"));
    signOut->setColor(Theme::white(0.55));
    // The state forgets the saved sign-in and ends the portal session; the root view then
    // replaces this content, its pages with it.
    connect(signOut, &brand::HeaderButton::clicked, this, [this] { m_state.signOut(); });
    items->addWidget(signOut, 0, Qt::AlignVCenter);

    // The subtitle starts empty; refresh() sets it from the key mode.
    m_header = new brand::BrandHeader(QString(), bar, this);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pagesStackedWidget"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_pages, 1);
    column->addWidget(new StatusStrip(m_state, this));

    m_nextPage.setSingleShot(true);
    m_nextPage.setInterval(0);
    connect(&m_nextPage, &QTimer::timeout, this, [this] { buildNextPage(); });
    connect(&m_state, &state::AppState::changed, this, [this] { refresh(); });
    connect(&m_state, &state::AppState::keyStateChanged, this, [this] { refresh(); });
    // Each tick opens or raises the "scanform" window; an empty callback simply ignores it.
    connect(&m_state, &state::AppState::scanFormOpenTickChanged, this, [this] {
        if (m_openWindow) {
            m_openWindow(QStringLiteral("scanform"));
        }
    });
    // refresh() colours every entry of m_tabButtons, so all tab buttons must exist before this
    // call. It also builds the selected tab's page through page().
    refresh();
}

Page& ContentView::page(state::MainTab tab)
{
    Page*& page = m_pageOf[indexOf(tab)];
    if (page == nullptr) {
        // A state change heard while the page is being built is shown once it stands: a
        // refresh then would ask for the same page again.
        m_building = true;
        page = makePage(tab, m_state);
        m_building = false;
        // The stack keeps the tabs' order, whichever page came first.
        int position = 0;
        // Only built pages count. For example, building MailingLog (index 1) while NewLabel (0)
        // and MasterLog (2) exist gives position 1, ahead of MasterLog. The new page's own slot is
        // not counted because the loop stops below its index.
        for (std::size_t i = 0; i < indexOf(tab); ++i) {
            position += m_pageOf[i] != nullptr ? 1 : 0;
        }
        m_pages->insertWidget(position, page);
        // Before the first show, showEvent() delivers onShown() instead.
        if (m_shown) {
            page->onShown();
        }
        // The deferred refresh runs only after insertion, so setCurrentWidget() finds the page in
        // the stack.
        if (std::exchange(m_refreshPending, false)) {
            refresh();
        }
    }
    return *page;
}

// Builds the first missing page in tab order. Once every slot is filled the timer is not
// restarted, which ends the chain.
void ContentView::buildNextPage()
{
    for (state::MainTab tab : state::allMainTabs) {
        if (m_pageOf[indexOf(tab)] == nullptr) {
            (void)page(tab);
            // One page a turn: the window paints and takes keys in between.
            m_nextPage.start();
            return;
        }
    }
}

brand::HeaderButton* ContentView::tabButton(state::MainTab tab)
{
    const TabLook look = lookOf(tab);
    auto* button =
        new brand::HeaderButton(QString::fromLatin1(look.symbol),
                                QString::fromUtf8(rawValue(tab).data(), static_cast<qsizetype>(rawValue(tab).size())));
    button->setObjectName(QString::fromLatin1(look.objectName));
    // A click only sets the tab in the state; the page and colours follow through refresh().
    connect(button, &brand::HeaderButton::clicked, this, [this, tab] { m_state.setTab(tab); });
    // Kept so refresh() can recolour the button for the selected tab.
    m_tabButtons[indexOf(tab)] = button;
    return button;
}

void ContentView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown) {
        return;
    }
    // Hidden pages stay built, so each one hears it is shown once, whatever the tab: those
    // built so far now, the others as they are built.
    m_shown = true;
    for (Page* page : m_pageOf) {
        if (page != nullptr) {
            page->onShown();
        }
    }
    // Background building starts only with the first show, so the first paint is not delayed.
    m_nextPage.start();
}

void ContentView::refresh()
{
    // page() may be mid-build when a page's constructor triggers a state signal. Recording the
    // request avoids asking for that half-built page again.
    if (m_building) {
        m_refreshPending = true;
        return;
    }
    const state::KeyMode mode = m_state.keyMode();
    // Any mode other than Live shows "TEST MODE", including None.
    m_header->setSubtitle(mode == state::KeyMode::Live ? QString() : QStringLiteral("TEST MODE"));
    for (state::MainTab tab : state::allMainTabs) {
        m_tabButtons[indexOf(tab)]->setColor(m_state.tab() == tab ? Theme::white(1.0) : Theme::white(0.55));
    }
    // May build the selected page here, which is why refresh() is guarded by m_building.
    m_pages->setCurrentWidget(&page(m_state.tab()));
    const bool busy = m_state.scanFormBusy();
    m_scanForm->setBusy(busy);
    m_scanForm->setColor(busy ? Theme::white(0.9) : Theme::white(0.55));
    // SCAN Form is clickable only while no form is being made and some key mode is set.
    m_scanForm->setEnabled(!busy && mode != state::KeyMode::None);
}

void ContentView::startScanForm()
{
    const auto profile = m_state.senders().defaultProfile();
    shipping::ShippoAddress from;
    if (profile) {
        from = profile->address;
    }
    else {
        // With no default sender profile, the from-address carries only the country "US".
        from.country = "US";
    }
    // The state checks today's labels, the busy flag and the key's mode itself.
    m_state.createScanForm(from);
}

} // namespace postwick::gui::shell
