#pragma once

#include <deque>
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
    // The next documents get these outcomes, in order; later ones that of answerWith.
    void answerInTurn(std::vector<gui::PrintOutcome> outcomes) { m_next.assign(outcomes.begin(), outcomes.end()); }
    [[nodiscard]] const std::vector<Job>& jobs() const { return m_jobs; }

private:
    gui::PrintOutcome m_outcome = gui::PrintOutcome::Completed;
    std::deque<gui::PrintOutcome> m_next;
    std::vector<Job> m_jobs;
};

} // namespace postwick::test
