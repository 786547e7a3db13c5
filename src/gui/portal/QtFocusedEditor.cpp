#include "gui/portal/QtFocusedEditor.h"

#include <functional>
#include <utility>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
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

// The editor's cursor, in bytes of its text's UTF-8 form.
std::size_t cursorOf(QWidget* editor, const QString& text)
{
    qsizetype cursor = text.size();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        cursor = line->cursorPosition();
    }
    else if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
        cursor = rich->textCursor().position();
    }
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        cursor = plain->textCursor().position();
    }
    return static_cast<std::size_t>(text.left(cursor).toUtf8().size());
}

// Tells of each change of an editor's text as it happens, until it goes.
class EditWatch final {
public:
    EditWatch(QWidget* editor, std::function<void(const postwick::portal::TextEdit&)> onEdit)
        : m_editor(editor)
        , m_text(textOf(editor).toStdString())
        , m_onEdit(std::move(onEdit))
    {
        const auto changed = [this] { this->changed(); };
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            m_connection = QObject::connect(line, &QLineEdit::textChanged, changed);
        }
        else if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
            m_connection = QObject::connect(rich->document(), &QTextDocument::contentsChanged, changed);
        }
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
            m_connection = QObject::connect(plain->document(), &QTextDocument::contentsChanged, changed);
        }
    }
    ~EditWatch() { QObject::disconnect(m_connection); }
    EditWatch(const EditWatch&) = delete;
    EditWatch& operator=(const EditWatch&) = delete;

private:
    void changed()
    {
        if (m_editor.isNull()) {
            return;
        }
        const QString now = textOf(m_editor);
        std::string text = now.toStdString();
        const auto edit = postwick::portal::TextEdit::between(m_text, text, cursorOf(m_editor, now));
        m_text = std::move(text);
        if (edit.changes()) {
            m_onEdit(edit);
        }
    }

    QPointer<QWidget> m_editor;
    // The text as last told, for the next change to be measured against.
    std::string m_text;
    std::function<void(const postwick::portal::TextEdit&)> m_onEdit;
    QMetaObject::Connection m_connection;
};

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

    [[nodiscard]] std::shared_ptr<void> watch(std::function<void(const postwick::portal::TextEdit&)> onEdit) override
    {
        return m_widget.isNull() ? nullptr : std::make_shared<EditWatch>(m_widget, std::move(onEdit));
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
