#include "FakePdfPrintService.h"

namespace postwick::test {

QCoro::Task<gui::PrintOutcome> FakePdfPrintService::print(QByteArray pdf, QString jobTitle, QWidget* /*parent*/)
{
    m_jobs.push_back({std::move(pdf), std::move(jobTitle)});
    co_return m_outcome;
}

} // namespace postwick::test
