/*
 * Builds the Address Book window's content: a single pane that fills the whole window.
 */
#include "gui/addressbook/AddressBookWindow.h"

#include <QVBoxLayout>

#include "gui/addressbook/AddressBookPane.h"

namespace postwick::gui::addressbook {

AddressBookWindow::AddressBookWindow(state::AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_pane(new AddressBookPane(state, true, this))
{
    setObjectName(QStringLiteral("addressBookWindow"));
    auto* layout = new QVBoxLayout(this);
    // Zero margins so the pane reaches the window's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pane);
}

} // namespace postwick::gui::addressbook
