#include "gui/common/PlainToolTip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>

namespace postwick::gui {
namespace {

// The label QToolTip shows, once it is up.
QLabel* shownTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible()) {
            return qobject_cast<QLabel*>(widget);
        }
    }
    return nullptr;
}

// Hovers over a widget whose tool tip is `text` made plain, and gives the tip's label.
QLabel* hover(QWidget& owner, const QString& text)
{
    owner.setToolTip(plainToolTip(text).toString());
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), owner.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&owner, &event);
    QLabel* tip = nullptr;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (tip = shownTip()) != nullptr; }));
    return tip;
}

int linesOf(const QLabel& tip)
{
    const int line = tip.fontMetrics().lineSpacing();
    const int text = tip.sizeHint().height() - tip.contentsMargins().top() - tip.contentsMargins().bottom() -
                     2 * tip.frameWidth() - 2 * tip.margin();
    return (text + line / 2) / line;
}

TEST(PlainToolTip, ShortTextsStayOnOneLine)
{
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // Names with hyphens and apostrophes, where a tip used to break its line.
    for (const QString& text :
         {QStringLiteral("Jean-Baptiste Dupont"), QStringLiteral("Anne-Marie O'Neill-Smythe"),
          QStringLiteral("12-34 Rue de l'Église"), QStringLiteral("9400 1118 9922 3344 5566 77")}) {
        QLabel* tip = hover(owner, text);
        ASSERT_NE(tip, nullptr) << text.toStdString();
        EXPECT_EQ(linesOf(*tip), 1) << text.toStdString() << ": " << tip->sizeHint().width() << "x"
                                    << tip->sizeHint().height();
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return shownTip() == nullptr; }));
    }
}

TEST(PlainToolTip, LineBreaksKeptMarkupShownLiterally)
{
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QLabel* tip = hover(owner, QStringLiteral("<b>first</b> line\nsecond line"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(linesOf(*tip), 2);
    EXPECT_TRUE(tip->text().contains(QStringLiteral("&lt;b&gt;first&lt;/b&gt;")));
    EXPECT_EQ(plainToolTip(QString()), QVariant());
    QToolTip::hideText();
}

} // namespace
} // namespace postwick::gui
