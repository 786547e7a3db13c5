#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "gui/common/PosixSignalNotifier.h"

namespace postwick::gui::state {
class LabelPurchases;
}

namespace postwick::gui::shell {

class QuitWaitWindow;

// The one way the application ends: File ▸ Quit (Ctrl+Q), closing the main window, and
// SIGTERM, SIGINT or SIGHUP (the session ending) all come here. Every window closes; while
// a label purchase is in flight (its label not yet recorded and handed to the spooler), a
// small window names it and the event loop runs on until none is left, so that a paid label
// is never lost or left unprinted to a quit. From then on the purchases open no dialog: what
// needs one is recorded as not printed. The purchases' own time limits bound that wait. A quit
// may carry a last step (Quit & Relaunch starts the update's helper there), run only once no
// purchase is in flight. Takes over the application's own quit on the last window closed while it lives.
class QuitCoordinator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitCoordinator)

public:
    explicit QuitCoordinator(state::LabelPurchases& purchases, QObject* parent = nullptr);
    ~QuitCoordinator() override;

    // Closes the windows and ends the event loop now, or once the purchases in flight are
    // recorded and printed. Asking again while waiting changes nothing.
    void requestQuit();
    // The last step of a quit: told whether the quit had to wait for purchases, it answers
    // whether it succeeded.
    using LastStep = std::function<bool(bool waited)>;
    // Quits as requestQuit does, running `last` once no purchase is in flight, just before the
    // loop ends. With none in flight it runs before any window closes, and a failure leaves
    // the application running; after a wait the quit goes on either way.
    void requestQuitThen(LastStep last);
    [[nodiscard]] bool isQuitting() const noexcept { return m_quitting; }

private:
    void purchasesChanged();
    void finish();

    state::LabelPurchases& m_purchases;
    PosixSignalNotifier m_signals;
    std::unique_ptr<QuitWaitWindow> m_waitWindow;
    LastStep m_last;
    bool m_quitting = false;
    bool m_quitOnLastWindowClosed;
};

} // namespace postwick::gui::shell
