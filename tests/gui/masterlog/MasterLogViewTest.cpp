#include "gui/masterlog/MasterLogView.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include "MasterLogFixture.h"
#include "gui/common/ElidedLabel.h"
#include "gui/common/Theme.h"
#include "gui/masterlog/MasterLogDateDelegate.h"
#include "gui/masterlog/MasterLogModel.h"
#include "gui/masterlog/MasterLogTableModel.h"
#include "gui/state/MainTab.h"
#include "support/gui/ShownToolTip.h"

namespace postwick::gui::masterlog {
namespace {

using nlohmann::json;
using shipping::MasterEntry;
using testing::MasterLogFixture;
using namespace std::chrono_literals;

class MasterLogViewTest : public MasterLogFixture {
protected:
    MasterLogViewTest()
    {
        // The view is shown here because QWidget::isVisible on the labels and the progress bar is
        // true only while every ancestor is shown.
        view = std::make_unique<MasterLogView>(*state);
        view->resize(1400, 600);
        view->show();
    }
    ~MasterLogViewTest() override { view.reset(); }

    template <typename T>
    T* find(const char* name) const
    {
        // Searches all descendants by objectName. A missing name records a non-fatal failure
        // carrying the name and returns null, which the callers dereference directly.
        auto* widget = view->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    [[nodiscard]] bool showsEmptyState() const
    {
        // The empty state counts as shown only while the stack's current page is named
        // "emptyStateWidget"; any other page counts as content.
        return find<QStackedWidget>("masterLogContentStackedWidget")->currentWidget()->objectName() ==
               QLatin1String("emptyStateWidget");
    }

    void refreshAndWait()
    {
        find<QPushButton>("refreshPushButton")->click();
        // An ASSERT inside a void helper returns only from the helper, so on a timeout the calling
        // test goes on with a stale model.
        ASSERT_TRUE(waitUntil([&] { return !view->model().busy(); }));
    }

    std::unique_ptr<MasterLogView> view;
};

TEST_F(MasterLogViewTest, EmptyState_NoKeyAsksForOneWithAKeyNothingFound)
{
    view->onShown();
    EXPECT_TRUE(showsEmptyState());
    EXPECT_EQ(find<QLabel>("emptyTextLabel")->text(), "Add a Shippo API key in Settings to load the account history.");
    EXPECT_FALSE(find<QPushButton>("refreshPushButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("lastFifteenDaysPushButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("exportCsvPushButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("copyTrackingPushButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("trackOnlinePushButton")->isEnabled());
    EXPECT_EQ(find<QLabel>("summaryLabel")->text(), "0 shipments • $0.00 postage");
    EXPECT_FALSE(find<ElidedLabel>("statusLabel")->isVisible());

    useKey();
    // The key takes effect asynchronously, so the test polls for Refresh to become enabled instead
    // of checking it at once.
    ASSERT_TRUE(waitUntil([&] { return find<QPushButton>("refreshPushButton")->isEnabled(); }));
    EXPECT_TRUE(find<QPushButton>("lastFifteenDaysPushButton")->isEnabled());
    EXPECT_TRUE(showsEmptyState());
    EXPECT_EQ(find<QLabel>("emptyTextLabel")->text(), "No shipments found for this date range.");
}

TEST_F(MasterLogViewTest, FirstLoad_EmptyTableAndSpinnerThenRows)
{
    useKey();
    seedThree();
    view->onShown();
    carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "/transactions*"}});
    find<QPushButton>("refreshPushButton")->click();
    EXPECT_FALSE(showsEmptyState());
    EXPECT_EQ(find<QTableView>("entriesTableView")->model()->rowCount(), 0);
    EXPECT_TRUE(find<QProgressBar>("refreshProgressBar")->isVisible());
    // While loading, the button carries no text and the progress bar stands in its place.
    EXPECT_TRUE(find<QPushButton>("refreshPushButton")->text().isEmpty());
    EXPECT_FALSE(find<QPushButton>("refreshPushButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("lastFifteenDaysPushButton")->isEnabled());

    carrierControl("POST", "/__control/release", json::object());
    ASSERT_TRUE(waitUntil([&] { return !view->model().busy(); }));
    EXPECT_FALSE(find<QProgressBar>("refreshProgressBar")->isVisible());
    EXPECT_EQ(find<QPushButton>("refreshPushButton")->text(), "Refresh");
    EXPECT_EQ(find<QTableView>("entriesTableView")->model()->rowCount(), 3);
    // The three entries from seedThree sum to $16.38.
    EXPECT_EQ(find<QLabel>("summaryLabel")->text(), "3 shipments • $16.38 postage");
    EXPECT_TRUE(find<QPushButton>("exportCsvPushButton")->isEnabled());
}

TEST_F(MasterLogViewTest, Truncated_LineOnlyWhenThePageLimitCutsTheList)
{
    useKey();
    json labels = json::array();
    for (int i = 0; i < 10; ++i) {
        // Each label is one second apart, so every entry has its own time and the newest-first
        // order is fixed.
        labels.push_back(label("t" + std::to_string(i), today(1h) + std::chrono::seconds(i)));
    }
    seed(labels);
    refreshAndWait();
    // Ten entries stay well under the page limit, so the truncation line stays hidden.
    EXPECT_FALSE(view->model().truncated());
    EXPECT_FALSE(find<QLabel>("truncatedLabel")->isVisible());
    const QString summary = find<QLabel>("summaryLabel")->text();

    // In batches: the control client waits 5 s for each answer.
    for (int batch = 10; batch < 4100; batch += 500) {
        labels = json::array();
        // Batches start at 10, 510, …, 4010; min caps the last one at 4100, so it holds 90 labels
        // and the ids run t10…t4099, 4100 labels in all with the first ten.
        for (int i = batch; i < std::min(batch + 500, 4100); ++i) {
            labels.push_back(label("t" + std::to_string(i), today(1h) + std::chrono::seconds(i)));
        }
        seed(labels);
    }
    refreshAndWait();
    EXPECT_TRUE(view->model().truncated());
    // The model keeps 4000 of the 4100 and flags the list as truncated.
    EXPECT_EQ(view->model().entries().size(), 4000u);
    EXPECT_TRUE(find<QLabel>("truncatedLabel")->isVisible());
    EXPECT_EQ(find<QLabel>("truncatedLabel")->text(), "Incomplete list — narrow the date range to see every label.");
    // Worked number: 4000 entries at $8.19 each give $32760.00.
    EXPECT_EQ(find<QLabel>("summaryLabel")->text(), "4000 shipments • $32760.00 postage");
    EXPECT_NE(summary, find<QLabel>("summaryLabel")->text());
}

TEST_F(MasterLogViewTest, RowSelection_EnablesTheRowActionsAndOutlivesARefresh)
{
    useKey();
    seedThree();
    refreshAndWait();
    auto* table = find<QTableView>("entriesTableView");
    auto* copy = find<QPushButton>("copyTrackingPushButton");
    auto* track = find<QPushButton>("trackOnlinePushButton");
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(track->isEnabled());

    // Row 0 is the newest entry, "t-no-url", which has tracking but no URL, so Copy is enabled and
    // Track Online is not.
    const int noUrl = 0; // newest first
    table->selectRow(noUrl);
    EXPECT_EQ(view->model().selection(), "t-no-url");
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_FALSE(track->isEnabled());

    refreshAndWait();
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    // The refill must select the same row again, and the row actions must stay enabled.
    EXPECT_EQ(table->selectionModel()->selectedRows().front().row(), noUrl);
    EXPECT_TRUE(copy->isEnabled());
}

TEST_F(MasterLogViewTest, OutsideText_ShownLiterally)
{
    useKey();
    seed(json::array(
        {label("t-html", today(9h),
               {{"tracking_number", "<b>x</b>"}, {"metadata", "PW|<i>a</i>|<b>x</b>|USPS <u>y</u>|1.00"}})}));
    refreshAndWait();
    auto* table = find<QTableView>("entriesTableView");
    table->selectRow(0);
    find<QPushButton>("copyTrackingPushButton")->click();
    auto* status = find<ElidedLabel>("statusLabel");
    // A plain-text status label shows the copied tags as characters instead of rendering them.
    EXPECT_EQ(status->textFormat(), Qt::PlainText);
    EXPECT_EQ(status->fullText(), "Copied tracking <b>x</b>");
    EXPECT_TRUE(status->isVisible());
    const auto* rows = table->model();
    // The name is upper-cased, its tags too, and joined to the unchanged place by ", ".
    EXPECT_EQ(rows->index(0, MasterLogTableModel::Recipient).data().toString(), "<I>A</I>, <b>x</b>");
    EXPECT_EQ(rows->index(0, MasterLogTableModel::Service).data().toString(), "USPS <u>y</u>");
    EXPECT_EQ(rows->index(0, MasterLogTableModel::Tracking).data().toString(), "<b>x</b>");
}

TEST_F(MasterLogViewTest, ToolTips_ShowOutsideTextLiterally)
{
    // The markup adds an image with a file URL, so a tooltip rendered as rich text would differ
    // from the cell's raw text.
    const std::string markup = R"(<b>x</b><img src="file:///tmp/x.png">)";
    useKey();
    seed(
        json::array({label("t-html", today(9h),
                           {{"tracking_number", markup}, {"metadata", "PW|Ann|" + markup + "|" + markup + "|1.00"}})}));
    refreshAndWait();
    auto* table = find<QTableView>("entriesTableView");
    for (const int column :
         {MasterLogTableModel::Recipient, MasterLogTableModel::Service, MasterLogTableModel::Tracking}) {
        const QModelIndex cell = table->model()->index(0, column);
        // The tooltip the table actually shows must equal the cell text character for character.
        EXPECT_EQ(test::shownToolTip(*table, cell), cell.data().toString()) << column;
        EXPECT_TRUE(cell.data().toString().contains(QLatin1String("<b>x</b>"))) << column;
    }
}

TEST_F(MasterLogViewTest, DatePickers_LimitedByEachOtherAndToday)
{
    auto* from = find<QDateEdit>("fromDateEdit");
    auto* to = find<QDateEdit>("toDateEdit");
    // Today on the fixture's clock is 2024-03-07; the From date sits 15 days earlier, on
    // 2024-02-21, across the leap day.
    EXPECT_EQ(from->date(), QDate(2024, 2, 21));
    EXPECT_EQ(to->date(), QDate(2024, 3, 7));
    EXPECT_EQ(to->maximumDate(), QDate(2024, 3, 7));
    EXPECT_TRUE(from->calendarPopup());

    // From cannot pass To's day; a pick keeps the time of day.
    from->setDate(QDate(2024, 3, 20));
    // A From date past To's day is clamped to 2024-03-07, and the model keeps its 15:00 time of
    // day.
    EXPECT_EQ(text::formatDate(view->model().fromDate(), "yyyy-MM-dd HH:mm"), "2024-03-07 15:00");
    from->setDate(QDate(2024, 3, 1));
    EXPECT_EQ(text::formatDate(view->model().fromDate(), "yyyy-MM-dd HH:mm"), "2024-03-01 15:00");
    // To's minimum follows the From day.
    EXPECT_EQ(to->minimumDate(), QDate(2024, 3, 1));

    // To cannot go before From's day or past today.
    to->setDate(QDate(2024, 2, 1));
    // QDateEdit clamps a date outside its range to the nearest bound, here the minimum of
    // 2024-03-01.
    EXPECT_EQ(to->date(), QDate(2024, 3, 1));
    to->setDate(QDate(2024, 3, 9));
    // 2024-03-09 lies past today, so it is clamped to the maximum of 2024-03-07.
    EXPECT_EQ(to->date(), QDate(2024, 3, 7));
    to->setDate(QDate(2024, 3, 5));
    EXPECT_EQ(from->maximumDate(), QDate(2024, 3, 5));
    EXPECT_EQ(text::formatDate(view->model().toDate(), "yyyy-MM-dd HH:mm"), "2024-03-05 15:00");

    // Today moves on: the To picker reaches the new day when it gets focus.
    clock.advance(24h);
    QFocusEvent focus(QEvent::FocusIn);
    QCoreApplication::sendEvent(to, &focus);
    EXPECT_EQ(to->maximumDate(), QDate(2024, 3, 8));
    // Neither date edits nor focus trigger a load from the carrier.
    EXPECT_EQ(carrierCount("GET /transactions"), 0);
}

TEST(MasterLogTableModel, Cells_DashForNoDateRecipientAndPlaceStatusColours)
{
    MasterEntry dated;
    dated.id = "a";
    dated.date = *text::parseIso8601("2024-03-07T20:04:00Z");
    dated.recipient = "ANN LEE";
    dated.place = "Reno NV";
    dated.amount = 8.19;
    dated.status = "success";
    dated.test = true;
    MasterEntry undated;
    undated.id = "b";
    undated.recipient = "—";
    undated.status = "REFUNDPENDING";

    MasterLogTableModel rows;
    rows.setEntries({dated, undated});
    const auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
        return rows.index(row, column).data(role);
    };
    // 20:04 UTC is shown as 3:04 PM, five hours behind, in the time zone this run uses.
    EXPECT_EQ(cell(0, MasterLogTableModel::DateTime).toString(), "03/07/24, 3:04 PM");
    // An entry without a date shows a dash; the recipient "—" shows alone, without a place.
    EXPECT_EQ(cell(1, MasterLogTableModel::DateTime).toString(), "—");
    EXPECT_EQ(cell(0, MasterLogTableModel::Recipient).toString(), "ANN LEE, Reno NV");
    EXPECT_EQ(cell(1, MasterLogTableModel::Recipient).toString(), "—");
    EXPECT_EQ(cell(0, MasterLogTableModel::Postage).toString(), "$ 8.19");
    EXPECT_EQ(cell(0, MasterLogTableModel::Status).toString(), "Printed");
    EXPECT_EQ(cell(1, MasterLogTableModel::Status).toString(), "Refund Pending");
    // A success shows as "Printed" with no foreground role, so the view's default text colour
    // applies; REFUNDPENDING gets orange.
    EXPECT_FALSE(cell(0, MasterLogTableModel::Status, Qt::ForegroundRole).isValid()); // the text colour
    EXPECT_EQ(cell(1, MasterLogTableModel::Status, Qt::ForegroundRole).value<QColor>(), Theme::orange());
    // The test flag travels in the DateTime column's custom role, where the delegate reads it.
    EXPECT_TRUE(cell(0, MasterLogTableModel::DateTime, MasterLogTableModel::TestRole).toBool());
    EXPECT_FALSE(cell(1, MasterLogTableModel::DateTime, MasterLogTableModel::TestRole).toBool());

    // The badge is drawn in orange in the test row's date cell only.
    QTableView table;
    table.setModel(&rows);
    table.setItemDelegateForColumn(MasterLogTableModel::DateTime, new MasterLogDateDelegate(&table));
    table.resize(600, 200);
    table.show();
    // Grabs the rendered viewport once. Each date cell is then scanned for a pixel exactly equal
    // to Theme::orange, which only the test row's badge should produce.
    const QImage shot = table.viewport()->grab().toImage();
    const auto hasOrange = [&](int row) {
        const QRect cellRect = table.visualRect(rows.index(row, MasterLogTableModel::DateTime));
        for (int y = cellRect.top(); y <= cellRect.bottom(); ++y) {
            for (int x = cellRect.left(); x <= cellRect.right(); ++x) {
                if (shot.pixelColor(x, y) == Theme::orange()) {
                    return true;
                }
            }
        }
        return false;
    };
    EXPECT_TRUE(hasOrange(0));
    EXPECT_FALSE(hasOrange(1));
}

} // namespace
} // namespace postwick::gui::masterlog
