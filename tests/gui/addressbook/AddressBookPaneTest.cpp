/*
 * Tests the address book pane's browsing, selection, editing and mode setting through its widgets,
 * against a store filled by the fixture's add. Helpers find widgets by object name, click rows and
 * type searches as a user would. So filtering, selection and the recipient fill run through the
 * same signals as in real use. Damaged and unreadable books are checked on both the sidebar pane
 * and the window, including that repeated showings log the reason once. RandomBytesBookTest reuses
 * the whole fixture with a book file of fixed pseudo-random bytes.
 */
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include "PaneFixture.h"
#include "gui/addressbook/AddressBookPaneModel.h"
#include "gui/addressbook/AddressBookWindow.h"
#include "gui/addressbook/AddressEditSheet.h"
#include "gui/addressbook/AddressTableModel.h"
#include "gui/invoice/QuillonInvoicePane.h"
#include "support/gui/ShownToolTip.h"

namespace postwick::gui::addressbook::testing {
namespace {

// Inherits the fixture's constructors, which lets RandomBytesBookTest hand the base its own book
// bytes.
class AddressBookPaneTest : public PaneFixture {
protected:
    using PaneFixture::PaneFixture;

    // The sidebar and the window over a damaged book: each showing reads the book again (a tab
    // change shows the sidebar anew); the error log has the reason once.
    void showDamagedBook(const std::string& shownStatus)
    {
        // The sidebar pane is shown first, then a window over the same state.
        const auto sidebar = showPane();
        AddressBookWindow window(*state);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Each of the three hide and show rounds reads the book again, yet the log must still hold
        // a single entry.
        for (int i = 0; i < 3; ++i) {
            sidebar->hide();
            sidebar->show();
        }
        // Both panes end in the empty state, with no rows and the same status.
        for (const AddressBookPane* pane : {sidebar.get(), &window.pane()}) {
            EXPECT_EQ(content(*pane), "emptyStateWidget");
            EXPECT_EQ(table(*pane)->model()->rowCount(), 0);
            EXPECT_EQ(status(*pane).toStdString(), shownStatus);
        }
        const auto entries = logEntries();
        ASSERT_EQ(entries.size(), 1U);
        EXPECT_EQ(entries[0].context, "Address Book");
        // The shown status is the fixed prefix followed by the logged detail.
        EXPECT_EQ("Couldn't read the address book: " + entries[0].detail, shownStatus);
    }
    // Clicks the centre of the row's first cell in the viewport, so the click goes through the
    // view's own selection handling.
    void clickRow(const AddressBookPane& pane, int row)
    {
        QTableView* view = table(pane);
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Returns the display text of one cell, read through the view's model.
    static QString cell(const AddressBookPane& pane, int row, int column)
    {
        return table(pane)->model()->index(row, column).data().toString();
    }
    // Clears first, then types one key at a time, so the filter sees each partial text.
    static void search(const AddressBookPane& pane, const QString& text)
    {
        auto* field = pane.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));
        field->clear();
        QTest::keyClicks(field, text);
    }
};

TEST_F(AddressBookPaneTest, EmptyBook_EmptyState_SearchWithoutMatchesAnEmptyTable)
{
    const auto pane = showPane();
    // An empty book shows the empty state with no status.
    EXPECT_EQ(content(*pane), "emptyStateWidget");
    EXPECT_EQ(status(*pane), "");

    add("Ann Lee", "1 Oak St");
    // The row was added behind the pane's back, so a reload is needed to see it.
    pane->model().reload();
    EXPECT_EQ(content(*pane), "addressesTableView");
    search(*pane, QStringLiteral("zebra"));
    // A search that matches nothing keeps the table, now empty, instead of showing the empty
    // state.
    EXPECT_EQ(content(*pane), "addressesTableView");
    EXPECT_EQ(table(*pane)->model()->rowCount(), 0);
    // Spaces alone count as no search, so the one row is back.
    search(*pane, QStringLiteral("   "));
    EXPECT_EQ(table(*pane)->model()->rowCount(), 1);
}

TEST_F(AddressBookPaneTest, Shown_RowsInNameOrderWithTheCountOnce)
{
    // Added out of name order; the table still lists Ann first.
    add("bob Stone", "2 Elm St");
    add("Ann Lee", "1 Oak St", "Boston", "02109");
    const auto pane = showPane();
    ASSERT_EQ(table(*pane)->model()->rowCount(), 2);
    EXPECT_EQ(cell(*pane, 0, 0), "Ann Lee");
    // The address column joins street, city, state and ZIP; NY is add's default state.
    EXPECT_EQ(cell(*pane, 0, 1), "1 Oak St, Boston NY 02109");
    EXPECT_EQ(status(*pane), "2 addresses");

    // A status already set stays when the pane reloads.
    add("Cy Young", "3 Ash St");
    // Hiding and showing reloads the rows: three are listed while the status still counts two.
    pane->hide();
    pane->show();
    EXPECT_EQ(table(*pane)->model()->rowCount(), 3);
    EXPECT_EQ(status(*pane), "2 addresses");
}

TEST_F(AddressBookPaneTest, OneAddress_CountIsOneAddresses)
{
    add("Ann Lee", "1 Oak St");
    const auto pane = showPane(true);
    // The count has no singular form.
    EXPECT_EQ(status(*pane), "1 addresses");
}

TEST_F(AddressBookPaneTest, ClickAndArrowKey_EachFillsTheRecipientOnce_ReselectReloadAndSearchDoNot)
{
    add("Ann Lee", "1 Oak St");
    add("Bo Chan", "2 Elm St");
    // Starts on another tab, so the switch to the label tab on a fill can be seen.
    state->setTab(state::MainTab::Settings);
    const auto pane = showPane();
    // Fills are counted from here, since the counter need not start at zero.
    const qint64 before = state->draftFillCount();

    clickRow(*pane, 0);
    EXPECT_EQ(state->draftFillCount(), before + 1);
    EXPECT_EQ(state->draftTo().name, "Ann Lee");
    EXPECT_EQ(state->draftTo().country, "US");
    EXPECT_EQ(state->tab(), state::MainTab::NewLabel);
    EXPECT_EQ(status(*pane), "Filled label for Ann Lee.");

    // Clicking the row already selected fills nothing.
    clickRow(*pane, 0);
    EXPECT_EQ(state->draftFillCount(), before + 1);

    // Moving to the next row by key fills once more, with that row.
    QTest::keyClick(table(*pane), Qt::Key_Down);
    EXPECT_EQ(state->draftFillCount(), before + 2);
    EXPECT_EQ(state->draftTo().name, "Bo Chan");

    // A reload, and a search that is then cleared, keep the selection without filling again. The
    // model's selection stays the id of the view's current row.
    pane->model().reload();
    search(*pane, QStringLiteral("bo"));
    search(*pane, QString());
    EXPECT_EQ(state->draftFillCount(), before + 2);
    EXPECT_EQ(pane->model().selection(),
              table(*pane)->currentIndex().data(AddressTableModel::IdRole).toString().toStdString());
}

TEST_F(AddressBookPaneTest, Delete_NoConfirmationNoFill_HiddenSelectionStillDeletedButNotEdited)
{
    add("Ann Lee", "1 Oak St");
    add("Bo Chan", "2 Elm St");
    const auto pane = showPane(true);
    // Selects the second row in name order, which stays selected after the search hides it.
    clickRow(*pane, 1);
    // Deleting must not fill the recipient, so the counter is read after the selecting click.
    const qint64 filled = state->draftFillCount();

    search(*pane, QStringLiteral("ann"));
    // Edit opens no sheet for a row that the search hides.
    click(*pane, "editAddressButton");
    EXPECT_FALSE(pane->model().editSheet().has_value());
    // Delete still removes the hidden selected row, with no confirmation.
    click(*pane, "deleteAddressButton");
    EXPECT_EQ(status(*pane), "Address deleted.");
    EXPECT_FALSE(pane->model().selection().has_value());
    EXPECT_EQ(state->draftFillCount(), filled);
    const auto rows = addressBook.rows("");
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].name, "Ann Lee");
    // Delete is disabled afterwards, as nothing is selected.
    EXPECT_FALSE(pane->findChild<QToolButton*>(QStringLiteral("deleteAddressButton"))->isEnabled());
}

TEST_F(AddressBookPaneTest, CtrlClickOrCtrlSpaceDeselects_EditAndDeleteActOnNothing)
{
    add("Ann Lee", "1 Oak St");
    add("Bo Chan", "2 Elm St");
    const auto pane = showPane(true);
    auto* edit = pane->findChild<QWidget*>(QStringLiteral("editAddressButton"));
    auto* remove = pane->findChild<QWidget*>(QStringLiteral("deleteAddressButton"));
    // Two ways to clear the selection, one by mouse and one by keyboard; each runs as a round of
    // the loop below.
    const std::vector<std::pair<const char*, std::function<void()>>> deselections{
        {"ctrl+click",
         [&] {
             QTableView* view = table(*pane);
             // A control-click on the selected row 1 toggles it off.
             QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier,
                               view->visualRect(view->model()->index(1, 0)).center());
         }},
        {"ctrl+space", [&] { QTest::keyClick(table(*pane), Qt::Key_Space, Qt::ControlModifier); }},
    };
    for (const auto& [name, deselect] : deselections) {
        SCOPED_TRACE(name);
        // Reselects at the start of each round, since the previous round cleared the selection.
        clickRow(*pane, 1);
        ASSERT_TRUE(pane->model().selection().has_value());
        ASSERT_TRUE(remove->isEnabled());

        deselect();
        EXPECT_TRUE(table(*pane)->selectionModel()->selectedRows().isEmpty());
        EXPECT_FALSE(pane->model().selection().has_value());
        EXPECT_FALSE(edit->isEnabled());
        EXPECT_FALSE(remove->isEnabled());
        // The click on the disabled button must not delete either address.
        click(*pane, "deleteAddressButton");
        EXPECT_EQ(addressBook.rows("").size(), 2U);
    }
}

TEST_F(AddressBookPaneTest, ToolTips_ShowNamesAndAddressesLiterally)
{
    // A rich-text tool tip would render this markup, but these tool tips must show it as plain
    // characters.
    const std::string markup = R"(<b>x</b><img src="file:///tmp/x.png">)";
    // Name, street and city all carry the markup.
    add(markup, markup + " St", markup);
    const auto pane = showPane(true);
    QTableView* view = table(*pane);
    for (const auto& [column, expected] : std::vector<std::pair<int, QString>>{
             {0, QString::fromStdString(markup)},
             {1, QString::fromStdString(markup + " St, " + markup + " NY 10001")},
         }) {
        // shownToolTip gives the text as displayed for that cell.
        EXPECT_EQ(test::shownToolTip(*view, view->model()->index(0, column)), expected) << column;
    }
}

TEST_F(AddressBookPaneTest, NewAddress_SavedWithItsStatus_EvenWithoutAName)
{
    const auto pane = showPane();
    click(*pane, "newAddressButton");
    auto* sheet = pane->findChild<AddressEditSheet*>();
    ASSERT_NE(sheet, nullptr);
    // A new address starts with country US.
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("countryLineEdit"))->text(), "US");
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("streetLineEdit")), QStringLiteral("9 Pine Rd"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    // Saving without a name is allowed, and the status then reads with an empty name.
    EXPECT_EQ(status(*pane), "Saved .");
    // The sheet goes away only after the click returns, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return pane->findChild<AddressEditSheet*>() == nullptr; }));
    EXPECT_FALSE(pane->model().editSheet().has_value());
    ASSERT_EQ(addressBook.rows("").size(), 1U);
    EXPECT_EQ(addressBook.rows("")[0].country, "US");
    EXPECT_EQ(content(*pane), "addressesTableView");
}

TEST_F(AddressBookPaneTest, EditAndCancel_StoreUnchanged_EditAndSave_SameRowUpdated)
{
    const auto stored = add("Ann Lee", "1 Oak St");
    const auto pane = showPane(true);
    clickRow(*pane, 0);

    click(*pane, "editAddressButton");
    auto* sheet = pane->findChild<AddressEditSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QLineEdit*>(QStringLiteral("cityLineEdit"))->setText(QStringLiteral("Elsewhere"));
    // Escape cancels the sheet: the city typed in is dropped and the store keeps add's city.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return pane->findChild<AddressEditSheet*>() == nullptr; }));
    EXPECT_EQ(addressBook.rows("")[0].city, "Town");

    click(*pane, "editAddressButton");
    sheet = pane->findChild<AddressEditSheet*>();
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->setText(QStringLiteral("Ann Lee-Park"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
    const auto rows = addressBook.rows("");
    ASSERT_EQ(rows.size(), 1U);
    // Saving an edit updates the row with the same id instead of adding a new one.
    EXPECT_EQ(rows[0].id, stored.id);
    EXPECT_EQ(rows[0].name, "Ann Lee-Park");
    EXPECT_EQ(status(*pane), "Saved Ann Lee-Park.");
}

TEST_F(AddressBookPaneTest, SaveRefusedByTheDatabase_SheetStaysOpenWithTheReason)
{
    // Every insert is refused, with the fixture's reason.
    refuseInserts();
    const auto pane = showPane();
    click(*pane, "newAddressButton");
    auto* sheet = pane->findChild<AddressEditSheet*>();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("nameLineEdit")), QStringLiteral("Ann"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);

    // A refused save keeps the sheet open, with the typed name and the reason beside it.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("errorLabel"))->text(), "disk full");
    EXPECT_EQ(sheet->findChild<QLineEdit*>(QStringLiteral("nameLineEdit"))->text(), "Ann");
    EXPECT_EQ(status(*pane), "Couldn't save Ann: disk full");
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].context, "Address Book");
    // The failure is logged once and shown in the pane, with no alert.
    EXPECT_TRUE(prompter.alerts().empty());
    EXPECT_TRUE(addressBook.rows("").empty());
}

TEST_F(AddressBookPaneTest, Mode_QuillonShowsTheInvoicePaneInTheSidebarOnly_PickerWritesTheSetting)
{
    // The invoice mode is set before showing, so the sidebar opens on the invoice pane.
    settings.setValue(AddressBookPaneModel::modeKey, std::string("quillon"));
    const auto sidebar = showPane();
    auto* invoicePane = sidebar->findChild<invoice::QuillonInvoicePane*>();
    ASSERT_NE(invoicePane, nullptr);
    AddressBookWindow window(*state);
    window.show();
    auto* sidebarStack = sidebar->findChild<QStackedWidget*>(QStringLiteral("sidebarStack"));
    auto* windowStack = window.findChild<QStackedWidget*>(QStringLiteral("sidebarStack"));
    EXPECT_TRUE(invoicePane->isVisible());
    // The window shows the book and has neither the mode picker nor the invoice pane.
    EXPECT_EQ(windowStack->currentWidget()->objectName(), "bookWidget");
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("modePicker")), nullptr);
    EXPECT_EQ(window.findChild<invoice::QuillonInvoicePane*>(), nullptr);

    // Picking the other mode writes it to the settings and brings the book back in the sidebar.
    QTest::mouseClick(sidebar->findChild<QPushButton*>(QStringLiteral("endiciaModeButton")), Qt::LeftButton);
    EXPECT_EQ(settings.stringValue(AddressBookPaneModel::modeKey), "endicia");
    EXPECT_EQ(sidebarStack->currentWidget()->objectName(), "bookWidget");

    // Clicking the chosen segment again leaves it chosen; the two are exclusive.
    for (const char* segment : {"endiciaModeButton", "quillonModeButton", "quillonModeButton"}) {
        QTest::mouseClick(sidebar->findChild<QPushButton*>(QString::fromLatin1(segment)), Qt::LeftButton);
        EXPECT_TRUE(sidebar->findChild<QPushButton*>(QString::fromLatin1(segment))->isChecked()) << segment;
        EXPECT_EQ(sidebar->findChild<QPushButton*>(QStringLiteral("endiciaModeButton"))->isChecked(),
                  segment == std::string_view("endiciaModeButton"));
    }

    // An unknown mode value, set while the pane is shown, gives the book with neither button
    // checked.
    settings.setValue(AddressBookPaneModel::modeKey, std::string("other"));
    EXPECT_EQ(sidebarStack->currentWidget()->objectName(), "bookWidget");
    EXPECT_FALSE(sidebar->findChild<QPushButton*>(QStringLiteral("endiciaModeButton"))->isChecked());
    EXPECT_FALSE(sidebar->findChild<QPushButton*>(QStringLiteral("quillonModeButton"))->isChecked());
}

TEST_F(AddressBookPaneTest, DamagedBook_SidebarAndWindow_EmptyStateWithTheReasonLoggedOnce)
{
    damageBook();
    // Damages the book before any pane reads it, so the very first load fails.
    showDamagedBook("Couldn't read the address book: database disk image is malformed");
}

// A file of random bytes where the book belongs: the book cannot even be opened.
class RandomBytesBookTest : public AddressBookPaneTest {
protected:
    // Passes the bytes to the base fixture, which puts them where the book belongs.
    RandomBytesBookTest()
        : AddressBookPaneTest(randomBytes())
    {
    }
    static std::string randomBytes()
    {
        // A fixed seed gives the same bytes on every run, so a failure can be repeated.
        std::mt19937 generator(20261215);
        std::string bytes(16'384, '\0');
        for (char& byte : bytes) {
            // Keeps the low 8 bits of each 32-bit draw.
            byte = static_cast<char>(generator() & 0xFFU);
        }
        return bytes;
    }
};

TEST_F(RandomBytesBookTest, Shown_EmptyStateWithTheReasonLoggedOnce)
{
    // The store already reports the book unusable before any pane reads it, and its reason differs
    // from the damaged-book case.
    ASSERT_FALSE(addressBook.isUsable());
    showDamagedBook("Couldn't read the address book: file is not a database");
}

} // namespace
} // namespace postwick::gui::addressbook::testing
