#include "gui/shell/QuitWaitWindow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace postwick::gui::shell {

QuitWaitWindow::QuitWaitWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    , m_finishing(new QLabel(this))
    , m_note(new QLabel(this))
{
    setObjectName(QStringLiteral("quitWaitWindow"));
    setWindowTitle(QStringLiteral("Postwick"));
    m_finishing->setObjectName(QStringLiteral("finishingLabel"));
    // Recipients' names come from outside.
    m_finishing->setTextFormat(Qt::PlainText);
    m_note->setObjectName(QStringLiteral("quitNoteLabel"));
    // Two sentences: wrapped to the window rather than stretching it across the screen.
    m_note->setWordWrap(true);
    auto* busy = new QProgressBar(this);
    busy->setObjectName(QStringLiteral("quitWaitProgressBar"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_finishing);
    layout->addWidget(m_note);
    layout->addWidget(busy);
    setMinimumWidth(360);
    setMaximumWidth(480);
}

void QuitWaitWindow::setRecipients(const QStringList& recipients, bool restarting)
{
    QStringList lines;
    for (const QString& recipient : recipients) {
        lines.push_back(QStringLiteral("Finishing the label for %1…").arg(recipient));
    }
    m_finishing->setText(lines.join(QLatin1Char('\n')));
    // A refusal ends it too, and a FedEx label is not printed with nobody at its dialog: the note
    // promises only what happens.
    m_note->setText(
        (restarting ? QStringLiteral("Postwick restarts") : QStringLiteral("Postwick closes")) +
        QStringLiteral(" once the carrier has answered. A label bought is recorded in My Mailing Log, and printed "
                       "if it is a USPS label; what is left to do is said at the next sign-in."));
}

void QuitWaitWindow::closeEvent(QCloseEvent* event)
{
    // Closing it would not stop the purchase, and ending the program now would lose its record
    // or its print.
    event->ignore();
}

} // namespace postwick::gui::shell
