#pragma once

#include <functional>
#include <optional>

#include <QDialog>
#include <QString>

#include "core/stores/PostalContact.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace postwick::gui::addressbook {

// The sheet in which one address is added or edited: a private copy, handed to the save
// action only when "Save" is pressed. Window-modal; "Cancel", Escape and the close box drop
// the edits, and no button answers Return.
class AddressEditSheet final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressEditSheet)

public:
    // Stores the address; a text when that failed, which the sheet shows while it stays open.
    using SaveAction = std::function<std::optional<QString>(const stores::PostalContact&)>;

    AddressEditSheet(stores::PostalContact contact, SaveAction onSave, QWidget* parent = nullptr);

    // The copy as edited so far.
    [[nodiscard]] const stores::PostalContact& contact() const noexcept { return m_contact; }

private:
    void bind(QLineEdit* field, std::string stores::PostalContact::*member);
    void update();
    void save();

    stores::PostalContact m_contact;
    SaveAction m_onSave;
    QLabel* m_title = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_save = nullptr;
};

} // namespace postwick::gui::addressbook
