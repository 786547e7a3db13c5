/*
 * A tool button that opens its PickerMenu at once when pressed and re-emits the menu's picked code
 * as its own signal. present redraws the face from the descriptor's title and icon and passes the
 * rows to the menu.
 */
#include "gui/newlabel/PullDownPicker.h"

#include "gui/brand/AppResources.h"
#include "gui/newlabel/PickerMenu.h"

namespace postwick::gui::newlabel {

PullDownPicker::PullDownPicker(QWidget* parent)
    : QToolButton(parent)
    , m_menu(new PickerMenu(this))
{
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::StrongFocus);
    setMenu(m_menu);
    connect(m_menu, &PickerMenu::picked, this, &PullDownPicker::picked);
}

void PullDownPicker::present(const label::PullDownMenu& menu)
{
    // Doubling "&" makes the face show it literally rather than as a mnemonic, as the menu rows
    // do.
    setText(QString::fromStdString(menu.face.title).replace(QLatin1Char('&'), QLatin1String("&&")));
    setIconSize(QSize(menu.face.iconSize, menu.face.iconSize));
    // The icon stays null if there is no face icon or no image is found, so setIcon clears any
    // earlier picture.
    QIcon icon;
    if (menu.face.icon) {
        const qreal ratio = devicePixelRatioF();
        // Asks for the image in physical pixels (16 at ratio 2 gives 32), then tags the pixmap
        // with the ratio so it draws at 16.
        if (const auto image =
                brand::AppResources::nsImage(QString::fromStdString(*menu.face.icon), menu.face.iconSize * ratio)) {
            QPixmap picture = QPixmap::fromImage(*image);
            picture.setDevicePixelRatio(ratio);
            icon = QIcon(picture);
        }
    }
    setIcon(icon);
    m_menu->setRows(menu.rows);
}

} // namespace postwick::gui::newlabel
