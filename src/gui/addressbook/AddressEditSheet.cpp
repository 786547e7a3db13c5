/*
 * Builds the window-modal dialog for one address: eleven line edits, each tied by a member pointer
 * to a field of the sheet's own copy of the contact, plus an error label and Cancel and Save
 * buttons. Each keystroke writes into the copy and calls update(), which sets the title and the
 * Save button's state. Save hands the copy to the save action; a returned text is shown and keeps
 * the sheet open, while nothing returned closes it through accept().
 */
#include "gui/addressbook/AddressEditSheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/common/PlaceholderWidth.h"
#include "gui/common/Theme.h"

namespace postwick::gui::addressbook {

AddressEditSheet::AddressEditSheet(stores::PostalContact contact, SaveAction onSave, QWidget* parent)
    : QDialog(parent)
    , m_contact(std::move(contact))
    , m_onSave(std::move(onSave))
{
    setObjectName(QStringLiteral("addressEditSheet"));
    // Window-modal blocks input to the parent's window hierarchy, not to other top-level windows.
    setWindowModality(Qt::WindowModal);
    setFixedWidth(520);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(12);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setFont(Theme::title3(QFont::Bold));
    m_title->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_title);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Each entry gives an edit's name, placeholder, the contact member it edits and its cell in
    // the four-column grid; the spans in every row add up to four.
    struct Field {
        const char* objectName;
        const char* placeholder;
        std::string stores::PostalContact::*member;
        int row;
        int column;
        int span;
    };
    const Field fields[] = {
        {"nameLineEdit", "Name", &stores::PostalContact::name, 0, 0, 2},
        {"companyLineEdit", "Company", &stores::PostalContact::company, 0, 2, 2},
        {"streetLineEdit", "Street", &stores::PostalContact::street1, 1, 0, 3},
        {"aptLineEdit", "Apt / Suite", &stores::PostalContact::street2, 1, 3, 1},
        {"cityLineEdit", "City", &stores::PostalContact::city, 2, 0, 2},
        {"stateLineEdit", "State", &stores::PostalContact::state, 2, 2, 1},
        {"zipLineEdit", "ZIP", &stores::PostalContact::zip, 2, 3, 1},
        {"countryLineEdit", "Country", &stores::PostalContact::country, 3, 0, 1},
        {"labelLineEdit", "Label (home/work)", &stores::PostalContact::label, 3, 1, 1},
        {"phoneLineEdit", "Phone", &stores::PostalContact::phone, 3, 2, 2},
        {"emailLineEdit", "Email", &stores::PostalContact::email, 4, 0, 4},
    };
    for (const auto& field : fields) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(field.objectName));
        edit->setPlaceholderText(QString::fromLatin1(field.placeholder));
        // The text is set before bind() connects textChanged, so this first fill does not run
        // update() while m_save is still null.
        edit->setText(QString::fromStdString(m_contact.*(field.member)));
        keepPlaceholderWhole(*edit, PlaceholderFit::AtLeast);
        bind(edit, field.member);
        grid->addWidget(edit, field.row, field.column, 1, field.span);
    }
    // Equal stretch gives every column the same share, so an edit spanning two columns, such as
    // City, takes about half a row.
    for (int column = 0; column < 4; ++column) {
        grid->setColumnStretch(column, 1);
    }
    layout->addLayout(grid);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    // Plain text, so a failure message is never read as rich-text markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(Theme::callout());
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(Theme::red().name()));
    m_error->hide();
    layout->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 5px; "
                                         "padding: 4px 14px; } QPushButton:disabled { background: %2; color: %3; }")
                              .arg(Theme::brand().name(), Theme::brand().darker(150).name(),
                                   Theme::secondaryText().name(QColor::HexArgb)));
    // Neither button answers Return.
    for (auto* button : {cancel, m_save}) {
        // Push buttons in a QDialog are auto-default, so both flags are cleared to keep Return
        // pressed in a line edit from clicking one.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &AddressEditSheet::save);
    // Sets the first title and Save state, which the handlers only set after an edit.
    update();
}

// After this, every change to the edit's text overwrites that member of the copy; typing in the
// ZIP edit sets m_contact.zip.
void AddressEditSheet::bind(QLineEdit* field, std::string stores::PostalContact::*member)
{
    connect(field, &QLineEdit::textChanged, this, [this, member](const QString& text) {
        m_contact.*member = text.toStdString();
        update();
    });
}

void AddressEditSheet::update()
{
    // The title follows the name as typed: clearing the name of an existing address turns it to
    // "New Address".
    m_title->setText(m_contact.name.empty() ? QStringLiteral("New Address") : QStringLiteral("Edit Address"));
    // Save needs a name or a first street line; an address with only a company leaves it disabled.
    m_save->setEnabled(!m_contact.name.empty() || !m_contact.street1.empty());
}

void AddressEditSheet::save()
{
    if (!m_save->isEnabled()) {
        return;
    }
    // A returned text means the store failed: it is shown under the fields and the edits stay;
    // nothing returned means stored.
    if (const auto failure = m_onSave(m_contact)) {
        m_error->setText(*failure);
        m_error->show();
        return;
    }
    accept();
}

} // namespace postwick::gui::addressbook
