/*
 * Weighs keyboard presses from an application-wide event filter through a scanner burst machine
 * and acts on its verdict: let the key through, swallow it, or hold it back. Held keys keep the
 * widget that had focus when they came, and the machine's third and fourth callbacks either replay
 * them into it or drop them. Clicks, focus changes and shortcuts make the machine release held
 * keys first. Finished scans and noise reach the owner through the onScan and onNoise members.
 * start installs the filter, and stop removes it and stops the machine.
 */
#include "gui/portal/ScanWedgeListener.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>
#include <QWindow>

namespace postwick::gui::portal {
namespace {

// Pressing these alone types nothing, so they pass without reaching the machine.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

// A password never reaches the listener, nor keys that their widget weighs itself.
bool focusKeepsItsKeys()
{
    const QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return false;
    }
    // A widget marked with ownKeysProperty keeps every key, whatever kind of widget it is.
    if (focus->property(ScanWedgeListener::ownKeysProperty).toBool()) {
        return true;
    }
    const auto* line = qobject_cast<const QLineEdit*>(focus);
    // Any echo mode other than Normal (Password, NoEcho, PasswordEchoOnEdit) marks a password
    // field.
    return line != nullptr && line->echoMode() != QLineEdit::Normal;
}

// Used when replaying: a held key is dropped if its widget has since been deleted (the QPointer
// reads null), disabled or made read-only; an enabled widget of any other kind counts as editable.
bool isEditable(QWidget* widget)
{
    if (widget == nullptr || !widget->isEnabled()) {
        return false;
    }
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        return !spin->isReadOnly();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
        return !rich->isReadOnly();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    return true;
}

} // namespace

ScanWedgeListener::ScanWedgeListener(std::string_view shortLinkHost, const platform::Clock& clock,
                                     platform::OneShotScheduler& scheduler, platform::Executor& mainQueue,
                                     QObject* parent)
    : QObject(parent)
    , m_machine(shortLinkHost, clock, scheduler, mainQueue, m_editor)
{
    // onScan and onNoise are read only when the machine reports, so they may be assigned after
    // construction or left empty.
    m_machine.setCallbacks({[this](const std::string& text) {
                                if (onScan) {
                                    onScan(text);
                                }
                            },
                            [this](const std::string& text) {
                                if (onNoise) {
                                    onNoise(text);
                                }
                            },
                            [this] { releaseHeld(); }, [this] { m_held.clear(); }});
}

ScanWedgeListener::~ScanWedgeListener()
{
    // Removes the filter, withdraws the machine's timers and gives back held keys before the
    // members that the callbacks use are destroyed.
    stop();
}

void ScanWedgeListener::start()
{
    // Without a QCoreApplication there is nothing to filter; m_started stays false, so a later
    // start can still install the filter.
    if (m_started || QCoreApplication::instance() == nullptr) {
        return;
    }
    QCoreApplication::instance()->installEventFilter(this);
    m_started = true;
}

void ScanWedgeListener::stop()
{
    if (m_started && QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    // Cleared even when there was no application, so start can run again afterwards.
    m_started = false;
    m_machine.stop();
}

bool ScanWedgeListener::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusAboutToChange:
    case QEvent::FocusOut:
    case QEvent::Shortcut:
        // A click, a focus change or a shortcut acts on what the field shows: the keys held
        // back from it reach it first. A shortcut's key press never comes here as one.
        m_machine.releaseHeldNow();
        // Returning false lets the event go on to its widget unchanged.
        return false;
    case QEvent::KeyPress:
        break;
    default:
        return false;
    }
    // Qt hands a key press to the window first and then to the focused widget: acting on the
    // window's copy weighs each key once, before any widget has seen it.
    if (!watched->isWindowType()) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Returning false leaves these keys to Qt untouched, and the machine never sees them.
    if (key->isAutoRepeat() || isModifierKey(key->key()) || QApplication::activePopupWidget() != nullptr ||
        focusKeepsItsKeys()) {
        return false;
    }
    postwick::portal::ScanKey scanKey;
    scanKey.characters = key->text().toStdString();
    scanKey.finishing = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Only Ctrl or Meta marks a key as a shortcut for the machine; Alt does not.
    scanKey.shortcut = (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) != 0;
    switch (m_machine.handle(scanKey)) {
    case postwick::portal::ScanBurstMachine::Verdict::Deliver:
        return false;
    case postwick::portal::ScanBurstMachine::Verdict::Swallow:
        return true;
    case postwick::portal::ScanBurstMachine::Verdict::Hold:
        // The widget is recorded now because focus may move before release, and the key must go to
        // the field it was typed into.
        m_held.push_back({QApplication::focusWidget(), key->key(), key->modifiers(), key->text()});
        return true;
    }
    // Reached only by a verdict outside the three handled above.
    return false;
}

void ScanWedgeListener::releaseHeld()
{
    // Sent to the widget itself, not its window: the filter lets them by unweighed.
    std::vector<HeldKey> held;
    // Swapped out first, so keys held while the replay runs land in a fresh m_held and are neither
    // lost nor replayed by this loop.
    held.swap(m_held);
    for (const HeldKey& key : held) {
        if (!isEditable(key.target)) {
            continue;
        }
        // Each held key is sent as a press followed by a release.
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.text);
        QCoreApplication::sendEvent(key.target, &press);
        QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.text);
        QCoreApplication::sendEvent(key.target, &release);
    }
}

} // namespace postwick::gui::portal
