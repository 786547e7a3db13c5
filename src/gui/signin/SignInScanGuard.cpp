#include "gui/signin/SignInScanGuard.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "core/platform/DeploymentConfig.h"
#include "core/portal/ScanBurstMachine.h"
#include "gui/portal/QuillonInvoiceFetcher.h"
#include "gui/portal/ScanWedgeListener.h"

namespace postwick::gui::signin {

using postwick::portal::ScanBurstMachine;

SignInScanGuard::SignInScanGuard(const platform::DeploymentConfig& config, QObject* parent)
    : QObject(parent)
    , m_config(config)
    , m_link(config.invoiceShortLinkHost)
{
    m_finish.setSingleShot(true);
    m_finish.setInterval(ScanBurstMachine::finishDelay);
    connect(&m_finish, &QTimer::timeout, this, [this] {
        // The burst stays open: keys the window has not got to yet may still belong to it.
        if (m_lastKey && burstIsScan(*m_lastKey)) {
            takeBack();
            m_takenBack = true;
            Q_EMIT scanRefused();
        }
    });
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
    const KeyTime now(static_cast<KeyTime::rep>(key->timestamp()));
    // A stamp behind the last one (the window system's clock wrapped) starts afresh too.
    const auto gap = m_lastKey ? now - *m_lastKey : KeyTime::max();
    const bool continues = field == m_field && gap >= KeyTime::zero() && gap <= ScanBurstMachine::burstGap &&
                           (!m_takenBack || gap < ScanBurstMachine::finishDelay);
    if (!continues) {
        endBurst();
        m_field = field;
        m_before = field->text();
        m_burstStart = now;
    }
    m_takenBack = false;
    m_lastKey = now;

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (!burstIsScan(now)) {
            // Whatever follows the Return is weighed afresh.
            endBurst();
            return false;
        }
        refuse();
        return true;
    }
    const bool typesText = !key->text().isEmpty() && key->text().at(0).isPrint();
    if (typesText && (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0) {
        m_typed += key->text();
        ++m_keyCount;
        // As the scanner listener does: once the link is in, a pause ends the scan.
        if (m_link.foundIn(m_typed.toStdString())) {
            m_finish.start();
        }
        else {
            m_finish.stop();
        }
    }
    return false;
}

bool SignInScanGuard::burstIsScan(KeyTime end) const
{
    // A password manager types as fast as the scanner: only the text tells them apart, by the
    // scan road's own reading of a scanned code.
    return ScanBurstMachine::isFastBurst(m_keyCount, end - m_burstStart) &&
           portal::QuillonInvoiceFetcher::invoiceID(m_typed.toStdString(), m_config).has_value();
}

void SignInScanGuard::takeBack()
{
    if (m_field) {
        m_field->setText(m_before);
    }
}

void SignInScanGuard::refuse()
{
    takeBack();
    endBurst();
    Q_EMIT scanRefused();
}

void SignInScanGuard::endBurst()
{
    m_finish.stop();
    m_field.clear();
    m_before.clear();
    m_typed.clear();
    m_lastKey.reset();
    m_keyCount = 0;
    m_takenBack = false;
}

} // namespace postwick::gui::signin
