// The desk's notices on the New Label page of the application's main window, used as a clerk
// uses them: keys go where the focus is, clicks land on the buttons shown. A line is closed only
// by the clerk's own key or click on it, a Close closes the word it shows, and every line is
// whole at the window's sizes.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "SignedInFixture.h"
#include "core/stores/DeskNotices.h"

namespace postwick::gui::newlabel {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class DeskNoticeWindowTest : public SignedInNewLabelTest {
protected:
    DeskNoticeWindowTest()
    {
        // The window's page is the only one, as in the program.
        model.reset();
    }

    // A word about the purchase of that rate, as a look-up or a purchase says it.
    void say(const std::string& rate, const std::string& text) { (void)state->deskNotices().say({rate, text, false}); }

    [[nodiscard]] static QWidget& list(const NewLabelView& page)
    {
        return *page.findChild<QWidget*>(QStringLiteral("deskNoticesWidget"));
    }

    // The Close buttons, top to bottom.
    [[nodiscard]] static std::vector<QPushButton*> closes(const NewLabelView& page)
    {
        QCoreApplication::processEvents();
        const auto found = list(page).findChildren<QPushButton*>(QStringLiteral("closeNoticeButton"));
        return {found.begin(), found.end()};
    }

    // What the focus is on: the text of the line it is in and whether it is that line's Close,
    // or "outside" the list.
    [[nodiscard]] static std::string focusedLine(const SignedInWindow& window)
    {
        QCoreApplication::processEvents();
        const QWidget* focus = window.focused();
        if (focus == nullptr || !list(*window.page()).isAncestorOf(focus)) {
            return "outside";
        }
        const QWidget* row = focus;
        while (row != nullptr && row->objectName() != QStringLiteral("deskNoticeRow")) {
            row = row->parentWidget();
        }
        if (row == nullptr) {
            return "the list itself";
        }
        const auto* text = row->findChild<QLabel*>(QStringLiteral("deskNoticeLabel"));
        return (focus->objectName() == QStringLiteral("closeNoticeButton") ? "Close of " : "text of ") +
               text->text().toStdString();
    }

    [[nodiscard]] static bool inForm(const SignedInWindow& window)
    {
        const auto* form = window.page()->findChild<QWidget*>(QStringLiteral("formScrollArea"));
        return window.focused() != nullptr && (window.focused() == form || form->isAncestorOf(window.focused()));
    }
};

// The clerk reaches Buy & Print with the keyboard and presses Space; the button gives way to its
// spinner while the carrier buys. A second Space, and one after the label is done, close no line
// and buy nothing more: the focus stays at the button's place, the clerk's next step.
TEST_F(DeskNoticeWindowTest, BuyAndPrintFromTheKeyboard_MoreSpacesCloseNoLine)
{
    say("rate-a", "The label for Ann Lee was bought after all — print it from My Mailing Log.");
    say("rate-b", "The label for Bo Park was not bought.");
    SignedInWindow window(*this, QSize(1100, 920));
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == 2; }));
    page.model().setZebraQueue("Zebra_ZD420");
    page.model().setShipDate(std::chrono::system_clock::now());
    page.model().setDimLength("10");
    page.model().setDimWidth("6");
    page.model().setDimHeight("4");
    state->setDraftTo(recipient());
    weighAndValidate(window);

    gate("/transactions*");
    auto* buy = page.findChild<QAbstractButton*>(QStringLiteral("buyPushButton"));
    buy->setFocus(Qt::TabFocusReason);
    window.key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /transactions/") == 1; }));
    ASSERT_TRUE(page.model().busy());
    window.key(Qt::Key_Space);
    EXPECT_EQ(focusedLine(window), "outside");
    EXPECT_EQ(shownNotices(page).size(), 2u);

    release();
    ASSERT_TRUE(waitUntil([&] { return !page.model().busy() && page.model().banner().has_value(); }));
    EXPECT_EQ(page.model().banner()->text, "Success!");
    window.key(Qt::Key_Space);
    window.key(Qt::Key_Return);
    EXPECT_EQ(shownNotices(page).size(), 2u);
    EXPECT_EQ(state->deskNotices().notices().size(), 2u);
    const auto* rates = page.findChild<QWidget*>(QStringLiteral("ratesPanelWidget"));
    ASSERT_NE(window.focused(), nullptr);
    EXPECT_TRUE(rates->isAncestorOf(window.focused())) << window.focused()->metaObject()->className();
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
}

// Five lines closed from the keyboard, the first, then the last, then the rest: after each close
// the focus is on the line that took the closed one's place, and in the form once none is left.
TEST_F(DeskNoticeWindowTest, CloseFromTheKeyboard_TheFocusGoesToTheLineInItsPlace)
{
    const std::vector<std::string> words = {"First word.", "Second word.", "Third word.", "Fourth word.",
                                            "Fifth word."};
    for (std::size_t i = 0; i < words.size(); ++i) {
        say("rate-" + std::to_string(i), words[i]);
    }
    SignedInWindow window(*this, QSize(1100, 920));
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == 5; }));

    // The clerk tabs to the first line's Close and presses Space.
    closes(page).front()->setFocus(Qt::TabFocusReason);
    window.key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == 4; }));
    EXPECT_EQ(focusedLine(window), "Close of Second word.");

    // Tab on to the last line and close it.
    for (int i = 0; i < 3; ++i) {
        window.key(Qt::Key_Tab);
    }
    ASSERT_EQ(focusedLine(window), "Close of Fifth word.");
    window.key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == 3; }));
    EXPECT_EQ(focusedLine(window), "Close of Fourth word.");

    // A middle line.
    window.key(Qt::Key_Backtab);
    ASSERT_EQ(focusedLine(window), "Close of Third word.");
    window.key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == 2; }));
    EXPECT_EQ(focusedLine(window), "Close of Fourth word.");
    EXPECT_THAT(shownNotices(page), ElementsAre("Second word.", "Fourth word."));

    for (const std::size_t left : {1u, 0u}) {
        window.key(Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == left; }));
    }
    EXPECT_TRUE(inForm(window));
    EXPECT_TRUE(state->deskNotices().notices().empty());
}

// Words change under the clerk's hand. A look-up's newer word takes a line's place while the
// clerk closes the older one, by a click queued behind the answer or by Space on the Close that
// had the focus as the line was made again: the newer word stays until the clerk closes it in
// turn. A line whose action is done goes while its Close has the focus: the next line's Close
// does not get it.
TEST_F(DeskNoticeWindowTest, WordsChangingUnderTheClerk_AKeyOrClickClosesOnlyTheWordItWasMeantFor)
{
    const std::string asking = "The label for Ann Lee may already be bought; Postwick keeps asking the carrier.";
    const std::string found = "The label for Ann Lee was bought after all — print it from My Mailing Log.";
    const std::string refund = "The label for Ann Lee was bought twice — refund one.";
    say("rate-a", asking);
    say("rate-b", "The label for Bo Park was not bought.");
    SignedInWindow window(*this, QSize(1100, 920));
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == 2; }));

    // The click waits its turn behind the answer that replaces the line.
    QPushButton* aimed = closes(page).front();
    say("rate-a", found);
    QTest::mouseClick(aimed, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(state->deskNotices().notices().front(), (stores::DeskNotice{"rate-a", found, false}));
    EXPECT_THAT(shownNotices(page), ElementsAre(found, "The label for Bo Park was not bought."));

    // The clerk has the focus on the line's Close as a newer word takes its place.
    closes(page).front()->setFocus(Qt::TabFocusReason);
    say("rate-a", refund);
    QCoreApplication::processEvents();
    EXPECT_EQ(focusedLine(window), "text of " + refund);
    window.key(Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_THAT(shownNotices(page), ElementsAre(refund, "The label for Bo Park was not bought."));

    // Read, it is closed with a Tab and a Space.
    window.key(Qt::Key_Tab);
    ASSERT_EQ(focusedLine(window), "Close of " + refund);
    window.key(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == 1; }));
    EXPECT_EQ(state->deskNotices().notices().front().key, "rate-b");

    // A line that goes because what it asked is done, while the focus is on its Close: the line
    // in its place has the focus on its text, and a Space closes nothing.
    say("rate-c", "The label for Cy Dunn was not bought.");
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == 2; }));
    closes(page).front()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(state->deskNotices().close("rate-b"));
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == 1; }));
    EXPECT_EQ(focusedLine(window), "text of The label for Cy Dunn was not bought.");
    window.key(Qt::Key_Space);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNotices(page).size(), 1u);
}

// The list at the window's smallest size and a larger one, with one, five and twenty lines of
// every length: each line whole beside its symbol, no row taller than its text, the list
// scrolling past its share of the page and saying how many lines it holds, the form and Buy &
// Print in view. The pictures are kept for a person to look at.
TEST_F(DeskNoticeWindowTest, Geometry_EveryLineWholeAndTheFormInView)
{
    const std::vector<std::string> texts = {
        "The label for Cy Dunn can no longer be checked: no carrier-API key of its mode (live) is left. Look for it in "
        "the carrier's label history before buying it again, and refund one if you find two.",
        "The label for Bo Park was not bought.",
        "The label for Ann Lee was bought after all; it is recorded in My Mailing Log, not printed — print it there. "
        "If you bought it again, refund one.",
        "The label for Di Chen bought before Sign Out is recorded in My Mailing Log. It was sent to the printer.",
        "The label for Ed Moss may already be bought; Postwick keeps asking the carrier."};
    const auto colours = applicationColours();
    SignedInWindow window(*this, QSize(1100, 920));
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    auto* form = page.findChild<QScrollArea*>(QStringLiteral("formScrollArea"));
    auto* buy = page.findChild<QAbstractButton*>(QStringLiteral("buyPushButton"));
    auto* count = page.findChild<QLabel*>(QStringLiteral("deskNoticeCountLabel"));

    const auto check = [&](const QSize& size, std::size_t lines) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + ", " + std::to_string(lines) +
                     " lines");
        window.window().resize(size);
        for (std::size_t i = shownNotices(page).size(); i < lines; ++i) {
            say("rate-" + std::to_string(i), texts[i % texts.size()]);
        }
        ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == lines; }));
        ASSERT_EQ(window.window().size(), size);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();

        const QWidget& shown = list(page);
        for (const QWidget* row : shown.findChildren<QWidget*>(QStringLiteral("deskNoticeRow"))) {
            const auto* text = row->findChild<QLabel*>(QStringLiteral("deskNoticeLabel"));
            const auto* close = row->findChild<QPushButton*>(QStringLiteral("closeNoticeButton"));
            // What its words need at its width, however the label itself lays them out.
            const QRect room = text->contentsRect();
            const int needed = text->contentsMargins().top() + text->contentsMargins().bottom() +
                               text->fontMetrics()
                                   .boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text->text())
                                   .height();
            EXPECT_GE(text->height(), needed) << text->text().toStdString();
            EXPECT_LE(row->height(), std::max(needed, close->height())) << text->text().toStdString();
            // Wrapped to the list's width, not wider.
            EXPECT_LE(row->geometry().right(), row->parentWidget()->width()) << text->text().toStdString();
        }
        // It scrolls only past its room, and then says how many lines it holds.
        const auto* scroll = shown.findChild<QScrollArea*>(QStringLiteral("deskNoticesScrollArea"));
        const bool scrolls = scroll->verticalScrollBar()->maximum() > 0;
        EXPECT_LE(shown.height(), page.height() * 3 / 10);
        EXPECT_EQ(count->isVisible(), scrolls);
        EXPECT_EQ(scrolls, lines > 1);
        if (scrolls) {
            EXPECT_THAT(count->text().toStdString(), HasSubstr(std::to_string(lines) + " notices"));
        }
        // The form has all the height the list can give up: it scrolls only while the list is
        // down to its first line. Buy & Print whole in the window.
        if (form->verticalScrollBar()->maximum() > 0) {
            const QWidget* first = nullptr;
            for (const QWidget* row : shown.findChildren<QWidget*>(QStringLiteral("deskNoticeRow"))) {
                first = first == nullptr || row->y() < first->y() ? row : first;
            }
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(scroll->viewport()->height(), first->height())
                << "form scroll " << form->verticalScrollBar()->maximum();
        }
        const QRect button(buy->mapTo(&window.window(), QPoint(0, 0)), buy->size());
        EXPECT_TRUE(window.window().rect().contains(button));
        EXPECT_EQ(buy->visibleRegion(), QRegion(buy->rect()));
        keepPicture(page, QStringLiteral("desk-notices-%1x%2-%3-lines")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(static_cast<int>(lines)));
    };
    check(QSize(1100, 920), 1);
    check(QSize(1100, 920), 5);
    check(QSize(1100, 920), 20);
    check(QSize(1550, 1020), 20);
}

} // namespace postwick::gui::newlabel
