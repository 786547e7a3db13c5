#pragma once

#include "core/portal/FocusedEditor.h"

class QWidget;

namespace postwick::gui::portal {

// The focused text editor of the application: a QLineEdit, QTextEdit or QPlainTextEdit, or
// the line edit of a focused spin box (date edits too) or editable combo box.
class QtFocusedEditor final : public postwick::portal::FocusedEditor {
public:
    // The editor behind a widget, or null when it is none of the above.
    [[nodiscard]] static QWidget* editorOf(QWidget* widget);

    [[nodiscard]] bool present() const override;
    [[nodiscard]] std::string text() const override;
    void remove(std::size_t begin, std::size_t end) override;
};

} // namespace postwick::gui::portal
