#include "gui/addressbook/AddressBookPane.h"

namespace postwick::gui::addressbook {

AddressBookPane::AddressBookPane(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("addressBookPane"));
}

} // namespace postwick::gui::addressbook
