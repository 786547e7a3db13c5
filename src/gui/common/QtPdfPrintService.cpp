#include "gui/common/QtPdfPrintService.h"

namespace postwick::gui {

QCoro::Task<PrintOutcome> QtPdfPrintService::print(QByteArray /*pdf*/, QString /*jobTitle*/, QWidget* /*parent*/)
{
    co_return PrintOutcome::NotPrinted;
}

} // namespace postwick::gui
