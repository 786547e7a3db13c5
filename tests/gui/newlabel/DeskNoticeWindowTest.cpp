// The desk's notices on the New Label page of the application's main window, used as a clerk
// uses them: keys go where the focus is, clicks land on the buttons shown. A line is closed only
// by the clerk's own key or click on it, a Close closes the word it shows, and every line can be
// read whole in the list's view at the window's sizes: the line the keyboard is on, and a word
// as it arrives, are in that view.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSlider>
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

    // Words of every length the desk is told, each about a purchase of its own ("rate-<i>").
    [[nodiscard]] static std::string word(std::size_t i)
    {
        static const std::vector<std::string> names = {"Cy Dunn", "Bo Park", "Ann Lee", "Di Chen", "Ed Moss"};
        const std::string who = names[i % names.size()] + " (invoice " + std::to_string(71000 + i) + ")";
        switch (i % 5) {
        case 0:
            return "The label for " + who + " was not bought.";
        case 1:
            return "The label for " + who +
                   " can no longer be checked: no carrier-API key of its mode (live) is left. Look for it in the "
                   "carrier's label history before buying it again, and refund one if you find two.";
        case 2:
            return "The label for " + who +
                   " was bought after all; it is recorded in My Mailing Log, not printed — print it there. If you "
                   "bought it again, refund one.";
        case 3:
            return "The label for " + who +
                   " bought before Sign Out is recorded in My Mailing Log. It was sent to the printer.";
        default:
            return "The label for " + who +
                   " may already be bought; the carrier has not listed it yet. Don't buy it again — Postwick keeps "
                   "asking.";
        }
    }

    void sayWords(std::size_t from, std::size_t to)
    {
        for (std::size_t i = from; i < to; ++i) {
            say("rate-" + std::to_string(i), word(i));
        }
    }

    // The application's main window at its smallest size, with twenty lines on its page.
    [[nodiscard]] std::unique_ptr<SignedInWindow> smallestWindowWithTwentyLines()
    {
        sayWords(0, 20);
        auto window = std::make_unique<SignedInWindow>(*this, QSize(1100, 920));
        if (window->page() != nullptr) {
            EXPECT_TRUE(waitUntil([&] { return shownNotices(*window->page()).size() == 20; }));
            settle();
        }
        return window;
    }

    // Lets the page finish what a key or a word set going: the lines made again, laid out, the
    // view sized and scrolled. A fixed number of turns, not a time.
    static void settle()
    {
        for (int turn = 0; turn < 12; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    [[nodiscard]] static QScrollArea& view(const NewLabelView& page)
    {
        return *list(page).findChild<QScrollArea*>(QStringLiteral("deskNoticesScrollArea"));
    }

    // The line a widget of the list is part of.
    [[nodiscard]] static const QWidget* lineOf(const QWidget* widget)
    {
        while (widget != nullptr && widget->objectName() != QStringLiteral("deskNoticeRow")) {
            widget = widget->parentWidget();
        }
        return widget;
    }

    // The line of that text, as the page shows it.
    [[nodiscard]] static const QWidget* lineSaying(const NewLabelView& page, const std::string& text)
    {
        for (const QLabel* label : list(page).findChildren<QLabel*>(QStringLiteral("deskNoticeLabel"))) {
            if (label->text().toStdString() == text) {
                return lineOf(label);
            }
        }
        return nullptr;
    }

    // Whole inside the part of the list the clerk sees: its view, not the widget's own size.
    [[nodiscard]] static bool wholeInView(const NewLabelView& page, const QWidget* widget)
    {
        const QWidget* seen = view(page).viewport();
        return widget != nullptr && widget->isVisible() &&
               seen->rect().contains(QRect(widget->mapTo(seen, QPoint(0, 0)), widget->size()));
    }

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
// The window is large enough to show all five, so each line in a closed one's place was in view.
TEST_F(DeskNoticeWindowTest, CloseFromTheKeyboard_TheFocusGoesToTheLineInItsPlace)
{
    const std::vector<std::string> words = {"First word.", "Second word.", "Third word.", "Fourth word.",
                                            "Fifth word."};
    for (std::size_t i = 0; i < words.size(); ++i) {
        say("rate-" + std::to_string(i), words[i]);
    }
    SignedInWindow window(*this, QSize(1550, 1020));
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

// Twenty lines at the window's smallest size, where the list shows one or two at a time. The
// clerk closes lines from the keyboard, at the first, a middle and the last line, Space after
// Space: after every key the line the focus is on is whole in the list's view, so a Space only
// ever closes a line the clerk has in front of them. One that was out of view when the line
// before it was closed gets the focus on its text: a Space there closes nothing, a Tab reaches
// its Close.
TEST_F(DeskNoticeWindowTest, CloseFromTheKeyboardAtTheSmallestWindow_TheFocusIsOnlyOnALineWholeInView)
{
    const auto shown = smallestWindowWithTwentyLines();
    SignedInWindow& window = *shown;
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    ASSERT_EQ(shownNotices(page).size(), 20u);

    int pressed = 0;
    std::vector<std::string> closed;
    const auto press = [&](Qt::Key key) {
        const std::vector<std::string> before = shownNotices(page);
        std::vector<std::string> inView;
        for (const std::string& text : before) {
            if (wholeInView(page, lineSaying(page, text))) {
                inView.push_back("Close of " + text);
            }
        }
        const std::string at = focusedLine(window);
        window.key(key);
        settle();
        ++pressed;
        const std::string now = focusedLine(window);
        if (shownNotices(page).size() < before.size()) {
            closed.push_back(at);
            // The Close the focus moved to is one the clerk had in view, not one the view scrolls
            // to only now.
            if (now.rfind("Close of ", 0) == 0) {
                EXPECT_THAT(inView, ::testing::Contains(now)) << "key " << pressed << " closed " << at;
            }
        }
        const QWidget* focus = window.focused();
        if (focus != nullptr && list(page).isAncestorOf(focus)) {
            EXPECT_TRUE(wholeInView(page, lineOf(focus)))
                << "key " << pressed << " (" << QKeySequence(key).toString().toStdString() << " on " << at << ") left "
                << now << " out of view; view at " << view(page).verticalScrollBar()->value();
        }
    };
    const auto spaces = [&] {
        for (int i = 0; i < 3; ++i) {
            press(Qt::Key_Space);
        }
    };

    // The first line: the clerk tabs onto its Close.
    closes(page).front()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(wholeInView(page, lineOf(window.focused())));
    spaces();
    // A middle line.
    while (focusedLine(window).rfind("Close of ", 0) != 0) {
        press(Qt::Key_Tab);
    }
    for (int i = 0; i < 8; ++i) {
        press(Qt::Key_Tab);
    }
    spaces();
    // The last line.
    const std::string last = shownNotices(page).back();
    for (int i = 0; i < 20 && focusedLine(window) != "Close of " + last; ++i) {
        press(Qt::Key_Tab);
    }
    ASSERT_EQ(focusedLine(window), "Close of " + last);
    spaces();

    // Lines went at each place, and only ones in view: the first Space of each walk closed the
    // line tabbed to.
    EXPECT_GE(closed.size(), 3u);
    EXPECT_THAT(closed, ::testing::Contains("Close of " + word(0)));
    EXPECT_THAT(closed, ::testing::Contains("Close of " + last));
    EXPECT_EQ(state->deskNotices().notices().size(), 20 - closed.size());
}

// A word said while the list shows its oldest lines, at the window's smallest size, is whole in
// view when it arrives; so is a newer word taking an older one's place out of view, and on a new
// page the newest line. The focus, on a line the new word pushed out of view, goes to the new
// word's text, where a Space closes nothing.
TEST_F(DeskNoticeWindowTest, NewWordAtTheSmallestWindow_WholeInViewWhenItArrives)
{
    const auto shown = smallestWindowWithTwentyLines();
    SignedInWindow& window = *shown;
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    ASSERT_EQ(shownNotices(page).size(), 20u);
    EXPECT_TRUE(wholeInView(page, lineSaying(page, word(19))));

    // The clerk drags the list back to its oldest lines and tabs onto the first one's Close.
    view(page).verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    closes(page).front()->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(wholeInView(page, lineSaying(page, word(0))));
    ASSERT_FALSE(wholeInView(page, lineSaying(page, word(19))));

    const std::string handedOver = "The label for Flo Grant (invoice 71099) bought before Sign Out is recorded in My "
                                   "Mailing Log. It was sent to the printer.";
    say("rate-handed-over", handedOver);
    settle();
    ASSERT_EQ(shownNotices(page).size(), 21u);
    EXPECT_TRUE(wholeInView(page, lineSaying(page, handedOver)));
    EXPECT_TRUE(wholeInView(page, lineOf(window.focused()))) << focusedLine(window);
    EXPECT_EQ(focusedLine(window), "text of " + handedOver);
    window.key(Qt::Key_Space);
    settle();
    EXPECT_EQ(shownNotices(page).size(), 21u);

    // A look-up's newer word about the first purchase, whose line is out of view now.
    ASSERT_FALSE(wholeInView(page, lineSaying(page, word(0))));
    const std::string found = "The label for Cy Dunn (invoice 71000) was bought after all — print it from My Mailing "
                              "Log.";
    say("rate-0", found);
    settle();
    EXPECT_TRUE(wholeInView(page, lineSaying(page, found)));
    EXPECT_TRUE(wholeInView(page, lineOf(window.focused()))) << focusedLine(window);

    // On the next page, after Sign Out, the last line (the purchase said of last) is in view.
    (void)window.signOutAndIn();
    ASSERT_NE(window.page(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shownNotices(*window.page()).size() == 21; }));
    settle();
    EXPECT_TRUE(wholeInView(*window.page(), lineSaying(*window.page(), handedOver)));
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
// every length: each line, scrolled to, whole in the list's view beside its symbol, no row taller
// than its text, the list scrolling past its share of the page and saying how many lines it
// holds, the form and Buy & Print in view. The pictures are kept for a person to look at.
TEST_F(DeskNoticeWindowTest, Geometry_EveryLineWholeAndTheFormInView)
{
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
        sayWords(shownNotices(page).size(), lines);
        ASSERT_TRUE(waitUntil([&] { return shownNotices(page).size() == lines; }));
        ASSERT_EQ(window.window().size(), size);
        settle();

        const QWidget& shown = list(page);
        const auto* scroll = shown.findChild<QScrollArea*>(QStringLiteral("deskNoticesScrollArea"));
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
            // The clerk drags the list's bar to the line: all of it is in the view, its symbol,
            // words and Close.
            scroll->verticalScrollBar()->setValue(row->y());
            EXPECT_TRUE(wholeInView(page, row)) << text->text().toStdString() << ": line " << row->height()
                                                << " px, view " << scroll->viewport()->height() << " px";
        }
        // It scrolls only past its room, and then says how many lines it holds.
        const bool scrolls = scroll->verticalScrollBar()->maximum() > 0;
        EXPECT_LE(shown.height(), page.height() * 3 / 10);
        EXPECT_EQ(count->isVisible(), scrolls);
        EXPECT_EQ(scrolls, lines > 1);
        if (scrolls) {
            EXPECT_THAT(count->text().toStdString(), HasSubstr(std::to_string(lines) + " notices"));
        }
        // The form has all the height the list can give up: it scrolls only while the list's view
        // is down to its tallest line. Buy & Print whole in the window.
        if (form->verticalScrollBar()->maximum() > 0) {
            int tallest = 0;
            for (const QWidget* row : shown.findChildren<QWidget*>(QStringLiteral("deskNoticeRow"))) {
                tallest = std::max(tallest, row->height());
            }
            EXPECT_EQ(scroll->viewport()->height(), tallest) << "form scroll " << form->verticalScrollBar()->maximum();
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

    // A word arrives while the clerk reads the oldest lines.
    auto* bar = page.findChild<QScrollArea*>(QStringLiteral("deskNoticesScrollArea"))->verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    settle();
    const std::string arrived = "The label for Flo Grant (invoice 71099) was bought after all; it is recorded in My "
                                "Mailing Log, not printed — print it there. If you bought it again, refund one.";
    say("rate-arrived", arrived);
    settle();
    EXPECT_TRUE(wholeInView(page, lineSaying(page, arrived)));
    keepPicture(page, QStringLiteral("desk-notices-1100x920-new-word"));
    (void)state->deskNotices().close("rate-arrived");

    check(QSize(1550, 1020), 20);
}

// A long word arrives at the window's smallest size while the form is full (an invoice scanned,
// the parcel rated), which leaves the list less room than the line needs: the line shows whole,
// and with nothing more to scroll to, the list does not ask the clerk to scroll.
TEST_F(DeskNoticeWindowTest, OneTallWordAtTheSmallestWindowWithTheFormFull_WholeAndNoScrollWord)
{
    SignedInWindow window(*this, QSize(1100, 920));
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    scanAndRate(window, "12345");
    settle();
    ASSERT_TRUE(shownNotices(page).empty());

    const std::string tall = word(1) + " " + word(2) + " " + word(4);
    say("rate-first", tall);
    settle();
    ASSERT_EQ(shownNotices(page).size(), 1u);
    EXPECT_TRUE(wholeInView(page, lineSaying(page, tall)));
    const auto* count = list(page).findChild<QLabel*>(QStringLiteral("deskNoticeCountLabel"));
    EXPECT_FALSE(count->isVisible()) << count->text().toStdString();
    EXPECT_EQ(view(page).verticalScrollBar()->maximum(), 0);

    // A second word: now there is something to scroll to, and the list says so.
    say("rate-second", word(4));
    settle();
    ASSERT_EQ(shownNotices(page).size(), 2u);
    EXPECT_TRUE(wholeInView(page, lineSaying(page, word(4))));
    EXPECT_TRUE(count->isVisible());
    EXPECT_EQ(count->text().toStdString(), "2 notices — scroll to read them all");
}

} // namespace postwick::gui::newlabel
