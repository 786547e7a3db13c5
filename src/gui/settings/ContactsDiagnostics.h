#pragma once

#include <QCoro/QCoroTask>

#include <QString>

namespace postwick::gui::settings {

// What the diagnostics section asks of the contacts reader: a run of its diagnostics (the
// report, which the reader also records in the error log; never fails) and the contacts
// folder it reads.
class ContactsDiagnostics {
public:
    virtual ~ContactsDiagnostics() = default;

    [[nodiscard]] virtual QCoro::Task<QString> run() = 0;
    [[nodiscard]] virtual QString folderInUse() const = 0;
};

} // namespace postwick::gui::settings
