/*
 * Builds the main window around a RootView whose open-window callback forwards ids to
 * SingleWindows, and fills the File, Window and Help menus. Both File ▸ Quit and an accepted close
 * of this window go to QuitCoordinator::requestQuit(). Shortcuts are application-wide, so they
 * work from any of the application's windows.
 */
#include "gui/shell/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>

#include "gui/common/Updater.h"
#include "gui/shell/QuitCoordinator.h"
#include "gui/shell/RootView.h"
#include "gui/shell/ScreenPlacement.h"
#include "gui/shell/SingleWindows.h"

namespace postwick::gui::shell {

// The lambda holds `windows` by reference, so the SingleWindows object must outlive this window
// and its root view.
MainWindow::MainWindow(state::AppState& state, Updater& updater, SingleWindows& windows, QuitCoordinator& quit,
                       QWidget* parent)
    : QMainWindow(parent)
    , m_quit(quit)
    , m_root(new RootView(
          state, updater, [&windows](const QString& id) { windows.open(id); }, this))
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Postwick"));
    setCentralWidget(m_root);
    setMinimumSize(minimumContentSize);
    buildMenus(updater, windows);
    resize(defaultContentSize);
}

// Resizes first so placement works from the default size rather than whatever size the window was
// left at.
void MainWindow::placeOn(const QScreen& screen)
{
    resize(defaultContentSize);
    placeOnScreen(*this, screen);
}

// The base close accepts the event, so an accepted close asks for a quit. requestQuit() closes all
// windows, this one included; that second close arrives while already quitting and returns early.
void MainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        m_quit.requestQuit();
    }
}

void MainWindow::buildMenus(Updater& updater, SingleWindows& windows)
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // Connected straight to the coordinator, so the menu and the window's close share one quit
    // path.
    QAction* quit = file->addAction(QStringLiteral("Quit"), &m_quit, &QuitCoordinator::requestQuit);
    quit->setObjectName(QStringLiteral("quitAction"));
    // Ctrl+Q on every desktop: the platform's own binding for Quit is empty under some
    // keyboard schemes (Windows', which offscreen and minimal platforms report).
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::ApplicationShortcut);
    quit->setMenuRole(QAction::QuitRole);

    struct Entry {
        const char* title;
        const char* id;
        QKeySequence shortcut;
    };
    // An empty QKeySequence leaves that window without a shortcut. Each id also names its action,
    // e.g. "addressbook" gives "addressbookAction".
    const Entry entries[] = {
        {"Address Book", "addressbook", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)},
        {"My Mailing Log", "mailinglog", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
        {"Error Log", "errorlog", QKeySequence()},
        {"SCAN Form", "scanform", QKeySequence()},
    };
    QMenu* windowMenu = menuBar()->addMenu(QStringLiteral("&Window"));
    for (const Entry& entry : entries) {
        const QString id = QString::fromLatin1(entry.id);
        QAction* action =
            windowMenu->addAction(QString::fromUtf8(entry.title), this, [&windows, id] { windows.open(id); });
        action->setObjectName(id + QStringLiteral("Action"));
        action->setShortcut(entry.shortcut);
        // The shortcuts work from every window of the application.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QStringLiteral("About Postwick"), this, [this] {
        QMessageBox::about(this, QStringLiteral("About Postwick"),
                           QStringLiteral("Postwick %1").arg(QCoreApplication::applicationVersion()));
    });
    about->setObjectName(QStringLiteral("aboutAction"));
    about->setMenuRole(QAction::AboutRole);
    // `updater` is held by reference in the lambda, so it must outlive this window.
    QAction* check = help->addAction(QStringLiteral("Check for Updates…"), this, [&updater] { updater.checkNow(); });
    check->setObjectName(QStringLiteral("checkForUpdatesAction"));
    check->setMenuRole(QAction::ApplicationSpecificRole);
}

} // namespace postwick::gui::shell
