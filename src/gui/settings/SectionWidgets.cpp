/*
 * Factory helpers build the small widgets the settings sections share: plain-text labels in a
 * theme font and colour, the TEST or LIVE key badge, a divider rule, and a fixed-size list with
 * add and remove buttons. Colours go through the widget's palette. The badge is the exception: it
 * uses a style sheet so it can also draw a tinted background. Widgets are created with the given
 * parent, and the list column's layout is returned without one for the caller to insert.
 */
#include "gui/settings/SectionWidgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/common/Theme.h"

namespace postwick::gui::settings {

QLabel* textLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // With plain text, names containing markup show literally instead of being rendered as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColour(label, colour);
    return label;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette colours = widget->palette();
    // Both roles are set: labels and frames paint with WindowText, and editable text uses Text.
    colours.setColor(QPalette::WindowText, colour);
    colours.setColor(QPalette::Text, colour);
    widget->setPalette(colours);
}

QLabel* keyBadge(bool test, QWidget* parent)
{
    auto* badge = new QLabel(parent);
    badge->setTextFormat(Qt::PlainText);
    badge->setFont(Theme::caption2(QFont::Bold));
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Text and style come from showKeyBadge, which can be called again later to switch an existing
    // badge.
    showKeyBadge(badge, test);
    return badge;
}

void showKeyBadge(QLabel* badge, bool test)
{
    const QColor colour = test ? Theme::orange() : Theme::red();
    badge->setText(test ? QStringLiteral("TEST") : QStringLiteral("LIVE"));
    // The background is the badge colour at 20% alpha; for example, an orange badge gets a faint
    // orange fill behind orange text.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 20%); border-radius: 4px;"
                                        " padding: 1px 5px; }")
                             .arg(colour.name())
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue()));
}

QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain horizontal frame draws its line in the palette's foreground colour, so this sets the
    // rule's colour.
    setTextColour(line, Theme::white(0.15));
    return line;
}

ListColumn listColumn(QWidget* parent, QSize size, const QString& listName, const QString& addName,
                      const QString& removeName)
{
    // Value-initialised, so all four pointers start null before they are filled.
    ListColumn column{};
    // The layout has no parent; the caller adds it to its own layout, which takes ownership.
    column.layout = new QVBoxLayout;
    column.layout->setSpacing(6);
    column.list = new QListWidget(parent);
    column.list->setObjectName(listName);
    column.list->setFixedSize(size);
    column.list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    column.layout->addWidget(column.list);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    column.add = new QToolButton(parent);
    column.add->setObjectName(addName);
    column.add->setText(QStringLiteral("+"));
    column.remove = new QToolButton(parent);
    column.remove->setObjectName(removeName);
    column.remove->setText(QStringLiteral("−"));
    buttons->addWidget(column.add);
    buttons->addWidget(column.remove);
    buttons->addStretch();
    column.layout->addLayout(buttons);
    column.layout->addStretch();
    return column;
}

} // namespace postwick::gui::settings
