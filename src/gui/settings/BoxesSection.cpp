/*
 * Shows the box list on the left and, on the right, the editor of the model's derived box, or an
 * intro text when there is none. User actions go straight to the model: each edit writes one
 * field, the plus and minus buttons add and remove, and a list selection selects a box. Every
 * model change runs refresh. refresh rebuilds the list only when its rows differ, restores the
 * selection to the derived box with the list's signals blocked, and copies that box's fields into
 * the edits.
 */
#include "gui/settings/BoxesSection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/common/Theme.h"
#include "gui/settings/SectionWidgets.h"

namespace postwick::gui::settings {
namespace {

// Each list item stores its box id under this role; the selection handler and refresh read it
// back.
constexpr int idRole = Qt::UserRole;

QLineEdit* field(const char* placeholder, const char* objectName, int width, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setPlaceholderText(QString::fromUtf8(placeholder));
    edit->setFixedWidth(width);
    return edit;
}

} // namespace

BoxesSection::BoxesSection(BoxesModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(14);
    const ListColumn left = listColumn(this, QSize(230, 110), QStringLiteral("boxesListWidget"),
                                       QStringLiteral("addBoxToolButton"), QStringLiteral("removeBoxToolButton"));
    m_list = left.list;
    m_remove = left.remove;
    auto* add = left.add;
    row->addLayout(left.layout);

    auto* right = new QVBoxLayout;
    m_editor = new QWidget(this);
    m_editor->setObjectName(QStringLiteral("boxEditorWidget"));
    auto* editor = new QVBoxLayout(m_editor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(8);
    auto* name = field("Name / SKU (e.g. ULINE S-4344)", "boxNameLineEdit", 260, m_editor);
    editor->addWidget(name);
    auto* dims = new QHBoxLayout;
    dims->addWidget(new QLabel(QStringLiteral("Inside dims:"), m_editor));
    auto* length = field("L", "boxLengthLineEdit", 50, m_editor);
    auto* width = field("W", "boxWidthLineEdit", 50, m_editor);
    auto* height = field("H", "boxHeightLineEdit", 50, m_editor);
    dims->addWidget(length);
    dims->addWidget(new QLabel(QStringLiteral("×"), m_editor));
    dims->addWidget(width);
    dims->addWidget(new QLabel(QStringLiteral("×"), m_editor));
    dims->addWidget(height);
    dims->addWidget(textLabel(QStringLiteral("in"), Theme::caption(), Theme::secondaryText(), m_editor));
    dims->addStretch();
    editor->addLayout(dims);
    right->addWidget(m_editor);
    m_intro = textLabel(QStringLiteral("Add the ULINE boxes you ship with — they appear in the Mailpiece menu and fill "
                                       "in their dimensions automatically."),
                        Theme::caption(), Theme::secondaryText(), this);
    m_intro->setObjectName(QStringLiteral("boxesIntroLabel"));
    m_intro->setWordWrap(true);
    // A wrapped label is measured at the width it is given: fixed, so its height is right.
    m_intro->setFixedWidth(300);
    right->addWidget(m_intro);
    right->addStretch();
    row->addLayout(right, 1);

    using shipping::BoxProfile;
    // Pairs each edit with the BoxProfile member it shows; both the edit handlers and refresh go
    // through this table.
    m_fields = {{name, &BoxProfile::name},
                {length, &BoxProfile::length},
                {width, &BoxProfile::width},
                {height, &BoxProfile::height}};
    for (const auto& [edit, member] : m_fields) {
        // textEdited fires only on user input, not on setText, so refresh filling the edits does
        // not write back. Writes go to m_editingID, the box shown when refresh last ran.
        connect(edit, &QLineEdit::textEdited, this,
                [this, member = member](const QString& text) { m_model.setField(m_editingID, member, text); });
    }
    connect(add, &QToolButton::clicked, this, [this] { m_model.add(); });
    connect(m_remove, &QToolButton::clicked, this, [this] { m_model.remove(); });
    // An empty selection is ignored, so the model keeps its choice.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const auto selected = m_list->selectedItems();
        if (!selected.isEmpty()) {
            m_model.select(selected.front()->data(idRole).toString().toStdString());
        }
    });
    connect(&m_model, &BoxesModel::changed, this, &BoxesSection::refresh);
    refresh();
}

void BoxesSection::refresh()
{
    const auto derived = m_model.derivedID();
    std::vector<std::tuple<std::string, std::string, std::string>> rows;
    for (const auto& box : m_model.boxes()) {
        rows.emplace_back(box.id, box.name, box.dimsDisplay());
    }
    // Blocks the list's signals until refresh returns, so clearing and reselecting items here
    // never reach the selection handler and call select again.
    const QSignalBlocker quiet(m_list);
    // Rows compare id, name and dimension text. When none differ, the items and their row widgets
    // are kept, as when only the selection changed.
    if (rows != m_rows) {
        m_rows = rows;
        m_list->clear();
        for (const auto& [id, title, dims] : m_rows) {
            auto* item = new QListWidgetItem;
            item->setData(idRole, QString::fromStdString(id));
            m_list->addItem(item);
            auto* line = new QWidget;
            line->setObjectName(QStringLiteral("boxRowWidget"));
            auto* items = new QHBoxLayout(line);
            items->setContentsMargins(4, 0, 4, 0);
            auto* name = textLabel(QString::fromStdString(title), Theme::body(), Theme::text(), line);
            name->setObjectName(QStringLiteral("boxRowNameLabel"));
            items->addWidget(name);
            items->addStretch();
            auto* size = textLabel(QString::fromStdString(dims), Theme::caption(), Theme::secondaryText(), line);
            size->setObjectName(QStringLiteral("boxRowDimsLabel"));
            items->addWidget(size);
            m_list->setItemWidget(item, line);
        }
    }
    // Selects the item whose id is the derived id; if no item has it, nothing stays selected.
    m_list->clearSelection();
    for (int i = 0; i < m_list->count(); ++i) {
        if (derived && m_list->item(i)->data(idRole).toString().toStdString() == *derived) {
            m_list->setCurrentItem(m_list->item(i));
            break;
        }
    }
    m_remove->setEnabled(m_model.canRemove());

    const auto box = m_model.editingBox();
    m_editor->setVisible(box.has_value());
    m_intro->setVisible(!box.has_value());
    if (!box) {
        // With no box shown, no edit target is kept.
        m_editingID.clear();
        return;
    }
    m_editingID = box->id;
    for (const auto& [edit, member] : m_fields) {
        // Only text that differs is set, so the edit being typed in keeps its cursor when the
        // model echoes the same text back.
        if (const QString text = QString::fromStdString((*box).*member); edit->text() != text) {
            edit->setText(text);
        }
    }
}

} // namespace postwick::gui::settings
