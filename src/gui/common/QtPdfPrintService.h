#pragma once

#include "gui/common/PdfPrintService.h"

namespace postwick::gui {

// Prints through Qt's print dialog.
class QtPdfPrintService final : public PdfPrintService {
public:
    [[nodiscard]] QCoro::Task<PrintOutcome> print(QByteArray pdf, QString jobTitle, QWidget* parent) override;
};

} // namespace postwick::gui
