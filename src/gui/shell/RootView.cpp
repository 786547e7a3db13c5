#include "gui/shell/RootView.h"

#include <QDialog>
#include <QScreen>
#include <QVBoxLayout>

#include "gui/common/Updater.h"
#include "gui/shell/ContentView.h"
#include "gui/shell/ScreenPlacement.h"
#include "gui/signin/LoginView.h"
#include "gui/state/AppState.h"

namespace postwick::gui::shell {

RootView::RootView(state::AppState& state, Updater& updater, OpenWindow openWindow, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_updater(updater)
    , m_openWindow(std::move(openWindow))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("rootView"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Queued, like a view that follows its state: the change that turned the flow (a Sign
    // Out forgetting the saved sign-in) is complete before the new screen reads the state.
    connect(&m_state, &state::AppState::flowChanged, this, &RootView::install, Qt::QueuedConnection);
    connect(&m_updater, &Updater::availableChanged, this, [this] { updateSheetState(); });
    install();
}

void RootView::install()
{
    const bool signedIn = m_state.flow() == state::AppFlow::Main;
    if (m_content && (qobject_cast<ContentView*>(m_content.data()) != nullptr) == signedIn) {
        return;
    }
    // The old content goes with everything it built: after Sign Out the next sign-in gets
    // fresh pages, and the sign-in screen starts with an empty password.
    // Deleted later, as the change may come from a click on the content itself.
    if (QWidget* old = m_content.data()) {
        m_layout->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    if (signedIn) {
        m_content = new ContentView(m_state, m_openWindow, this);
    }
    else {
        m_content = new signin::LoginView(m_state, this);
    }
    m_layout->addWidget(m_content);
    m_content->setFocus();
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_checkedForUpdates) {
        m_checkedForUpdates = true;
        m_updater.checkOnLaunch();
        updateSheetState();
    }
}

void RootView::updateSheetState()
{
    if (!m_updater.hasAvailable()) {
        if (m_sheet) {
            m_sheet->close();
        }
        return;
    }
    if (m_sheet || !isVisible()) {
        return;
    }
    auto* sheet = new QDialog(window());
    sheet->setObjectName(QStringLiteral("updateSheetDialog"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(QStringLiteral("Update Available"));
    // The sheet is as large as its prompt and follows it as its rows come and go.
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (QWidget* prompt = m_updater.createPrompt(sheet)) {
        layout->addWidget(prompt);
    }
    sheet->adjustSize();
    if (QScreen* screen = window()->screen()) {
        placeOnScreen(*sheet, *screen);
    }
    // Dismissing the sheet forgets the update until a later check finds one again.
    connect(sheet, &QDialog::finished, this, [this] { m_updater.dismissAvailable(); });
    m_sheet = sheet;
    sheet->open();
}

} // namespace postwick::gui::shell
