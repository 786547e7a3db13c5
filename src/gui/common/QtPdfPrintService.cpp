#include "gui/common/QtPdfPrintService.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include <QCoro/QCoroSignal>

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

#include "core/printing/PagePlacement.h"
#include "gui/common/DialogResult.h"

namespace postwick::gui {

QtPdfPrintService::QtPdfPrintService()
    : QtPdfPrintService(&QtPdfPrintService::showPrintDialog)
{
}

QtPdfPrintService::QtPdfPrintService(DialogStep dialog)
    : m_dialog(std::move(dialog))
{
}

QtPdfPrintService::~QtPdfPrintService() = default;

QPrinter& QtPdfPrintService::printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    }
    return *m_printer;
}

QCoro::Task<bool> QtPdfPrintService::showPrintDialog(QPrinter& printer, QWidget* parent)
{
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    // Nothing when the dialog went away with its window.
    const std::optional<int> result = co_await dialogResult(dialog.data());
    if (dialog) {
        dialog->deleteLater();
    }
    co_return result == QDialog::Accepted;
}

QCoro::Task<PrintOutcome> QtPdfPrintService::print(QByteArray pdf, QString jobTitle, QWidget* parent)
{
    // The document reads from the buffer as long as it lives, so the buffer is made first.
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    while (document.status() == QPdfDocument::Status::Loading) {
        const std::optional<QPdfDocument::Status> status =
            co_await qCoro(&document, &QPdfDocument::statusChanged, std::chrono::milliseconds(-1));
        if (!status) {
            co_return PrintOutcome::NotPrinted;
        }
    }
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1) {
        co_return PrintOutcome::NotPrinted;
    }
    QPrinter& target = printer();
    target.setDocName(jobTitle);
    const bool accepted = co_await m_dialog(target, parent);
    if (!accepted) {
        co_return PrintOutcome::NotPrinted;
    }
    co_return printPages(document, target, jobTitle, parent) ? PrintOutcome::Completed : PrintOutcome::NotPrinted;
}

bool QtPdfPrintService::printPages(QPdfDocument& document, QPrinter& printer, const QString& jobTitle, QWidget* parent)
{
    const int pages = document.pageCount();
    QProgressDialog progress(QObject::tr("Printing “%1”…").arg(jobTitle), QObject::tr("Cancel"), 0, pages, parent);
    progress.setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    progress.setMinimumDuration(0);

    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    const QRectF paper = printer.pageRect(QPrinter::DevicePixel);
    const double devicePerPoint = printer.resolution() / 72.0;
    const double renderDpi = std::min(maxDpi, printer.resolution());
    for (int page = 0; page < pages; ++page) {
        progress.setValue(page);
        if (progress.wasCanceled() || (page > 0 && !printer.newPage())) {
            printer.abort();
            return false;
        }
        const QSizeF points = document.pagePointSize(page);
        const printing::PagePlacement place = printing::PagePlacement::fit(
            points.width() * devicePerPoint, points.height() * devicePerPoint, paper.width(), paper.height());
        const QSize pixels(qRound(points.width() * place.scale * renderDpi / 72.0),
                           qRound(points.height() * place.scale * renderDpi / 72.0));
        const QImage image = pixels.isEmpty() ? QImage() : document.render(page, pixels);
        if (image.isNull()) {
            printer.abort();
            return false;
        }
        painter.save();
        if (place.rotated) {
            // A quarter turn clockwise about the box's top-right corner.
            painter.translate(place.x + place.width, place.y);
            painter.rotate(90);
            painter.drawImage(QRectF(0, 0, place.height, place.width), image);
        }
        else {
            painter.drawImage(QRectF(place.x, place.y, place.width, place.height), image);
        }
        painter.restore();
    }
    progress.setValue(pages);
    return painter.end();
}

} // namespace postwick::gui
