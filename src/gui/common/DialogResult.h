#pragma once

#include <optional>

#include <QCoro/QCoroTask>

class QDialog;

namespace postwick::gui {

// Opens the dialog (window-modal to its parent's window) and waits until it finishes: its
// result code, or nothing when the dialog is destroyed first (its window went away). The
// waiting coroutine resumes from the event loop, never inside the dialog's own button
// handler. The dialog stays alive for the caller to read: it must not delete itself on
// close, since Qt would delete it before the caller resumes.
[[nodiscard]] QCoro::Task<std::optional<int>> dialogResult(QDialog* dialog);

} // namespace postwick::gui
