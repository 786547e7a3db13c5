#pragma once

#include <functional>
#include <memory>

#include "gui/common/PdfPrintService.h"

class QPagedPaintDevice;
class QPdfDocument;
class QPrinter;

namespace postwick::printing {
class LabelPrinter;
} // namespace postwick::printing

namespace postwick::gui {

// Prints through Qt's print dialog: QtPdf renders each chosen page (at most maxDpi), which is
// drawn down to fit the printer's page, centred and turned to its orientation, into a PDF of
// its own, while a progress dialog follows the pages. That PDF goes to the chosen queue
// through the spooler's tools off the GUI thread, within their time limits, as the labels do
// (a dialog set to print to a file writes it there instead). Qt's dialog and printer ask the
// print service for its queues on the GUI thread with no limit, so the service is first asked,
// off the thread and within the status tools' limit, whether it answers at all. One printer
// object lives as long as the service, so the choices made in the dialog stay for the next
// document.
class QtPdfPrintService final : public PdfPrintService {
public:
    // Lets the user set up the printer; true to print. The real one is a window-modal
    // QPrintDialog; tests choose the printer themselves.
    using DialogStep = std::function<QCoro::Task<bool>(QPrinter& printer, QWidget* parent)>;

    static constexpr int maxDpi = 300;

    explicit QtPdfPrintService(const printing::LabelPrinter& spooler);
    QtPdfPrintService(const printing::LabelPrinter& spooler, DialogStep dialog);
    ~QtPdfPrintService() override;
    QtPdfPrintService(const QtPdfPrintService&) = delete;
    QtPdfPrintService& operator=(const QtPdfPrintService&) = delete;

    [[nodiscard]] QCoro::Task<PrintOutcome> print(QByteArray pdf, QString jobTitle, QWidget* parent) override;

    // The window-modal print dialog, opened and awaited.
    [[nodiscard]] static QCoro::Task<bool> showPrintDialog(QPrinter& printer, QWidget* parent);

private:
    [[nodiscard]] QPrinter& printer();
    // Draws the pages the dialog chose, as many times as the printer does not copy them itself;
    // false when a page could not be rendered or the user stopped it.
    [[nodiscard]] static bool drawPages(QPdfDocument& document, const QPrinter& printer, QPagedPaintDevice& target,
                                        const QString& jobTitle, QWidget* parent);

    const printing::LabelPrinter& m_spooler;
    DialogStep m_dialog;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace postwick::gui
