/*
 * Builds the return-address editor and keeps it in step with ProfilesModel. Every user edit goes
 * straight to the model, and every changed() signal runs refresh(), which rebuilds the list if
 * needed, reselects the derived profile and refills the editor. The address fields come from one
 * table of member pointers, so each widget stays paired in m_fields with the member it edits, for
 * reading and for writing. Edits carry m_editingID, captured at the last refresh, so typing lands
 * on the profile that was shown. The fallback fields are read once at construction and after that
 * are only written.
 */
#include "gui/settings/ProfilesSection.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/common/Theme.h"
#include "gui/settings/SectionWidgets.h"

namespace postwick::gui::settings {
namespace {

// Each list item stores its profile id as a string under this role; both the selection handler and
// refresh() match on it.
constexpr int idRole = Qt::UserRole;

// Sets the text unless the user is typing in the field and it already shows it.
void showText(QLineEdit* field, const QString& text)
{
    // Skipping equal text keeps the cursor where it is. Each keystroke writes to the store and
    // comes back through refresh(), and setText would jump the cursor to the end.
    if (field->text() != text) {
        field->setText(text);
    }
}

// One editor field: placeholder, object name, the address member it edits, and its grid cell as
// row, column and column span.
struct FieldSpec {
    const char* placeholder;
    const char* objectName;
    ProfilesModel::AddressField field;
    int row;
    int column;
    int span;
};

} // namespace

ProfilesSection::ProfilesSection(ProfilesModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(10);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    const ListColumn left =
        listColumn(this, QSize(190, 130), QStringLiteral("profilesListWidget"), QStringLiteral("addProfileToolButton"),
                   QStringLiteral("removeProfileToolButton"));
    m_list = left.list;
    m_remove = left.remove;
    auto* add = left.add;
    top->addLayout(left.layout);

    m_editor = new QWidget(this);
    m_editor->setObjectName(QStringLiteral("profileEditorWidget"));
    auto* editor = new QVBoxLayout(m_editor);
    editor->setContentsMargins(0, 0, 0, 0);
    editor->setSpacing(8);
    auto* nameRow = new QHBoxLayout;
    m_name = new QLineEdit(m_editor);
    m_name->setObjectName(QStringLiteral("profileNameLineEdit"));
    m_name->setPlaceholderText(QStringLiteral("Profile name (e.g. Main Office)"));
    m_name->setFixedWidth(220);
    nameRow->addWidget(m_name);
    nameRow->addStretch();
    m_defaultMark = textLabel(QStringLiteral("★ Default"), Theme::caption(), Theme::orange(), m_editor);
    m_defaultMark->setObjectName(QStringLiteral("defaultProfileLabel"));
    nameRow->addWidget(m_defaultMark);
    m_makeDefault = new QPushButton(QStringLiteral("Make Default"), m_editor);
    m_makeDefault->setObjectName(QStringLiteral("makeDefaultPushButton"));
    m_makeDefault->setFont(Theme::caption());
    nameRow->addWidget(m_makeDefault);
    editor->addLayout(nameRow);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    using shipping::ShippoAddress;
    // The grid has four columns; for example, Street spans columns 0 to 2 of row 1 and Suite fills
    // column 3.
    const FieldSpec specs[] = {
        {"Name", "senderNameLineEdit", &ShippoAddress::name, 0, 0, 2},
        {"Company", "senderCompanyLineEdit", &ShippoAddress::company, 0, 2, 2},
        {"Street", "senderStreetLineEdit", &ShippoAddress::street1, 1, 0, 3},
        {"Suite", "senderSuiteLineEdit", &ShippoAddress::street2, 1, 3, 1},
        {"City", "senderCityLineEdit", &ShippoAddress::city, 2, 0, 2},
        {"State", "senderStateLineEdit", &ShippoAddress::state, 2, 2, 1},
        {"ZIP", "senderZipLineEdit", &ShippoAddress::zip, 2, 3, 1},
        {"Phone", "senderPhoneLineEdit", &ShippoAddress::phone, 3, 0, 2},
        {"Email", "senderEmailLineEdit", &ShippoAddress::email, 3, 2, 2},
    };
    for (const FieldSpec& spec : specs) {
        auto* field = new QLineEdit(m_editor);
        field->setObjectName(QString::fromLatin1(spec.objectName));
        field->setPlaceholderText(QString::fromLatin1(spec.placeholder));
        grid->addWidget(field, spec.row, spec.column, 1, spec.span);
        m_fields.emplace_back(field, spec.field);
        // textEdited fires only on user input, not on setText, so refresh() refilling the fields
        // never writes back to the store. Each lambda captures its own member pointer by value.
        connect(field, &QLineEdit::textEdited, this, [this, member = spec.field](const QString& text) {
            m_model.setAddressField(m_editingID, member, text);
        });
    }
    editor->addLayout(grid);
    editor->addStretch();
    top->addWidget(m_editor, 1);
    top->addStretch();
    column->addLayout(top);

    column->addWidget(divider(this));
    auto* fallbacks = new QHBoxLayout;
    fallbacks->setSpacing(8);
    auto* fallbackNote =
        textLabel(QStringLiteral("Fallbacks for outgoing packages (used when a profile leaves these blank):"),
                  Theme::caption(), Theme::secondaryText(), this);
    fallbackNote->setWordWrap(true);
    fallbacks->addWidget(fallbackNote, 1);
    // The fallbacks are filled once here; later changes made elsewhere are not reflected.
    auto* email = new QLineEdit(m_model.fallbackEmail(), this);
    email->setObjectName(QStringLiteral("fallbackEmailLineEdit"));
    email->setPlaceholderText(QStringLiteral("Email"));
    email->setFixedWidth(220);
    auto* phone = new QLineEdit(m_model.fallbackPhone(), this);
    phone->setObjectName(QStringLiteral("fallbackPhoneLineEdit"));
    phone->setPlaceholderText(QStringLiteral("Phone"));
    phone->setFixedWidth(140);
    fallbacks->addWidget(email);
    fallbacks->addWidget(phone);
    fallbacks->addStretch();
    column->addLayout(fallbacks);

    connect(email, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setFallbackEmail(text); });
    connect(phone, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setFallbackPhone(text); });
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setName(m_editingID, text); });
    connect(add, &QToolButton::clicked, this, [this] { m_model.add(); });
    connect(m_remove, &QToolButton::clicked, this, [this] { m_model.remove(); });
    connect(m_makeDefault, &QPushButton::clicked, this, [this] { m_model.makeDefault(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const auto selected = m_list->selectedItems();
        // An empty selection becomes nullopt, which shows the default profile again.
        m_model.select(selected.isEmpty() ? std::nullopt
                                          : std::optional(selected.front()->data(idRole).toString().toStdString()));
    });
    connect(&m_model, &ProfilesModel::changed, this, &ProfilesSection::refresh);
    // Fills the list and editor once before any change arrives.
    refresh();
}

void ProfilesSection::refresh()
{
    const auto derived = m_model.derivedID();
    std::vector<std::tuple<std::string, std::string, bool>> rows;
    for (const auto& profile : m_model.profiles()) {
        rows.emplace_back(profile.id, profile.name, m_model.isDefault(profile.id));
    }
    // Blocks the list's signals until refresh() returns, so clear() and setCurrentItem() don't
    // reach the selection handler and feed a selection back into the model.
    const QSignalBlocker quiet(m_list);
    // Rebuilt only when a row changed, so that a click in the list is never answered by
    // replacing the rows under it.
    if (rows != m_rows) {
        // The rows compare on id, name and default flag. Renaming a profile rebuilds the list,
        // while typing in an address field leaves the rows equal and the list untouched.
        m_rows = rows;
        m_list->clear();
        for (const auto& [id, title, isDefault] : m_rows) {
            auto* item = new QListWidgetItem;
            item->setData(idRole, QString::fromStdString(id));
            m_list->addItem(item);
            // The row widget is drawn over the item, which carries only the id and no text.
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("profileRowWidget"));
            auto* items = new QHBoxLayout(row);
            items->setContentsMargins(4, 0, 4, 0);
            auto* name = textLabel(QString::fromStdString(title), Theme::body(), Theme::text(), row);
            name->setObjectName(QStringLiteral("profileRowNameLabel"));
            items->addWidget(name);
            items->addStretch();
            if (isDefault) {
                auto* star = textLabel(QStringLiteral("★"), Theme::caption(), Theme::orange(), row);
                star->setObjectName(QStringLiteral("defaultStarLabel"));
                items->addWidget(star);
            }
            m_list->setItemWidget(item, row);
        }
    }
    // Clearing first means no row stays selected when the derived id matches none of them.
    m_list->clearSelection();
    for (int i = 0; i < m_list->count(); ++i) {
        if (derived && m_list->item(i)->data(idRole).toString().toStdString() == *derived) {
            m_list->setCurrentItem(m_list->item(i));
            break;
        }
    }
    // Follows canRemove(), so the minus button is off when only one profile is left.
    m_remove->setEnabled(m_model.canRemove());

    const auto profile = m_model.editingProfile();
    // Without a profile the editor is hidden and the captured id is cleared.
    m_editor->setVisible(profile.has_value());
    if (!profile) {
        m_editingID.clear();
        return;
    }
    // The id is captured here, so later edits go to this profile.
    m_editingID = profile->id;
    showText(m_name, QString::fromStdString(profile->name));
    for (const auto& [field, member] : m_fields) {
        showText(field, QString::fromStdString(profile->address.*member));
    }
    const bool isDefault = m_model.isDefault(profile->id);
    // Exactly one of the mark and the button shows: the default mark, or the offer to make this
    // profile the default.
    m_defaultMark->setVisible(isDefault);
    m_makeDefault->setVisible(!isDefault);
}

} // namespace postwick::gui::settings
