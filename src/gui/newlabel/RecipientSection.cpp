/*
 * Builds the recipient editor: a four-column grid of line edits, each tied through a member
 * pointer to one text of the application's draft recipient, above a row of address-book,
 * residential and validate controls. Typing goes straight into the draft. The model's and state's
 * change signals drive showButtons and showStatus, which only read the model and push its values
 * into the widgets. Both run once at the end of the constructor so the widgets start in step with
 * the model.
 */
#include "gui/newlabel/RecipientSection.h"

#include <array>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "gui/common/FlowLayout.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/SectionBox.h"
#include "gui/newlabel/SectionKit.h"
#include "gui/state/AppState.h"

namespace postwick::gui::newlabel {

using shipping::ShippoAddress;

namespace {

// One recipient field: its line edit's object name and placeholder, the address member it edits,
// and its cell in the grid (row, first column, columns spanned).
struct Field {
    const char* objectName;
    const char* placeholder;
    std::string ShippoAddress::*member;
    int row;
    int column;
    int span;
};

// Each grid row's spans add up to four columns, matching the four equal stretches set below; row
// 1, for example, gives the street three columns and the apartment one.
constexpr std::array<Field, 10> fields{{
    {"nameLineEdit", "Name", &ShippoAddress::name, 0, 0, 2},
    {"companyLineEdit", "Company", &ShippoAddress::company, 0, 2, 2},
    {"street1LineEdit", "Street", &ShippoAddress::street1, 1, 0, 3},
    {"street2LineEdit", "Apt / Suite", &ShippoAddress::street2, 1, 3, 1},
    {"cityLineEdit", "City", &ShippoAddress::city, 2, 0, 2},
    {"stateLineEdit", "State", &ShippoAddress::state, 2, 2, 1},
    {"zipLineEdit", "ZIP", &ShippoAddress::zip, 2, 3, 1},
    {"countryLineEdit", "Country (US)", &ShippoAddress::country, 3, 0, 1},
    {"phoneLineEdit", "Phone", &ShippoAddress::phone, 3, 1, 1},
    {"emailLineEdit", "Email", &ShippoAddress::email, 3, 2, 2},
}};

} // namespace

RecipientSection::RecipientSection(NewLabelModel& model, state::AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(state)
    , m_notice(new QWidget)
    , m_addressBook(new QPushButton(QStringLiteral("Address Book")))
    , m_save(new QPushButton(QStringLiteral("Save to Address Book")))
    , m_residential(new QCheckBox(QStringLiteral("Residential address")))
    , m_status(plainLabel({}, Theme::caption(), "validationStatusLabel"))
    , m_validate(new QPushButton)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    for (const Field& field : fields) {
        QLineEdit* edit = lineEdit(field.objectName, QString::fromUtf8(field.placeholder));
        grid->addWidget(edit, field.row, field.column, 1, field.span);
        // The reader returns this field's member of the current draft, and bindText rewrites the
        // edit only when that differs, so the refresh caused by its own keystroke leaves the
        // cursor alone.
        bindText(
            *edit, m_state, &state::AppState::draftToChanged,
            [this, member = field.member] { return m_state.draftTo().*member; },
            [this, member = field.member](const std::string& text) {
                // The setter copies the whole draft, changes only this member and stores it back,
                // so each keystroke emits draftToChanged and every field in the grid rechecks its
                // text.
                ShippoAddress address = m_state.draftTo();
                address.*member = text;
                m_state.setDraftTo(address);
            });
    }
    // Equal stretch on all four columns makes a span of two take half the grid's width.
    for (int column = 0; column < 4; ++column) {
        grid->setColumnStretch(column, 1);
    }

    m_addressBook->setObjectName(QStringLiteral("addressBookPushButton"));
    // Checkable so the button shows whether the sidebar is open; showButtons sets its checked
    // state from the model.
    m_addressBook->setCheckable(true);
    m_addressBook->setIcon(symbolIcon(QStringLiteral("sidebar.left"), 16));
    m_addressBook->setToolTip(
        QStringLiteral("Show or hide the address book sidebar (separate window: %1)")
            .arg(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B).toString(QKeySequence::NativeText)));
    m_save->setObjectName(QStringLiteral("saveToAddressBookPushButton"));
    m_save->setIcon(symbolIcon(QStringLiteral("person.crop.circle.badge.plus"), 16));
    m_save->setToolTip(QStringLiteral("Keep this recipient in Postwick's address book"));
    m_residential->setObjectName(QStringLiteral("residentialCheckBox"));
    m_residential->setToolTip(QStringLiteral("FedEx ships to homes via Home Delivery and to businesses via Ground — "
                                             "this flag decides which services rate."));
    m_validate->setObjectName(QStringLiteral("validatePushButton"));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // In a narrow column the address-book buttons and the residential box take two lines
    // rather than push the validate button out of view.
    auto* addressButtons = new FlowLayout(-1, 6);
    addressButtons->addWidget(m_addressBook);
    addressButtons->addWidget(m_save);
    addressButtons->addWidget(m_residential);
    auto* buttons = new QHBoxLayout;
    buttons->addLayout(addressButtons);
    // The status takes the free space, so that only a long one wraps; without one the
    // stretch keeps the validate button at the right.
    buttons->addStretch(0);
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_validate);

    auto* content = new QVBoxLayout;
    content->setSpacing(8);
    content->addLayout(grid);
    content->addLayout(buttons);

    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(0, 0, 0, 0);
    notice->setSpacing(4);
    notice->addWidget(symbolLabel(QStringLiteral("globe"), 11, Theme::orange()));
    QLabel* noticeText =
        plainLabel(qt(std::string(label::internationalNotice)), Theme::caption(), "internationalNoticeLabel");
    setColour(*noticeText, Theme::orange());
    notice->addWidget(noticeText);

    auto* box = new SectionBox(QStringLiteral("To"));
    box->setObjectName(QStringLiteral("toGroupBox"));
    box->setContent(content);
    box->setHeadingAccessory(m_notice);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    // These connections are the only writes the controls make to the model; the checked states
    // that showButtons sets are kept from reaching them by signal blockers.
    connect(m_addressBook, &QPushButton::toggled, this, [this](bool on) { m_model.setShowAddressSidebar(on); });
    connect(m_save, &QPushButton::clicked, this, [this] { m_model.saveToAddressBook(); });
    connect(m_residential, &QCheckBox::toggled, this, [this](bool on) { m_model.setFedexResidential(on); });
    // The result of validate is dropped here; its outcome reaches the widgets through
    // validationStatusChanged and validationOKChanged.
    connect(m_validate, &QPushButton::clicked, this, [this] { (void)m_model.validate(); });
    // Any of these six model signals can change a button's state, title or visibility, so each
    // reruns the whole of showButtons.
    for (auto signal : {&NewLabelModel::showAddressSidebarChanged, &NewLabelModel::fedexResidentialChanged,
                        &NewLabelModel::carrierChanged, &NewLabelModel::isInternationalChanged,
                        &NewLabelModel::busyChanged, &NewLabelModel::heldChanged}) {
        connect(&m_model, signal, this, &RecipientSection::showButtons);
    }
    // Editing the recipient can change whether saving and validating are enabled, so draft changes
    // refresh the buttons too.
    connect(&m_state, &state::AppState::draftToChanged, this, &RecipientSection::showButtons);
    connect(&m_model, &NewLabelModel::validationStatusChanged, this, &RecipientSection::showStatus);
    connect(&m_model, &NewLabelModel::validationOKChanged, this, &RecipientSection::showStatus);
    showButtons();
    showStatus();
}

void RecipientSection::showButtons()
{
    {
        // Blocking signals while the checked states are copied in stops setChecked from firing
        // toggled and writing the same value back to the model.
        const QSignalBlocker blockBook(m_addressBook);
        const QSignalBlocker blockResidential(m_residential);
        m_addressBook->setChecked(m_model.showAddressSidebar());
        m_residential->setChecked(m_model.fedexResidential());
    }
    // The residential box is hidden rather than disabled when the model says it does not apply,
    // and the international notice beside the heading is shown or hidden the same way.
    m_residential->setVisible(m_model.showsResidential());
    m_save->setEnabled(m_model.saveToAddressBookEnabled());
    m_validate->setText(qt(m_model.validateButtonTitle()));
    m_validate->setEnabled(m_model.validateEnabled());
    m_notice->setVisible(m_model.isInternational());
}

void RecipientSection::showStatus()
{
    m_status->setText(qt(m_model.validationStatus()));
    // An empty status hides the label, leaving the stretch alone to keep the validate button at
    // the right.
    m_status->setVisible(!m_model.validationStatus().empty());
    // The colour follows validationOK alone: green when it is true, red otherwise.
    setColour(*m_status, m_model.validationOK() ? Theme::green() : Theme::red());
}

} // namespace postwick::gui::newlabel
