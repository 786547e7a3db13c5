/*
 * Builds the SCAN form window as a two-page stack: an empty state, and a document page with a PDF
 * view, a status line and Save and Print buttons. The window follows the app state. Each change of
 * the SCAN form bytes re-runs showPDF, which picks the page by whether the bytes open as a PDF,
 * and each status change is copied into the elided status label. Save and Print both read the
 * bytes back from the PDF view, so they act on what is shown. Each hands the bytes to a desktop
 * service through a coroutine that checks the window is still alive after resuming, before it logs
 * a failure.
 */
#include "gui/scanform/ScanFormWindow.h"

#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/Error.h"
#include "core/logs/ScanFormText.h"
#include "core/stores/ErrorLog.h"
#include "gui/brand/SystemSymbols.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/ElidedLabel.h"
#include "gui/common/FileDialogs.h"
#include "gui/common/PdfPrintService.h"
#include "gui/common/Theme.h"
#include "gui/scanform/PDFKitView.h"
#include "gui/state/AppState.h"

namespace postwick::gui::scanform {

namespace {

// These values are also the stack's insert positions, so the constructor inserts the empty page
// first and the document page second.
enum Page { EmptyPage, DocumentPage };

// Takes the palette by value and returns the copy with only the window text set to the theme's
// secondary colour.
QPalette secondary(QPalette palette)
{
    palette.setColor(QPalette::WindowText, Theme::secondaryText());
    return palette;
}

// Plain text format keeps any markup in the text from being rendered as rich text.
QLabel* plainLabel(const QString& text, const QFont& font, const QString& objectName)
{
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

} // namespace

ScanFormWindow::ScanFormWindow(state::AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("scanFormWindow"));
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("scanFormStackedWidget"));
    // Both pages are built before the connections below, because the status lambda and showPDF use
    // m_status and m_pdf, which buildDocument sets.
    m_pages->insertWidget(EmptyPage, buildEmptyState());
    m_pages->insertWidget(DocumentPage, buildDocument());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pages);

    connect(&m_state, &state::AppState::scanFormPDFChanged, this, [this] { showPDF(); });
    connect(&m_state, &state::AppState::scanFormStatusChanged, this,
            [this] { m_status->setFullText(m_state.scanFormStatus()); });
    // The connections fire only on later changes, so the current status and PDF are applied once
    // here.
    m_status->setFullText(m_state.scanFormStatus());
    showPDF();
}

QWidget* ScanFormWindow::buildEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("scanFormEmptyState"));
    auto* stack = new QVBoxLayout(empty);
    stack->setSpacing(10);
    stack->addStretch(1);
    auto* icon = new QLabel;
    // Passing the widget's device pixel ratio draws the symbol at the screen's density.
    icon->setPixmap(brand::SystemSymbols::pixmap(QStringLiteral("doc.text.viewfinder"), 40, Theme::secondaryText(),
                                                 devicePixelRatioF()));
    stack->addWidget(icon, 0, Qt::AlignHCenter);
    stack->addWidget(
        plainLabel(QStringLiteral("No SCAN form yet"), Theme::headline(), QStringLiteral("emptyTitleLabel")), 0,
        Qt::AlignHCenter);
    auto* hint = plainLabel(QStringLiteral("Click SCAN Form in the header to create today's USPS manifest."),
                            Theme::caption(), QStringLiteral("emptyHintLabel"));
    hint->setPalette(secondary(hint->palette()));
    stack->addWidget(hint, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return empty;
}

QWidget* ScanFormWindow::buildDocument()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("scanFormDocument"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // m_pdf and m_status are created without a parent; adding them to this page's layouts
    // reparents them, so the page owns them.
    m_pdf = new PDFKitView;
    m_pdf->setObjectName(QStringLiteral("scanFormPDFKitView"));
    column->addWidget(m_pdf, 1);
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 10, 10, 10);
    m_status = new ElidedLabel;
    m_status->setObjectName(QStringLiteral("scanFormStatusLabel"));
    m_status->setFont(Theme::caption());
    m_status->setPalette(secondary(m_status->palette()));
    // Takes the room left of the buttons, so they stay put whatever the status says.
    row->addWidget(m_status, 1, Qt::AlignVCenter);

    auto* save = new QPushButton(QStringLiteral("Save PDF…"));
    save->setObjectName(QStringLiteral("savePdfPushButton"));
    // The returned task is discarded; savePDF checks by itself whether the window is still alive
    // after its dialog.
    connect(save, &QPushButton::clicked, this, [this] { (void)savePDF(); });
    row->addWidget(save, 0, Qt::AlignVCenter);

    auto* print = new QPushButton(QStringLiteral("Print…"));
    print->setObjectName(QStringLiteral("printPushButton"));
    print->setIcon(QIcon(brand::SystemSymbols::pixmap(QStringLiteral("printer"), 14, Qt::white)));
    print->setShortcut(QKeySequence::Print);
    // The pressed colour is the brand colour darkened by a factor of 1.3; for example, a brand
    // value of 200 becomes about 154.
    print->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                        " border-radius: 6px; padding: 5px 14px; }"
                                        "QPushButton:pressed { background-color: %2; }")
                             .arg(Theme::brand().name(), Theme::brand().darker(130).name()));
    connect(print, &QPushButton::clicked, this, [this] { (void)printPDF(); });
    row->addWidget(print, 0, Qt::AlignVCenter);
    column->addWidget(bar);
    return page;
}

// The document or the empty state, by whether the bytes open as a PDF.
void ScanFormWindow::showPDF()
{
    const auto& pdf = m_state.scanFormPDF();
    // When the state holds no bytes, or the bytes fail to open (setData then clears the view), the
    // empty page is shown.
    const bool shown = pdf && m_pdf->setData(*pdf);
    m_pages->setCurrentIndex(shown ? DocumentPage : EmptyPage);
}

QCoro::Task<> ScanFormWindow::savePDF()
{
    // The save dialog suspends this coroutine and the window may be destroyed before it resumes,
    // so this pointer is checked before m_state is used again.
    const QPointer<ScanFormWindow> self(this);
    const QByteArray bytes = m_pdf->data();
    // The bytes and the proposed name are taken before the await, from what is shown now and the
    // state's clock.
    const QString proposed = QString::fromStdString(logs::scanFormFileName(m_state.clock().now()));
    const std::optional<QString> chosen =
        co_await m_state.desktop().fileDialogs.saveFile(window(), QString(), proposed, QStringList(), QString());
    if (!self || !chosen || chosen->isEmpty()) {
        co_return;
    }
    // Written in place, as the file the user chose; staff are told when that fails.
    QFile file(*chosen);
    // Each step must succeed in order: opening with truncation, writing the full length (a short
    // write counts as a failure), then flushing. The first failure skips the rest, and errorString
    // then describes it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush()) {
        const SystemError error("Could not save " + chosen->toStdString() + ": " + file.errorString().toStdString());
        m_state.errorLog().record("SCAN Form Save", error, true);
    }
}

QCoro::Task<> ScanFormWindow::printPDF()
{
    const QByteArray bytes = m_pdf->data();
    const QString title = QStringLiteral("SCAN Form");
    // As in savePDF, the window may be gone by the time the print service finishes.
    const QPointer<ScanFormWindow> self(this);
    const PrintOutcome outcome = co_await m_state.desktop().pdfPrinter.print(bytes, title, window());
    // Cancelled or printed, nothing more to tell; a print service that failed is told.
    if (self && outcome.kind() == PrintOutcome::Kind::Failed) {
        m_state.errorLog().record("SCAN Form Print", SystemError(outcome.failure()), true);
    }
}

} // namespace postwick::gui::scanform
