#include "gui/shell/QuitCoordinator.h"

#include <csignal>
#include <utility>

#include <QApplication>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>

#include "gui/shell/QuitWaitWindow.h"
#include "gui/shell/ScreenPlacement.h"
#include "gui/state/LabelPurchases.h"

namespace postwick::gui::shell {

QuitCoordinator::QuitCoordinator(state::LabelPurchases& purchases, QObject* parent)
    : QObject(parent)
    , m_purchases(purchases)
    , m_signals({SIGTERM, SIGINT, SIGHUP})
    , m_quitOnLastWindowClosed(QGuiApplication::quitOnLastWindowClosed())
{
    // Closing the main window comes here; the application must not end behind our back when
    // it was the last one shown.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    connect(&m_signals, &PosixSignalNotifier::received, this, &QuitCoordinator::requestQuit);
    connect(&m_purchases, &state::LabelPurchases::changed, this, &QuitCoordinator::purchasesChanged);
}

QuitCoordinator::~QuitCoordinator()
{
    QGuiApplication::setQuitOnLastWindowClosed(m_quitOnLastWindowClosed);
}

void QuitCoordinator::requestQuit()
{
    if (m_quitting) {
        if (m_waitWindow) {
            m_waitWindow->raise();
        }
        return;
    }
    m_quitting = true;
    // A purchase still running finishes without a dialog from here on.
    m_purchases.markQuitting();
    // The wait window opens where the clerk was working.
    QScreen* screen = QGuiApplication::primaryScreen();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Window) {
            screen = window->screen();
            break;
        }
    }
    // The main window's own close comes back here and is passed over. A window that refuses
    // to close (an alert waiting for its answer) does not hold the quit up.
    QApplication::closeAllWindows();
    if (m_purchases.isEmpty()) {
        finish();
        return;
    }
    m_waitWindow = std::make_unique<QuitWaitWindow>();
    m_waitWindow->setRecipients(m_purchases.recipients(), static_cast<bool>(m_last));
    m_waitWindow->adjustSize();
    // Left to itself a window without a parent goes wherever the platform puts it, partly off
    // the screen after the main window has closed.
    if (screen != nullptr) {
        placeOnScreen(*m_waitWindow, *screen);
    }
    m_waitWindow->show();
    m_waitWindow->raise();
}

void QuitCoordinator::requestQuitThen(LastStep last)
{
    if (!m_quitting && m_purchases.isEmpty()) {
        // Nothing to wait for: the step runs while the windows are still up and can stay.
        if (!last(false)) {
            return;
        }
        requestQuit();
        return;
    }
    // A quit that already waits keeps the step it was given.
    if (!m_last) {
        m_last = std::move(last);
    }
    requestQuit();
}

void QuitCoordinator::purchasesChanged()
{
    if (!m_waitWindow) {
        return;
    }
    m_waitWindow->setRecipients(m_purchases.recipients(), static_cast<bool>(m_last));
    if (m_purchases.isEmpty()) {
        // On a later turn: the purchase that just stored its row is still on the stack.
        QMetaObject::invokeMethod(this, &QuitCoordinator::finish, Qt::QueuedConnection);
    }
}

void QuitCoordinator::finish()
{
    if (!m_purchases.isEmpty()) {
        // Another purchase started meanwhile (a queued press): it is waited for as well.
        return;
    }
    m_waitWindow.reset();
    if (LastStep last = std::exchange(m_last, nullptr); last && !last(true)) {
        // What the failed step reported reaches its store through the main queue: the loop
        // ends on a later turn, after it.
        QMetaObject::invokeMethod(this, &QuitCoordinator::finish, Qt::QueuedConnection);
        return;
    }
    // exit, not quit: quit asks every window again and gives up when one refuses to close.
    QCoreApplication::exit(0);
}

} // namespace postwick::gui::shell
