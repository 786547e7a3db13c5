/*
 * Builds the key section's widgets and keeps them in step with KeysModel. The constructor lays out
 * the active-key picker, a rows area and the new-key entry row, wires user actions to the model,
 * and connects the model's changed signal to refresh. refresh rebuilds the picker, the badges, the
 * per-key rows and the status line from the model each time, so the widgets hold no key state of
 * their own. Adding a key clears the entry fields only when the model accepts it.
 */
#include "gui/settings/KeysSection.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/common/PlaceholderWidth.h"
#include "gui/common/Theme.h"
#include "gui/settings/KeysModel.h"
#include "gui/settings/SectionWidgets.h"

namespace postwick::gui::settings {

KeysSection::KeysSection(KeysModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(8);

    // refresh hides this whole block, picker and rows, while no key names are stored, leaving only
    // the entry row and the status line.
    m_keysBlock = new QWidget(this);
    m_keysBlock->setObjectName(QStringLiteral("keysBlockWidget"));
    auto* block = new QVBoxLayout(m_keysBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(8);
    auto* activeRow = new QHBoxLayout;
    activeRow->setSpacing(10);
    activeRow->addWidget(new QLabel(QStringLiteral("Active key:"), m_keysBlock));
    m_activePicker = new QComboBox(m_keysBlock);
    m_activePicker->setObjectName(QStringLiteral("activeKeyComboBox"));
    m_activePicker->setMaximumWidth(200);
    activeRow->addWidget(m_activePicker);
    m_activeBadge = keyBadge(false, m_keysBlock);
    m_activeBadge->setObjectName(QStringLiteral("activeKeyBadgeLabel"));
    activeRow->addWidget(m_activeBadge);
    activeRow->addStretch();
    block->addLayout(activeRow);
    // m_rows receives only the row widgets made in refresh, which relies on every item in it
    // having a widget.
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    block->addLayout(m_rows);
    block->addWidget(divider(m_keysBlock));
    column->addWidget(m_keysBlock);

    auto* newRow = new QHBoxLayout;
    m_newName = new QLineEdit(this);
    m_newName->setObjectName(QStringLiteral("newKeyNameLineEdit"));
    m_newName->setPlaceholderText(QStringLiteral("Name (e.g. Live Mode)"));
    keepPlaceholderWhole(*m_newName, PlaceholderFit::Exactly, 160);
    m_newToken = new QLineEdit(this);
    m_newToken->setObjectName(QStringLiteral("newKeyTokenLineEdit"));
    // Masked and not copyable; the scanner listener leaves password fields alone.
    m_newToken->setEchoMode(QLineEdit::Password);
    m_newToken->setPlaceholderText(QStringLiteral("shippo_test_… or shippo_live_…"));
    m_add = new QPushButton(QStringLiteral("Add Key"), this);
    m_add->setObjectName(QStringLiteral("addKeyPushButton"));
    newRow->addWidget(m_newName);
    newRow->addWidget(m_newToken, 1);
    newRow->addWidget(m_add);
    column->addLayout(newRow);

    m_status = textLabel(QString(), Theme::caption(), Theme::secondaryText(), this);
    m_status->setObjectName(QStringLiteral("tokenStatusLabel"));
    m_status->setWordWrap(true);
    column->addWidget(m_status);

    // textEdited fires only on user edits, not on the clear() calls in addKey, so addKey disables
    // the button itself.
    const auto updateAdd = [this] { m_add->setEnabled(KeysModel::canAdd(m_newName->text(), m_newToken->text())); };
    connect(m_newName, &QLineEdit::textEdited, this, updateAdd);
    connect(m_newToken, &QLineEdit::textEdited, this, updateAdd);
    // Return in the token field goes through the same enabled check as the button, so an empty
    // name or token does nothing.
    connect(m_newToken, &QLineEdit::returnPressed, this, [this] {
        if (m_add->isEnabled()) {
            addKey();
        }
    });
    connect(m_add, &QPushButton::clicked, this, &KeysSection::addKey);
    // activated fires only on a user's choice, so refilling the picker in refresh never calls
    // chooseActiveKey.
    connect(m_activePicker, &QComboBox::activated, this,
            [this](int index) { m_model.chooseActiveKey(m_activePicker->itemText(index)); });
    connect(&m_model, &KeysModel::changed, this, &KeysSection::refresh);
    // Run once so the button starts disabled with empty fields and the widgets show the model's
    // present state, which is the keychain footnote until the model's first refresh.
    updateAdd();
    refresh();
}

void KeysSection::addKey()
{
    // On false the fields keep their text; a keyring refusal reaches the status line through the
    // model's changed signal.
    if (m_model.addKey(m_newName->text(), m_newToken->text())) {
        m_newName->clear();
        m_newToken->clear();
        m_add->setEnabled(false);
    }
}

void KeysSection::refresh()
{
    const QStringList& names = m_model.keyNames();
    m_keysBlock->setVisible(!names.isEmpty());
    {
        // The blocker keeps the clear and the refill from emitting the picker's index signals.
        const QSignalBlocker quiet(m_activePicker);
        m_activePicker->clear();
        m_activePicker->addItems(m_model.pickerEntries());
        // indexOf gives -1 for an empty or missing active name, which leaves nothing selected.
        m_activePicker->setCurrentIndex(m_model.pickerEntries().indexOf(m_model.activeKeyName()));
    }
    showKeyBadge(m_activeBadge, m_model.isTestKey(m_model.activeKeyName()));

    // A row's own remove button may be what is being handled: rows go later.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        QWidget* row = item->widget();
        // The row is hidden and detached at once, so it leaves the layout now. deleteLater frees
        // it after the current event, when a remove click that led here has finished.
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
        // Only the layout item is deleted here; the widget is freed by deleteLater.
        delete item;
    }
    for (const QString& name : names) {
        auto* row = new QWidget(m_keysBlock);
        row->setObjectName(QStringLiteral("keyRowWidget"));
        row->setProperty("keyName", name);
        auto* items = new QHBoxLayout(row);
        items->setContentsMargins(0, 0, 0, 0);
        items->setSpacing(8);
        auto* badge = keyBadge(m_model.isTestKey(name), row);
        badge->setObjectName(QStringLiteral("keyBadgeLabel"));
        items->addWidget(badge);
        auto* title = textLabel(name, Theme::callout(), Theme::text(), row);
        title->setObjectName(QStringLiteral("keyNameLabel"));
        items->addWidget(title);
        if (name == m_model.activeKeyName()) {
            auto* check = textLabel(QStringLiteral("✔"), Theme::caption(), Theme::green(), row);
            check->setObjectName(QStringLiteral("activeKeyCheckLabel"));
            items->addWidget(check);
        }
        items->addStretch();
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("removeKeyToolButton"));
        remove->setText(QStringLiteral("⊖"));
        remove->setToolTip(QStringLiteral("Remove this key"));
        remove->setAutoRaise(true);
        setTextColour(remove, Theme::secondaryText());
        // name is captured by value, so each button removes the key its row was built for, even
        // after the names list is rebuilt.
        connect(remove, &QToolButton::clicked, this, [this, name] { m_model.removeKey(name); });
        items->addWidget(remove);
        m_rows->addWidget(row);
    }

    m_status->setText(m_model.statusLine());
    // Red follows statusIsAlarming: a live active key or a failed keyring write.
    setTextColour(m_status, m_model.statusIsAlarming() ? Theme::red() : Theme::secondaryText());
}

} // namespace postwick::gui::settings
