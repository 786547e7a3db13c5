/*
 * Checks plainToolTip, which turns text into a tool-tip value that QToolTip shows as plain text.
 * Each test shows a real widget, sends it a ToolTip help event, and finds the visible tip label
 * among the top-level widgets. The number of lines is estimated from the label's size hint. Short
 * names must stay on one line, and long text must wrap within about half the screen with every
 * character kept. Line breaks must survive and markup must be escaped. Between cases the tip is
 * hidden, and the test waits until it is gone so the next lookup cannot find the previous label.
 */
#include "gui/common/PlainToolTip.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

namespace postwick::gui {
namespace {

// The label QToolTip shows, once it is up.
QLabel* shownTip()
{
    // QTipLabel is Qt's internal class for tool tips, so it can only be matched by its class name.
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
    // (5, 5) lies inside the 200×100 owner, and its global position is where the tip appears.
    QHelpEvent event(QEvent::ToolTip, QPoint(5, 5), owner.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&owner, &event);
    QLabel* tip = nullptr;
    // The assignment inside the predicate keeps the label found on the last poll.
    EXPECT_TRUE(QTest::qWaitFor([&] { return (tip = shownTip()) != nullptr; }));
    return tip;
}

int linesOf(const QLabel& tip)
{
    const int line = tip.fontMetrics().lineSpacing();
    // The text height is the size hint minus the contents margins, the frame and the margin on
    // both top and bottom.
    const int text = tip.sizeHint().height() - tip.contentsMargins().top() - tip.contentsMargins().bottom() -
                     2 * tip.frameWidth() - 2 * tip.margin();
    // This rounds to the nearest whole line: with 30 pixels of text and 16-pixel spacing, (30 + 8)
    // / 16 gives 2.
    return (text + line / 2) / line;
}

TEST(PlainToolTip, ShortTextsStayOnOneLine)
{
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    // A tip is shown only over an exposed window, so each test waits for one.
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

QString withoutSpaces(QString text)
{
    // Wrapping may add or change whitespace, so texts are compared with all whitespace removed.
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

TEST(PlainToolTip, LinesWiderThanHalfTheScreen_WrapWithinItNothingLost)
{
    QWidget owner;
    owner.resize(200, 100);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QRect screen = owner.screen()->availableGeometry();
    QString sentence;
    // The phrase is repeated and then cut to exactly 639 characters, well over half a screen when
    // set on one line.
    while (sentence.size() < 639) {
        sentence += QStringLiteral("The carrier answered with a long message about the address. ");
    }
    sentence.truncate(639);
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"one long line of words", sentence},
        {"a token without spaces", QString(400, QLatin1Char('a')) + QString(200, QLatin1Char('7'))},
        {"a short line, then a long one", QStringLiteral("HTTP 400\n") + sentence},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QLabel* tip = hover(owner, c.text);
        ASSERT_NE(tip, nullptr);
        // At least three lines shows the long text really wrapped, not just spilled onto a second
        // line.
        EXPECT_GE(linesOf(*tip), 3);
        // Half the screen, give or take the tip's frame; wholly on the screen.
        EXPECT_LE(tip->width(), screen.width() / 2 + 20) << tip->width() << " on a screen " << screen.width();
        // The tip must lie wholly on the owner's screen.
        EXPECT_TRUE(owner.screen()->geometry().contains(tip->geometry()));
        // The label holds HTML, so it is converted back to plain text before being compared with
        // the input.
        EXPECT_EQ(withoutSpaces(QTextDocumentFragment::fromHtml(tip->text()).toPlainText()), withoutSpaces(c.text));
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
    // The newline in the input must give exactly two lines, with no wrapping added.
    EXPECT_EQ(linesOf(*tip), 2);
    // The bold tags appear as escaped entities, so they show as literal text.
    EXPECT_TRUE(tip->text().contains(QStringLiteral("&lt;b&gt;first&lt;/b&gt;")));
    // Empty input gives a null QVariant, which means no tip at all.
    EXPECT_EQ(plainToolTip(QString()), QVariant());
    QToolTip::hideText();
}

} // namespace
} // namespace postwick::gui
