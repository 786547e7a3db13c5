/*
 * Shows Alerts as application-modal QMessageBoxes, one at a time. show() wraps the alert and its
 * callback in a Pending and hands it to enqueue on the prompter's own thread. enqueue opens a box
 * only when none is open. Each box's finished handler reports the index of the clicked button,
 * clears m_open and then opens the next queued alert. m_open is a QPointer, so it reads as null
 * once its box is deleted.
 */
#include "gui/common/QtPrompter.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace postwick::gui {

namespace {

QMessageBox::Icon iconFor(platform::AlertStyle style)
{
    switch (style) {
    case platform::AlertStyle::Informational:
        return QMessageBox::Information;
    case platform::AlertStyle::Warning:
        return QMessageBox::Warning;
    case platform::AlertStyle::Critical:
        return QMessageBox::Critical;
    }
    // A value outside the listed styles falls back to the Warning icon.
    return QMessageBox::Warning;
}

} // namespace

QtPrompter::QtPrompter(QObject* parent)
    : QObject(parent)
{
}

QtPrompter::~QtPrompter()
{
    // Disconnecting first keeps the finished handler from running against a prompter that is being
    // destroyed.
    if (m_open) {
        m_open->disconnect(this);
        delete m_open.data();
    }
}

void QtPrompter::show(const platform::Alert& alert, std::function<void(int button)> done)
{
    Pending pending{alert, std::move(done)};
    if (QThread::currentThread() == thread()) {
        enqueue(std::move(pending));
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, pending = std::move(pending)]() mutable { enqueue(std::move(pending)); }, Qt::QueuedConnection);
}

void QtPrompter::enqueue(Pending pending)
{
    m_queue.push_back(std::move(pending));
    if (!m_open) {
        showNext();
    }
}

void QtPrompter::showNext()
{
    if (m_queue.empty()) {
        return;
    }
    Pending next = std::move(m_queue.front());
    m_queue.pop_front();

    // The box has no parent; the finished handler deletes it with deleteLater.
    auto* box = new QMessageBox;
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowTitle(QCoreApplication::applicationName());
    box->setIcon(iconFor(next.alert.style));
    box->setTextFormat(Qt::PlainText);
    box->setText(QString::fromStdString(next.alert.title));
    if (!next.alert.message.empty()) {
        box->setInformativeText(QString::fromStdString(next.alert.message));
        // QMessageBox guesses the informative text's format; outside text must never be markup.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }

    std::vector<std::string> titles = next.alert.buttons;
    if (titles.empty()) {
        // An alert with no buttons still gets a single button.
        titles.emplace_back("OK");
    }
    // One role for all keeps the buttons in the order given.
    QList<QAbstractButton*> buttons;
    for (const auto& title : titles) {
        buttons.append(box->addButton(QString::fromStdString(title), QMessageBox::ActionRole));
    }
    box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    // Escape, or closing the window, presses the first button: a waiting workflow always
    // hears an answer, and the first button is the one it treats as "no".
    box->setEscapeButton(buttons.first());

    connect(box, &QMessageBox::finished, this, [this, box, buttons, done = std::move(next.done)] {
        // If no listed button was clicked, indexOf returns -1, and max turns that into 0, the
        // first button.
        const int index = static_cast<int>(std::max<qsizetype>(0, buttons.indexOf(box->clickedButton())));
        box->deleteLater();
        // Cleared before calling done. If done calls show(), enqueue opens the new alert at once,
        // and the check below then skips showNext.
        m_open = nullptr;
        if (done) {
            done(index);
        }
        if (!m_open) {
            showNext();
        }
    });
    // Set before show(), so an alert enqueued from now on waits its turn.
    m_open = box;
    box->show();
}

} // namespace postwick::gui
