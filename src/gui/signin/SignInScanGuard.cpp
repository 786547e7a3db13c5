#include "gui/signin/SignInScanGuard.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "core/portal/ScanBurstMachine.h"
#include "gui/portal/ScanWedgeListener.h"

namespace postwick::gui::signin {

using postwick::portal::ScanBurstMachine;

SignInScanGuard::SignInScanGuard(const platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{
}

void SignInScanGuard::watch(QLineEdit* field)
{
    field->setProperty(portal::ScanWedgeListener::ownKeysProperty, true);
    field->installEventFilter(this);
}

bool SignInScanGuard::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field == nullptr || event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->isAutoRepeat()) {
        return false;
    }
    const platform::TimePoint now = m_clock.now();
    if (!m_lastKey || now - *m_lastKey > ScanBurstMachine::burstGap || field != m_field) {
        m_field = field;
        m_before = field->text();
        m_keyCount = 0;
        m_burstStart = now;
    }
    m_lastKey = now;

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        const bool scanned = ScanBurstMachine::isFastBurst(m_keyCount, now - m_burstStart);
        // Whatever follows the Return is weighed afresh.
        m_lastKey.reset();
        if (!scanned) {
            return false;
        }
        field->setText(m_before);
        m_before.clear();
        Q_EMIT scanRefused();
        return true;
    }
    const bool typesText = !key->text().isEmpty() && key->text().at(0).isPrint();
    if (typesText && (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0) {
        ++m_keyCount;
    }
    return false;
}

} // namespace postwick::gui::signin
