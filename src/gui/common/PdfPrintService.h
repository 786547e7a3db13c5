#pragma once

#include <string>
#include <utility>

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QString>

class QWidget;

namespace postwick::gui {

// How a print ended: every page went to the printer; nothing was printed (not a PDF, the
// dialog cancelled, a page not drawn); or the print service refused the job or did not
// answer in time, with the text the user is shown.
class PrintOutcome {
public:
    enum class Kind { Completed, NotPrinted, Failed };

    static const PrintOutcome Completed;
    static const PrintOutcome NotPrinted;
    [[nodiscard]] static PrintOutcome failed(std::string failure) { return {Kind::Failed, std::move(failure)}; }

    PrintOutcome()
        : PrintOutcome(Kind::NotPrinted, {})
    {
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] const std::string& failure() const noexcept { return m_failure; }
    bool operator==(const PrintOutcome&) const = default;

private:
    PrintOutcome(Kind kind, std::string failure)
        : m_kind(kind)
        , m_failure(std::move(failure))
    {
    }

    Kind m_kind;
    std::string m_failure;
};

inline const PrintOutcome PrintOutcome::Completed{PrintOutcome::Kind::Completed, {}};
inline const PrintOutcome PrintOutcome::NotPrinted{PrintOutcome::Kind::NotPrinted, {}};

// Prints a PDF document on a printer the user picks in the print dialog, each page scaled
// down to fit the paper (never enlarged), centred and turned to the paper's orientation.
// The choices made in the dialog are kept for the next document.
class PdfPrintService {
public:
    virtual ~PdfPrintService() = default;

    // Completed once the job went to the printer; NotPrinted when the bytes are not a PDF,
    // the dialog was cancelled or a page could not be drawn; Failed when the print service
    // is down, does not answer or refuses the job. The dialog is modal to the window of
    // parent (none: application-modal).
    [[nodiscard]] virtual QCoro::Task<PrintOutcome> print(QByteArray pdf, QString jobTitle, QWidget* parent) = 0;
};

} // namespace postwick::gui
