/*
 * A fixed-size label showing a constant tag in the theme's orange on a 20% tint of the same
 * orange. The text and background colours both come from one colour value.
 */
#include "gui/brand/ComingSoonBadge.h"

#include "gui/common/Theme.h"

namespace postwick::gui::brand {

ComingSoonBadge::ComingSoonBadge(QWidget* parent)
    : QLabel(QStringLiteral("Coming Soon"), parent)
{
    setTextFormat(Qt::PlainText);
    setFont(Theme::caption2(QFont::Bold));
    const QColor orange = Theme::orange();
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 20%); border-radius: 4px;"
                                 " padding: 2px 6px; }")
                      .arg(orange.name())
                      .arg(orange.red())
                      .arg(orange.green())
                      .arg(orange.blue()));
    // The fixed policy keeps the badge at its text's size instead of stretching it in a layout.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace postwick::gui::brand
