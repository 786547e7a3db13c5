#include "gui/portal/QtFocusedEditor.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextEdit>

namespace postwick::gui::portal {
namespace {

QWidget* focusedEditor()
{
    return QtFocusedEditor::editorOf(QApplication::focusWidget());
}

QString textOf(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        return line->text();
    }
    if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
        return rich->toPlainText();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        return plain->toPlainText();
    }
    return {};
}

// The position in the editor's text (UTF-16 units) of a byte offset into its UTF-8 form.
qsizetype positionOf(const std::string& utf8, std::size_t offset)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(std::min(offset, utf8.size()))).size();
}

void removeFromDocument(QTextDocument* document, qsizetype begin, qsizetype end)
{
    QTextCursor cursor(document);
    cursor.setPosition(static_cast<int>(begin));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

// An editor widget, followed while it lives.
class QtTextEditor final : public postwick::portal::TextEditor {
public:
    explicit QtTextEditor(QWidget* widget)
        : m_widget(widget)
    {
    }

    [[nodiscard]] bool sameAs(const TextEditor& other) const override
    {
        const auto* qt = dynamic_cast<const QtTextEditor*>(&other);
        return qt != nullptr && !m_widget.isNull() && qt->m_widget == m_widget;
    }

    [[nodiscard]] std::string text() const override { return textOf(m_widget).toStdString(); }

    void remove(std::size_t begin, std::size_t end) override
    {
        QWidget* editor = m_widget;
        if (editor == nullptr || end <= begin) {
            return;
        }
        const std::string utf8 = textOf(editor).toStdString();
        const qsizetype from = positionOf(utf8, begin);
        const qsizetype to = positionOf(utf8, end);
        // Through the editors' own editing operations, so their change signals (and a spin box's
        // value) follow.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setSelection(static_cast<int>(from), static_cast<int>(to - from));
            line->del();
        }
        else if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
            removeFromDocument(rich->document(), from, to);
        }
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
            removeFromDocument(plain->document(), from, to);
        }
    }

private:
    QPointer<QWidget> m_widget;
};

} // namespace

QWidget* QtFocusedEditor::editorOf(QWidget* widget)
{
    if (widget == nullptr) {
        return nullptr;
    }
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
        return widget;
    }
    if (qobject_cast<QAbstractSpinBox*>(widget)) {
        return widget->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable()) {
        return combo->lineEdit();
    }
    return nullptr;
}

std::shared_ptr<postwick::portal::TextEditor> QtFocusedEditor::editor() const
{
    QWidget* focused = focusedEditor();
    return focused != nullptr ? std::make_shared<QtTextEditor>(focused) : nullptr;
}

} // namespace postwick::gui::portal
