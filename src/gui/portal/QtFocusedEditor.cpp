/*
 * Finds the application's focused text-entry widget and wraps it as a portal TextEditor that reads
 * its text, replaces ranges in it and reports its edits. Offsets exchanged with the portal layer
 * are bytes of the text's UTF-8 form, and positionOf, cursorOf and selectionOf convert between
 * them and the widgets' UTF-16 positions. QtTextEditor holds its widget through a QPointer, so it
 * stays with that widget until it is destroyed rather than following the focus. watch hands out an
 * EditWatch behind a shared_ptr<void>; it keeps the last text and selection, reports each measured
 * change to the callback, and disconnects when the handle is released.
 */
#include "gui/portal/QtFocusedEditor.h"

#include <functional>
#include <utility>
#include <vector>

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
    // A null focus widget or a widget with no text editor behind it gives null.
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
    // Any other widget, and a null one, reads as empty text.
    return {};
}

// The position in the editor's text (UTF-16 units) of a byte offset into its UTF-8 form.
qsizetype positionOf(const std::string& utf8, std::size_t offset)
{
    // Clamping keeps an offset past the end at the end. For example, "aé" is 3 UTF-8 bytes, so
    // offset 3 decodes to "aé" and gives 2 UTF-16 units.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(std::min(offset, utf8.size()))).size();
}

// The editor's cursor, in bytes of its text's UTF-8 form.
std::size_t cursorOf(QWidget* editor, const QString& text)
{
    // A widget of none of the three kinds puts the cursor at the end of its text.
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
    // For example, with text "éa" and the cursor at 1, left(1) is "é", which is 2 bytes.
    return static_cast<std::size_t>(text.left(cursor).toUtf8().size());
}

// The editor's selection, in bytes of its text's UTF-8 form; empty when nothing is selected.
postwick::portal::TextEdit::Selection selectionOf(QWidget* editor, const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = 0;
    // Without a selection, a line edit leaves both ends at 0 because the branch is skipped. A text
    // cursor with no selection reports both ends at its position.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && line->hasSelectedText()) {
        begin = line->selectionStart();
        end = line->selectionEnd();
    }
    else if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
        begin = rich->textCursor().selectionStart();
        end = rich->textCursor().selectionEnd();
    }
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
        begin = plain->textCursor().selectionStart();
        end = plain->textCursor().selectionEnd();
    }
    const auto bytes = [&](qsizetype at) { return static_cast<std::size_t>(text.left(at).toUtf8().size()); };
    return {bytes(begin), bytes(end)};
}

// Tells of each change of an editor's text as it happens, until it goes.
class EditWatch final {
public:
    EditWatch(QWidget* editor, std::function<void(const postwick::portal::TextEdit&)> onEdit)
        : m_editor(editor)
        , m_onEdit(std::move(onEdit))
    {
        // The watch starts from the text and selection as they are now, so the first change is
        // measured against them.
        const QString now = textOf(editor);
        m_text = now.toStdString();
        m_selection = selectionOf(editor, now);
        // These lambdas capture this. Copying is deleted and the destructor disconnects, so no
        // signal reaches a moved or destroyed watch.
        const auto changed = [this] { this->changed(); };
        const auto selected = [this] { this->selected(); };
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            m_connections = {QObject::connect(line, &QLineEdit::textChanged, changed),
                             QObject::connect(line, &QLineEdit::selectionChanged, selected)};
        }
        else if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
            // Rich and plain editors report changes through their document, not through the
            // widget.
            m_connections = {QObject::connect(rich->document(), &QTextDocument::contentsChanged, changed),
                             QObject::connect(rich, &QTextEdit::selectionChanged, selected)};
        }
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
            m_connections = {QObject::connect(plain->document(), &QTextDocument::contentsChanged, changed),
                             QObject::connect(plain, &QPlainTextEdit::selectionChanged, selected)};
        }
    }
    ~EditWatch()
    {
        for (const QMetaObject::Connection& connection : m_connections) {
            QObject::disconnect(connection);
        }
    }
    EditWatch(const EditWatch&) = delete;
    EditWatch& operator=(const EditWatch&) = delete;

private:
    void changed()
    {
        // Once the widget is gone there is nothing to measure.
        if (m_editor.isNull()) {
            return;
        }
        const QString now = textOf(m_editor);
        std::string text = now.toStdString();
        // The edit is derived from the last text, the new text, the cursor now and the selection
        // from before the change.
        const auto edit = postwick::portal::TextEdit::between(m_text, text, cursorOf(m_editor, now), m_selection);
        m_text = std::move(text);
        m_selection = selectionOf(m_editor, now);
        // A change that between() finds empty, such as a contentsChanged with identical text, is
        // not reported.
        if (edit.changes()) {
            m_onEdit(edit);
        }
    }

    // A key typed over a selection replaces all of it: the selection before a change places it.
    // One told before its text's change belongs to a text not yet measured, and places nothing.
    void selected()
    {
        if (m_editor.isNull()) {
            return;
        }
        const QString now = textOf(m_editor);
        // The recorded selection is cleared when the text differs from the last measured one.
        m_selection =
            now.toStdString() == m_text ? selectionOf(m_editor, now) : postwick::portal::TextEdit::Selection{};
    }

    QPointer<QWidget> m_editor;
    // The text and selection as last told, for the next change to be measured against.
    std::string m_text;
    postwick::portal::TextEdit::Selection m_selection;
    std::function<void(const postwick::portal::TextEdit&)> m_onEdit;
    std::vector<QMetaObject::Connection> m_connections;
};

// QTextCursor takes int positions. The edit block makes the removal and the insertion one undo
// step.
void replaceInDocument(QTextDocument* document, qsizetype begin, qsizetype end, const QString& text)
{
    QTextCursor cursor(document);
    cursor.setPosition(static_cast<int>(begin));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertText(text);
    cursor.endEditBlock();
}

// An editor widget, followed while it lives.
class QtTextEditor final : public postwick::portal::TextEditor {
public:
    explicit QtTextEditor(QWidget* widget)
        : m_widget(widget)
    {
    }

    // A destroyed widget never matches, not even another editor whose widget is also gone.
    [[nodiscard]] bool sameAs(const TextEditor& other) const override
    {
        const auto* qt = dynamic_cast<const QtTextEditor*>(&other);
        return qt != nullptr && !m_widget.isNull() && qt->m_widget == m_widget;
    }

    [[nodiscard]] std::string text() const override { return textOf(m_widget).toStdString(); }

    void replace(std::size_t begin, std::size_t end, const std::string& text) override
    {
        QWidget* editor = m_widget;
        // Reversed ranges and empty insertions at a point change nothing and are skipped.
        if (editor == nullptr || end < begin || (end == begin && text.empty())) {
            return;
        }
        // Byte offsets are mapped against the editor's current text, so a caller must pass offsets
        // measured on that same text.
        const std::string utf8 = textOf(editor).toStdString();
        const qsizetype from = positionOf(utf8, begin);
        const qsizetype to = positionOf(utf8, end);
        const QString replacement = QString::fromStdString(text);
        // Through the editors' own editing operations, so their change signals (and a spin box's
        // value) follow.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            // setSelection takes a start and a length. del() then removes the selection, or
            // insert() replaces it with the new text.
            line->setSelection(static_cast<int>(from), static_cast<int>(to - from));
            if (replacement.isEmpty()) {
                line->del();
            }
            else {
                line->insert(replacement);
            }
        }
        else if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
            replaceInDocument(rich->document(), from, to, replacement);
        }
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
            replaceInDocument(plain->document(), from, to, replacement);
        }
    }

    [[nodiscard]] std::shared_ptr<void> watch(std::function<void(const postwick::portal::TextEdit&)> onEdit) override
    {
        // A destroyed widget gives no watch. Releasing the returned handle still runs EditWatch's
        // destructor.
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
        // Only a direct child is searched, so a line edit nested deeper is not found and the
        // result is null.
        return widget->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // A combo box that is not editable has no line edit and falls through to null.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable()) {
        return combo->lineEdit();
    }
    return nullptr;
}

std::shared_ptr<postwick::portal::TextEditor> QtFocusedEditor::editor() const
{
    QWidget* focused = focusedEditor();
    // Each call wraps the widget focused at that moment in a new editor object.
    return focused != nullptr ? std::make_shared<QtTextEditor>(focused) : nullptr;
}

} // namespace postwick::gui::portal
