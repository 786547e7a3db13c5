#pragma once

#include <vector>

#include "gui/common/PdfPrintService.h"

namespace postwick::test {

// Remembers every document it was asked to print and answers with a chosen outcome, at once.
class FakePdfPrintService final : public gui::PdfPrintService {
public:
    struct Job {
        QByteArray pdf;
        QString title;
    };

    [[nodiscard]] QCoro::Task<gui::PrintOutcome> print(QByteArray pdf, QString jobTitle, QWidget* parent) override;

    void answerWith(gui::PrintOutcome outcome) { m_outcome = outcome; }
    [[nodiscard]] const std::vector<Job>& jobs() const { return m_jobs; }

private:
    gui::PrintOutcome m_outcome = gui::PrintOutcome::Completed;
    std::vector<Job> m_jobs;
};

} // namespace postwick::test
