#include "gui/addressbook/AddressBookWindow.h"

namespace postwick::gui::addressbook {

AddressBookWindow::AddressBookWindow(shell::AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("addressBookWindow"));
}

} // namespace postwick::gui::addressbook
