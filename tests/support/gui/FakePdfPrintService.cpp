/*
 * Fake print service: records each job, answers from queued outcomes first, then with the default.
 */
#include "FakePdfPrintService.h"

namespace postwick::test {

QCoro::Task<gui::PrintOutcome> FakePdfPrintService::print(QByteArray pdf, QString jobTitle, QWidget* /*parent*/)
{
    m_jobs.push_back({std::move(pdf), std::move(jobTitle)});
    if (m_next.empty()) {
        co_return m_outcome;
    }
    const gui::PrintOutcome outcome = m_next.front();
    m_next.pop_front();
    co_return outcome;
}

} // namespace postwick::test
