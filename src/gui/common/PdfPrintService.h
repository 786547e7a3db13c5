#pragma once

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>

class QWidget;

namespace postwick::gui {

enum class PrintOutcome { Completed, NotPrinted };

// Prints a PDF document on a printer the user picks in the print dialog, each page scaled
// down to fit the paper (never enlarged), centred and turned to the paper's orientation.
// The choices made in the dialog are kept for the next document.
class PdfPrintService {
public:
    virtual ~PdfPrintService() = default;

    // Completed once every page went to the printer; NotPrinted when the bytes are not a
    // PDF, the dialog was cancelled or a page could not be drawn. The dialog is modal to
    // the window of parent (none: application-modal).
    [[nodiscard]] virtual QCoro::Task<PrintOutcome> print(QByteArray pdf, QString jobTitle, QWidget* parent) = 0;
};

} // namespace postwick::gui
