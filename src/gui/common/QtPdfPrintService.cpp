/*
 * Prints a PDF held as bytes. The PDF is loaded into a QPdfDocument, the spooler is asked off the
 * GUI thread whether its scheduler is running, and the dialog step lets the user set up the
 * QPrinter, which is kept between jobs. drawPages then renders the chosen pages into a new PDF at
 * maxDpi. When the dialog chose PDF output, that PDF is written to the chosen file. Otherwise it
 * is built in memory and passed to the spooler's printPDF on a background task, with copies and
 * sides options. Every failure or cancel becomes a PrintOutcome.
 */
#include "gui/common/QtPdfPrintService.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroSignal>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include "core/printing/LabelPrinter.h"
#include "core/printing/PagePlacement.h"
#include "gui/common/Background.h"
#include "gui/common/DialogResult.h"

namespace postwick::gui {
namespace {

// The page set up in the dialog, for a document drawn at the highest resolution used.
void setUpLike(QPdfWriter& writer, const QPrinter& printer, const QString& jobTitle)
{
    // Paper, margins and orientation come from the dialog. The resolution is fixed at maxDpi so
    // that drawPages can work in those pixels.
    writer.setPageLayout(printer.pageLayout());
    writer.setResolution(QtPdfPrintService::maxDpi);
    writer.setTitle(jobTitle);
    writer.setCreator(QStringLiteral("Postwick"));
}

std::vector<std::string> sidesOptions(QPrinter::DuplexMode duplex)
{
    // DuplexAuto is sent as long-edge, and DuplexNone sends no sides option at all.
    switch (duplex) {
    case QPrinter::DuplexLongSide:
    case QPrinter::DuplexAuto:
        return {"sides=two-sided-long-edge"};
    case QPrinter::DuplexShortSide:
        return {"sides=two-sided-short-edge"};
    case QPrinter::DuplexNone:
        break;
    }
    return {};
}

} // namespace

// Uses the real window-modal QPrintDialog as the dialog step.
QtPdfPrintService::QtPdfPrintService(const printing::LabelPrinter& spooler)
    : QtPdfPrintService(spooler, &QtPdfPrintService::showPrintDialog)
{
}

QtPdfPrintService::QtPdfPrintService(const printing::LabelPrinter& spooler, DialogStep dialog)
    : m_spooler(spooler)
    , m_dialog(std::move(dialog))
{
}

// Defined here, where QPrinter is a complete type, because the unique_ptr must be able to delete
// it.
QtPdfPrintService::~QtPdfPrintService() = default;

QPrinter& QtPdfPrintService::printer()
{
    // Created on first use and kept afterwards, so the choices made in one dialog carry over to
    // the next print.
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *m_printer;
}

QCoro::Task<bool> QtPdfPrintService::showPrintDialog(QPrinter& printer, QWidget* parent)
{
    // The QPointer turns null if the dialog is deleted along with its parent while it is awaited,
    // so the dialog is never deleted twice.
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    // Nothing when the dialog went away with its window.
    const std::optional<int> result = co_await dialogResult(dialog.data());
    if (dialog) {
        dialog->deleteLater();
    }
    // An empty result is not equal to Accepted, so it counts as declined.
    co_return result == QDialog::Accepted;
}

QCoro::Task<PrintOutcome> QtPdfPrintService::print(QByteArray pdf, QString jobTitle, QWidget* parent)
{
    // The document reads from the buffer as long as it lives, so the buffer is made first.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // Loading may finish later. Each statusChanged signal is awaited with no time limit until the
    // status leaves Loading.
    while (document.status() == QPdfDocument::Status::Loading) {
        const std::optional<QPdfDocument::Status> status =
            co_await qCoro(&document, &QPdfDocument::statusChanged, std::chrono::milliseconds(-1));
        if (!status) {
            co_return PrintOutcome::NotPrinted;
        }
    }
    // An error status, or a document with no pages, prints nothing.
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
        co_return PrintOutcome::NotPrinted;
    }
    // Qt's printer and dialog ask the print service for its queues here, on the GUI thread,
    // and would wait for a silent one for ever.
    const printing::LabelPrinter* spooler = &m_spooler;
    auto ask = [spooler] { return spooler->schedulerState(); };
    const printing::SchedulerState state = co_await inBackground(ask);
    // Any state other than Running stops the job before Qt's dialog is opened, using the spooler's
    // message for that state.
    if (state != printing::SchedulerState::Running) {
        co_return PrintOutcome::failed(printing::LabelPrinter::schedulerFailure(state));
    }
    QPrinter& target = printer();
    target.setDocName(jobTitle);
    const bool accepted = co_await m_dialog(target, parent);
    if (!accepted) {
        co_return PrintOutcome::NotPrinted;
    }
    // Printing to a file writes the drawn PDF straight to the path from the dialog; the spooler is
    // not used.
    if (target.outputFormat() == QPrinter::PdfFormat) {
        QPdfWriter file(target.outputFileName());
        setUpLike(file, target, jobTitle);
        co_return drawPages(document, target, file, jobTitle, parent) ? PrintOutcome::Completed
                                                                      : PrintOutcome::NotPrinted;
    }
    const std::string queue = target.printerName().toStdString();
    // An empty printer name means there is no queue to send the job to.
    if (queue.empty()) {
        co_return PrintOutcome::failed("No printer was chosen in the print dialog.");
    }
    QByteArray drawn;
    {
        QBuffer out(&drawn);
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        setUpLike(writer, target, jobTitle);
        if (!drawPages(document, target, writer, jobTitle, parent)) {
            co_return PrintOutcome::NotPrinted;
        }
    }
    // The spooler's tools wait out their limits off the GUI thread, as the labels' do.
    std::string bytes = drawn.toStdString();
    // A copy count below 1 is raised to 1.
    printing::JobOptions options{std::max(1, target.copyCount()), sidesOptions(target.duplex())};
    // The lambda captures everything by value, so the background task owns its data.
    auto send = [spooler, bytes = std::move(bytes), queue, title = jobTitle.toStdString(), options] {
        (void)spooler->printPDF(bytes, queue, title, options);
    };
    std::optional<std::string> failure;
    // An exception thrown by printPDF reaches this co_await, and its message becomes the failure
    // text.
    try {
        co_await inBackground(send);
    }
    catch (const std::exception& error) {
        failure = error.what();
    }
    co_return failure ? PrintOutcome::failed(*failure) : PrintOutcome::Completed;
}

bool QtPdfPrintService::drawPages(QPdfDocument& document, const QPrinter& printer, QPagedPaintDevice& target,
                                  const QString& jobTitle, QWidget* parent)
{
    int first = 0;
    int last = document.pageCount() - 1;
    // Page numbers from the dialog start at 1, and a fromPage of 0 means no range was set. For
    // example, with 5 pages and pages 3 to 9 chosen, first is 2 and last is clamp(8, 2, 4) = 4, so
    // three pages are drawn.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::min(printer.fromPage() - 1, last);
        last = std::clamp(printer.toPage() - 1, first, last);
    }
    const int pages = last - first + 1;
    QProgressDialog progress(QObject::tr("Printing “%1”…").arg(jobTitle), QObject::tr("Cancel"), 0, pages, parent);
    // The progress dialog blocks only the parent window when there is one, and the whole
    // application otherwise.
    progress.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    progress.setMinimumDuration(0);

    QPainter painter;
    if (!painter.begin(&target)) {
        return false;
    }
    const double resolution = maxDpi;
    // This is the printable area in device pixels at the writer's resolution.
    const QRectF paper = target.pageLayout().paintRectPixels(maxDpi);
    // A PDF point is 1/72 inch, so at 300 dpi one point is about 4.17 device pixels.
    const double devicePerPoint = resolution / 72.0;
    for (int page = first; page <= last; ++page) {
        progress.setValue(page - first);
        // newPage is called before every page except the first; a failure there, or Cancel, ends
        // the drawing.
        if (progress.wasCanceled() || (page > first && !target.newPage())) {
            painter.end();
            return false;
        }
        const QSizeF points = document.pagePointSize(page);
        const printing::PagePlacement place = printing::PagePlacement::fit(
            points.width() * devicePerPoint, points.height() * devicePerPoint, paper.width(), paper.height());
        // The render size is points × scale × dpi / 72. For example, a 595-point width at scale
        // 0.5 gives round(1239.58) = 1240 pixels.
        const QSize pixels(qRound(points.width() * place.scale * resolution / 72.0),
                           qRound(points.height() * place.scale * resolution / 72.0));
        // An empty size is never rendered; it produces a null image, which is treated as a
        // failure.
        const QImage image = pixels.isEmpty() ? QImage() : document.render(page, pixels);
        if (image.isNull()) {
            painter.end();
            return false;
        }
        // Saving and restoring the painter keeps one page's rotation from carrying over to the
        // next.
        painter.save();
        if (place.rotated) {
            // A quarter turn clockwise about the box's top-right corner.
            painter.translate(place.x + place.width, place.y);
            painter.rotate(90);
            // After the quarter turn the box's width and height swap, so the image fills the
            // placed box.
            painter.drawImage(QRectF(0, 0, place.height, place.width), image);
        }
        else {
            painter.drawImage(QRectF(place.x, place.y, place.width, place.height), image);
        }
        painter.restore();
    }
    // Setting the value to the maximum lets the progress dialog close.
    progress.setValue(pages);
    // The result of end() reports whether the writer finished the document.
    return painter.end();
}

} // namespace postwick::gui
