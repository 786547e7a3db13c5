#pragma once

#include <QMenu>
#include <QPixmap>

#include "core/label/PullDownMenu.h"

class QActionGroup;

namespace postwick::gui::newlabel {

class PickerMenuStyle;

// The opened list of a pull-down picker: one two-line row with a picture per row of the
// descriptor, separators where it has them, the current choice checked. Hover, Up and Down
// (which skip separators), Return and clicks behave as in any menu.
class PickerMenu final : public QMenu {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerMenu)

public:
    explicit PickerMenu(QWidget* parent = nullptr);
    ~PickerMenu() override = default;

    // Replaces every row.
    void setRows(const std::vector<label::PullDownMenu::Row>& rows);

    // What a row shows and hands back.
    [[nodiscard]] static QString title(const QAction& action);
    [[nodiscard]] static QString secondLine(const QAction& action);
    [[nodiscard]] static QString code(const QAction& action);
    [[nodiscard]] static QPixmap picture(const QAction& action);

Q_SIGNALS:
    // A row was chosen; its code.
    void picked(const QString& code);

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    PickerMenuStyle* m_style;
    QActionGroup* m_group;
};

} // namespace postwick::gui::newlabel
