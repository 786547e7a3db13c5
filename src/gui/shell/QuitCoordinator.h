#pragma once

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
// needs one is recorded as not printed. The purchases' own time limits bound that wait. Takes over the application's
// own quit on the last window closed while it lives.
class QuitCoordinator final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuitCoordinator)

public:
    explicit QuitCoordinator(state::LabelPurchases& purchases, QObject* parent = nullptr);
    ~QuitCoordinator() override;

    // Closes the windows and ends the event loop now, or once the purchases in flight are
    // recorded and printed. Asking again while waiting changes nothing.
    void requestQuit();
    [[nodiscard]] bool isQuitting() const noexcept { return m_quitting; }

private:
    void purchasesChanged();
    void finish();

    state::LabelPurchases& m_purchases;
    PosixSignalNotifier m_signals;
    std::unique_ptr<QuitWaitWindow> m_waitWindow;
    bool m_quitting = false;
    bool m_quitOnLastWindowClosed;
};

} // namespace postwick::gui::shell
