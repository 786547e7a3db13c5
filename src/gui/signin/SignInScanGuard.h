#pragma once

#include <cstdint>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/platform/Clock.h"

class QLineEdit;

namespace postwick::gui::signin {

// Keeps an invoice scan out of the sign-in fields. The scanner types into whichever field has
// the focus, the password field included, and ends with Return: a burst of keys as fast as the
// scanner's that ends in Return is no sign-in. The field gets back what it held before the
// burst, the Return does nothing, and scanRefused() tells the screen. The keys are weighed by
// their timing alone, here in the sign-in screen: the scanner listener never sees them, so no
// password text leaves the screen.
class SignInScanGuard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInScanGuard)

public:
    explicit SignInScanGuard(const platform::Clock& clock, QObject* parent = nullptr);

    // Weighs the keys typed into `field` from now on; the scanner listener leaves them alone.
    void watch(QLineEdit* field);

Q_SIGNALS:
    void scanRefused();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const platform::Clock& m_clock;
    // The burst under way: its field, what that field held before it, and its timing.
    QPointer<QLineEdit> m_field;
    QString m_before;
    std::optional<platform::TimePoint> m_lastKey;
    platform::TimePoint m_burstStart{};
    std::int64_t m_keyCount = 0;
};

} // namespace postwick::gui::signin
