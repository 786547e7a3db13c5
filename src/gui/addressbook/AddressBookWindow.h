#pragma once

#include <QWidget>

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::addressbook {

class AddressBookPane;

// The content of the "Address Book" window: the pane, always showing the book.
class AddressBookWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressBookWindow)

public:
    explicit AddressBookWindow(state::AppState& state, QWidget* parent = nullptr);

    [[nodiscard]] AddressBookPane& pane() const noexcept { return *m_pane; }

private:
    AddressBookPane* m_pane;
};

} // namespace postwick::gui::addressbook
