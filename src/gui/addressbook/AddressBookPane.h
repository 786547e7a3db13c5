#pragma once

#include <QWidget>

namespace postwick::gui::addressbook {

// The address book in the New Label sidebar.
class AddressBookPane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressBookPane)

public:
    explicit AddressBookPane(QWidget* parent = nullptr);
    ~AddressBookPane() override = default;
};

} // namespace postwick::gui::addressbook
