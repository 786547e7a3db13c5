#pragma once

#include <functional>
#include <memory>

#include "gui/common/PdfPrintService.h"

class QPdfDocument;
class QPrinter;

namespace postwick::gui {

// Prints through Qt's print dialog: QtPdf renders each page (at most maxDpi), which is drawn
// down to fit the printer's page, centred and turned to its orientation, while a progress
// dialog follows the pages. One printer object lives as long as the service, so the choices
// made in the dialog stay for the next document.
class QtPdfPrintService final : public PdfPrintService {
public:
    // Lets the user set up the printer; true to print. The real one is a window-modal
    // QPrintDialog; tests choose the printer themselves.
    using DialogStep = std::function<QCoro::Task<bool>(QPrinter& printer, QWidget* parent)>;

    static constexpr int maxDpi = 300;

    QtPdfPrintService();
    explicit QtPdfPrintService(DialogStep dialog);
    ~QtPdfPrintService() override;
    QtPdfPrintService(const QtPdfPrintService&) = delete;
    QtPdfPrintService& operator=(const QtPdfPrintService&) = delete;

    [[nodiscard]] QCoro::Task<PrintOutcome> print(QByteArray pdf, QString jobTitle, QWidget* parent) override;

    // The window-modal print dialog, opened and awaited.
    [[nodiscard]] static QCoro::Task<bool> showPrintDialog(QPrinter& printer, QWidget* parent);

private:
    [[nodiscard]] QPrinter& printer();
    // Draws every page; false when a page could not be rendered or the user stopped it.
    [[nodiscard]] static bool printPages(QPdfDocument& document, QPrinter& printer, const QString& jobTitle,
                                         QWidget* parent);

    DialogStep m_dialog;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace postwick::gui
