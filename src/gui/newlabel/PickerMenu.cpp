#include "gui/newlabel/PickerMenu.h"

#include <algorithm>

#include <QActionGroup>
#include <QStyleOptionMenuItem>

#include "gui/brand/AppResources.h"
#include "gui/newlabel/PickerMenuStyle.h"

namespace postwick::gui::newlabel {
namespace {

const char* const titleKey = "pickerTitle";
const char* const secondLineKey = "pickerSecondLine";
const char* const codeKey = "pickerCode";
const char* const pictureKey = "pickerPicture";

} // namespace

PickerMenu::PickerMenu(QWidget* parent)
    : QMenu(parent)
    , m_style(new PickerMenuStyle)
    , m_group(new QActionGroup(this))
{
    // The menu keeps its style alive; a widget only watches the style it is given.
    m_style->setParent(this);
    setStyle(m_style);
    connect(this, &QMenu::triggered, this, [this](QAction* action) {
        if (action) {
            Q_EMIT picked(code(*action));
        }
    });
}

void PickerMenu::setRows(const std::vector<label::PullDownMenu::Row>& rows)
{
    // A pick rebuilds the menu while the chosen action is still being delivered: the old
    // actions go later.
    for (QAction* old : actions()) {
        removeAction(old);
        m_group->removeAction(old);
        old->deleteLater();
    }
    int square = 0;
    for (const auto& row : rows) {
        square = std::max(square, row.icon ? row.iconSize : 0);
    }
    m_style->setSquare(square);
    const qreal ratio = devicePixelRatioF();
    for (const auto& row : rows) {
        if (row.separator) {
            addSeparator();
            continue;
        }
        const QString title = QString::fromStdString(row.title);
        // The action's text keeps a literal "&" (menus read it as a mnemonic otherwise).
        QAction* action = addAction(QString(title).replace(QLatin1Char('&'), QLatin1String("&&")));
        action->setProperty(titleKey, title);
        action->setProperty(secondLineKey, QString::fromStdString(row.secondLine));
        action->setProperty(codeKey, QString::fromStdString(row.code));
        action->setCheckable(true);
        action->setChecked(row.checked);
        // In the group, picking the checked row leaves it checked: the choice did not change,
        // so nothing rebuilds the menu.
        action->setActionGroup(m_group);
        if (row.icon) {
            if (const auto image =
                    brand::AppResources::nsImage(QString::fromStdString(*row.icon), row.iconSize * ratio)) {
                QPixmap picture = QPixmap::fromImage(*image);
                picture.setDevicePixelRatio(ratio);
                action->setProperty(pictureKey, picture);
            }
        }
    }
}

QString PickerMenu::title(const QAction& action)
{
    return action.property(titleKey).toString();
}

QString PickerMenu::secondLine(const QAction& action)
{
    return action.property(secondLineKey).toString();
}

QString PickerMenu::code(const QAction& action)
{
    return action.property(codeKey).toString();
}

QPixmap PickerMenu::picture(const QAction& action)
{
    return action.property(pictureKey).value<QPixmap>();
}

void PickerMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    if (action && !action->isSeparator()) {
        option->text = title(*action) + QLatin1Char('\n') + secondLine(*action);
    }
}

} // namespace postwick::gui::newlabel
