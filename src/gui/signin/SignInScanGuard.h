#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "core/portal/InvoiceShortLink.h"

class QLineEdit;

namespace postwick::platform {
struct DeploymentConfig;
}

namespace postwick::gui::signin {

// Keeps an invoice scan out of the sign-in fields. The scanner types into whichever field has
// the focus, the password field included, as fast as a password manager does: a fast burst
// is a scan only when its text is one the scan road takes. It is taken back when it ends,
// by Return or, like the scanner listener's burst, a short while after its last key once it
// holds the invoice link: the field gets back what it held before the burst, the Return does
// nothing, and scanRefused() tells the screen. The keys are weighed here, in the sign-in
// screen: the scanner listener never sees them, so no password text leaves the screen.
//
// The keys are timed by the window system's stamps on them, not by when the window gets to
// them: keys that queued up while the window was busy keep the pace they were typed at. The
// finish timer may run out before such keys; it takes back what had come, and a key stamped
// sooner than the pause continues the burst, which is taken back whole at its end.
class SignInScanGuard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInScanGuard)

public:
    explicit SignInScanGuard(const platform::DeploymentConfig& config, QObject* parent = nullptr);

    // Weighs the keys typed into `field` from now on; the scanner listener leaves them alone.
    void watch(QLineEdit* field);

Q_SIGNALS:
    void scanRefused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A key's time as the window system stamped it.
    using KeyTime = std::chrono::milliseconds;

    [[nodiscard]] bool burstIsScan(KeyTime end) const;
    // Gives the field back what it held before the burst.
    void takeBack();
    void refuse();
    // Forgets the burst, the text it typed included.
    void endBurst();

    const platform::DeploymentConfig& m_config;
    postwick::portal::InvoiceShortLink m_link;
    QTimer m_finish;
    // The burst under way: its field, what that field held before it, its keys' text and timing.
    QPointer<QLineEdit> m_field;
    QString m_before;
    QString m_typed;
    std::optional<KeyTime> m_lastKey;
    KeyTime m_burstStart{};
    std::int64_t m_keyCount = 0;
    // The finish timer took the burst back; a key that follows sooner than its pause continues it.
    bool m_takenBack = false;
};

} // namespace postwick::gui::signin
