/*
 * Keeps at most one live window per known id, with each held in m_open by id. open looks the id up
 * through window() and builds a framed window with make() only when none is live. It places a new
 * window on the active window's screen, then shows, raises and activates it. Entries are
 * QPointers, so a window deleted on close reads back as null and is rebuilt on the next open.
 * closeAll, also run by the destructor, deletes what remains and empties the map.
 */
#include "gui/shell/SingleWindows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/addressbook/AddressBookWindow.h"
#include "gui/errorlog/ErrorLogWindow.h"
#include "gui/mailinglog/MailingLogView.h"
#include "gui/scanform/ScanFormWindow.h"
#include "gui/shell/ScreenPlacement.h"
#include "gui/state/AppState.h"

namespace postwick::gui::shell {

SingleWindows::SingleWindows(state::AppState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
{
}

SingleWindows::~SingleWindows()
{
    // The windows are made without a parent, so nothing else deletes them when this object goes.
    closeAll();
}

void SingleWindows::open(const QString& id)
{
    // A closed window deletes itself (WA_DeleteOnClose) and its QPointer then reads null, so this
    // branch makes a fresh one and overwrites the stale entry under the same id.
    QWidget* window = this->window(id);
    if (window == nullptr) {
        window = make(id);
        if (window == nullptr) {
            return;
        }
        m_open[id] = window;
        // Centred on the screen of the window it was asked from, whole inside it.
        const QWidget* from = QApplication::activeWindow();
        // With no active window the primary screen is used; with no screen at all, placement is
        // skipped.
        if (QScreen* screen = from != nullptr ? from->screen() : QGuiApplication::primaryScreen()) {
            placeOnScreen(*window, *screen);
        }
    }
    // Runs for a new and an existing window alike, so asking again brings the open one forward
    // instead of making a second.
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* SingleWindows::window(const QString& id) const
{
    const auto found = m_open.find(id);
    // An id never opened and one whose window has since been deleted both give null.
    return found == m_open.end() ? nullptr : found->second.data();
}

void SingleWindows::closeAll()
{
    for (auto& [id, window] : m_open) {
        // A window already closed and deleted leaves a null pointer here, and deleting null does
        // nothing.
        delete window.data();
    }
    m_open.clear();
}

QWidget* SingleWindows::make(const QString& id)
{
    QWidget* content = nullptr;
    QString title;
    QSize minimum;
    QSize initial;
    // Only these four ids are known; any other returns null before anything is allocated, so open
    // does nothing.
    if (id == QLatin1String("addressbook")) {
        content = new addressbook::AddressBookWindow(m_state);
        title = QStringLiteral("Address Book");
        minimum = {480, 420};
    }
    else if (id == QLatin1String("mailinglog")) {
        // Made afresh at each opening: a new search, selection and status line.
        auto* view = new mailinglog::MailingLogView(m_state);
        view->onShown();
        content = view;
        title = QStringLiteral("My Mailing Log");
        minimum = {1000, 560};
    }
    else if (id == QLatin1String("errorlog")) {
        content = new errorlog::ErrorLogWindow(m_state.errorLog());
        title = QStringLiteral("Error Log");
        minimum = {560, 360};
    }
    else if (id == QLatin1String("scanform")) {
        content = new scanform::ScanFormWindow(m_state);
        title = QStringLiteral("SCAN Form");
        minimum = {620, 700};
        initial = {700, 920};
    }
    else {
        return nullptr;
    }
    // The content goes into a bare top-level wrapper, and the layout reparents it so it is deleted
    // with the wrapper.
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(id + QStringLiteral("Window"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    window->setMinimumSize(minimum);
    // Only the SCAN form sets an initial size (700×920 over its 620×700 minimum); the others open
    // at their minimum, e.g. the address book at 480×420.
    window->resize(initial.isValid() ? initial : minimum);
    return window;
}

} // namespace postwick::gui::shell
