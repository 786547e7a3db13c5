#include "gui/mailinglog/MailingLogView.h"

#include <functional>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "gui/common/ElidedLabel.h"
#include "gui/mailinglog/MailingLogModel.h"
#include "support/gui/AppStateFixture.h"
#include "support/gui/ShownToolTip.h"

namespace postwick::gui::mailinglog {
namespace {

using state::testing::AppStateFixture;
using stores::ShipmentRecord;

class MailingLogViewTest : public AppStateFixture {
protected:
    MailingLogViewTest()
    {
        view = std::make_unique<MailingLogView>(*state);
        view->resize(1200, 600);
        view->show();
    }
    ~MailingLogViewTest() override { view.reset(); }

    template <typename T>
    T* find(const char* name) const
    {
        return view->findChild<T*>(QString::fromLatin1(name));
    }

    QStringList detailTexts(const char* name) const
    {
        QStringList texts;
        for (const auto* label : view->findChildren<QLabel*>(QString::fromLatin1(name))) {
            texts.append(label->text());
        }
        return texts;
    }

    std::unique_ptr<MailingLogView> view;
};

TEST_F(MailingLogViewTest, Layout_ColumnsCountAndStatus)
{
    auto* table = find<QTableView>("recordsTableView");
    ASSERT_NE(table, nullptr);
    const std::vector<std::pair<QString, int>> columns{
        {"Date/Time", 150},   {"Type", 170},  {"Postage", 70}, {"Recipient", -1},    {"Services", 160},
        {"Tracking ID", 200}, {"Weight", 70}, {"Balance", 80}, {"Description", 140}, {"Ref #", 80},
    };
    ASSERT_EQ(table->model()->columnCount(), static_cast<int>(columns.size()));
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        EXPECT_EQ(table->model()->headerData(i, Qt::Horizontal).toString(), columns[i].first);
        if (columns[i].second > 0) {
            EXPECT_EQ(table->columnWidth(i), columns[i].second) << i;
        }
    }
    EXPECT_EQ(find<QLabel>("countLabel")->text(), "0 items");
    EXPECT_FALSE(find<QPushButton>("exportPushButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("importPushButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("refundPushButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("reprintPushButton")->isEnabled());
    EXPECT_FALSE(find<ElidedLabel>("actionStatusLabel")->isVisible());
    EXPECT_EQ(find<QLineEdit>("searchLineEdit")->width(), 220);
    EXPECT_EQ(detailTexts("detailPlaceholderLabel"), QStringList{"Select a shipment to see its record."});

    ShipmentRecord record = label(clock.now(), true, "tx1");
    record.recipient = "<b>x</b>";
    record.tracking = "9400111";
    record.postage = 12.5;
    record.status = "REFUND_PENDING";
    addRecords({record});
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
    EXPECT_EQ(find<QLabel>("countLabel")->text(), "1 items");
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), "$ 12.50");
    EXPECT_EQ(table->model()->index(0, 3).data().toString(), "<b>x</b>");

    table->selectRow(0);
    EXPECT_EQ(view->model().selection(), log->records()[0].id);
    EXPECT_FALSE(find<QPushButton>("refundPushButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("copyTrackingPushButton")->isEnabled());
    const QStringList values = detailTexts("detailValueLabel");
    EXPECT_TRUE(values.contains("<b>x</b>"));
    EXPECT_TRUE(values.contains("$12.50"));
    EXPECT_TRUE(values.contains("Refund pending (USPS: up to 14 days) (TEST)"));
    for (const auto* value : view->findChildren<QLabel*>(QStringLiteral("detailValueLabel"))) {
        EXPECT_EQ(value->textFormat(), Qt::PlainText);
    }
    EXPECT_FALSE(detailTexts("detailNameLabel").contains("Description:"));

    find<QPushButton>("copyTrackingPushButton")->click();
    EXPECT_TRUE(find<ElidedLabel>("actionStatusLabel")->isVisible());
    EXPECT_EQ(find<ElidedLabel>("actionStatusLabel")->fullText(), "Copied tracking 9400111");
}

TEST_F(MailingLogViewTest, ToolTips_ShowOutsideTextLiterally)
{
    const std::string markup = R"(<b>x</b><img src="file:///tmp/x.png">)";
    ShipmentRecord record = label(clock.now(), true, "tx1");
    record.recipient = markup;
    record.services = markup;
    record.tracking = markup;
    record.descriptionText = markup;
    record.reference = markup;
    addRecords({record});
    auto* table = find<QTableView>("recordsTableView");
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
    for (const int column : {3, 4, 5, 8, 9}) {
        table->scrollTo(table->model()->index(0, column));
        EXPECT_EQ(test::shownToolTip(*table, table->model()->index(0, column)), QString::fromStdString(markup))
            << column;
    }
}

TEST_F(MailingLogViewTest, DateCell_TheGlobeExplainsItselfTheRestShowsTheDate)
{
    ShipmentRecord abroad = label(clock.now(), false, "tx1");
    abroad.isIntl = true;
    addRecords({abroad});
    auto* table = find<QTableView>("recordsTableView");
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
    const QModelIndex cell = table->model()->index(0, 0);
    const QRect rect = table->visualRect(cell);
    // The globe leads the line of the date, centred in the cell.
    EXPECT_EQ(test::shownToolTip(*table, QPoint(rect.left() + 9, rect.center().y())), "International shipment");
    EXPECT_EQ(test::shownToolTip(*table, QPoint(rect.right() - 5, rect.center().y())), cell.data().toString());
}

TEST_F(MailingLogViewTest, CtrlClickOrCtrlSpaceDeselects_DetailAndButtonsActOnNothing)
{
    ShipmentRecord record = label(clock.now(), true, "tx1");
    record.tracking = "9400111";
    addRecords({record});
    auto* table = find<QTableView>("recordsTableView");
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
    const QPoint row = table->visualRect(table->model()->index(0, 0)).center();
    const std::vector<std::pair<const char*, std::function<void()>>> deselections{
        {"ctrl+click", [&] { QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, row); }},
        {"ctrl+space", [&] { QTest::keyClick(table, Qt::Key_Space, Qt::ControlModifier); }},
    };
    for (const auto& [name, deselect] : deselections) {
        SCOPED_TRACE(name);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row);
        ASSERT_TRUE(view->model().selection().has_value());
        ASSERT_TRUE(find<QPushButton>("copyTrackingPushButton")->isEnabled());

        deselect();
        EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
        EXPECT_FALSE(view->model().selection().has_value());
        EXPECT_EQ(detailTexts("detailPlaceholderLabel"), QStringList{"Select a shipment to see its record."});
        for (const char* button :
             {"reprintPushButton", "copyTrackingPushButton", "trackOnlinePushButton", "checkStatusPushButton"}) {
            EXPECT_FALSE(find<QPushButton>(button)->isEnabled()) << button;
        }
    }
}

} // namespace
} // namespace postwick::gui::mailinglog
