#pragma once

#include <QWidget>

namespace postwick::gui::shell {
class AppState;
}

namespace postwick::gui::addressbook {

// The content of the "Address Book" window.
class AddressBookWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressBookWindow)

public:
    explicit AddressBookWindow(shell::AppState& state, QWidget* parent = nullptr);

private:
    shell::AppState& m_state;
};

} // namespace postwick::gui::addressbook
