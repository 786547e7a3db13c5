#pragma once

#include <memory>

#include "core/portal/FocusedEditor.h"

class QWidget;

namespace postwick::gui::portal {

// The focused text editor of the application: a QLineEdit, QTextEdit or QPlainTextEdit, or
// the line edit of a focused spin box (date edits too) or editable combo box. The editor it
// gives is followed by the widget's lifetime, not by the focus.
class QtFocusedEditor final : public postwick::portal::FocusedEditor {
public:
    // The editor behind a widget, or null when it is none of the above.
    [[nodiscard]] static QWidget* editorOf(QWidget* widget);

    [[nodiscard]] std::shared_ptr<postwick::portal::TextEditor> editor() const override;
};

} // namespace postwick::gui::portal
