/*
 * Implements a titled group box whose content sits in an inner widget and whose optional accessory
 * floats beside the heading, outside any layout. placeAccessory recomputes that spot from the
 * style's label rectangle whenever the accessory is set, the box is shown or the box is resized.
 */
#include "gui/newlabel/SectionBox.h"

#include <QLayout>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QVBoxLayout>

#include "gui/common/Theme.h"

namespace postwick::gui::newlabel {

SectionBox::SectionBox(const QString& heading, QWidget* parent)
    : QGroupBox(heading, parent)
    , m_content(new QWidget)
{
    // The box's font draws the heading; the content goes back to the body size.
    setFont(Theme::sized(16));
    m_content->setFont(Theme::body());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->addWidget(m_content);
}

void SectionBox::setContent(QLayout* layout)
{
    // The outer layout already supplies the six-pixel margin, so the content layout's own margins
    // are zeroed.
    layout->setContentsMargins(0, 0, 0, 0);
    m_content->setLayout(layout);
}

void SectionBox::setHeadingAccessory(QWidget* accessory)
{
    m_accessory = accessory;
    accessory->setParent(this);
    accessory->setFont(Theme::body());
    placeAccessory();
}

void SectionBox::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    placeAccessory();
}

void SectionBox::showEvent(QShowEvent* event)
{
    QGroupBox::showEvent(event);
    placeAccessory();
}

void SectionBox::placeAccessory()
{
    if (!m_accessory) {
        return;
    }
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect heading = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    const QSize size = m_accessory->sizeHint();
    // Eight pixels right of the label, centred on it vertically and nudged one pixel down; raise
    // keeps it drawn above the box.
    m_accessory->setGeometry(heading.right() + 8, heading.center().y() - size.height() / 2 + 1, size.width(),
                             size.height());
    m_accessory->raise();
}

} // namespace postwick::gui::newlabel
