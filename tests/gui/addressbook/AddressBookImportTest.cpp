/*
 * Drives the address book pane's import actions through the GUI: a vCard file, a property-list
 * file and the Contacts source. An answer queued on the fake file dialogs is taken by the next
 * chooser. Imports then run in the background while the model reports importing and posts
 * statuses, which tests wait on or record in order. Timeouts come from advancing contactsTimer by
 * hand, and Hold objects keep fake reads pending until released. Failures are checked in the
 * status, the error log and the absence of alerts.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "PaneFixture.h"
#include "gui/addressbook/AddressBookPaneModel.h"
#include "gui/addressbook/AddressBookWindow.h"

namespace postwick::gui::addressbook::testing {
namespace {

using namespace std::chrono_literals;

// Two cards: one with two addresses, one without any.
const char* const TwoEntries = "BEGIN:VCARD\nVERSION:3.0\nN:Lee;Ann;;;\nADR;TYPE=HOME:;;1 Oak St;Town;NY;10001;US\n"
                               "ADR;TYPE=WORK:;;2 Elm St;Town;NY;10002;US\nEND:VCARD\n"
                               "BEGIN:VCARD\nVERSION:3.0\nN:Nobody;No;;;\nTEL:555\nEND:VCARD\n";

class AddressBookImportTest : public PaneFixture {
protected:
    // Writes into the fixture's dir in binary mode, so the text reaches the file byte for byte.
    std::string writeFile(const std::string& name, const std::string& text)
    {
        const auto path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // The answer must be queued before the trigger, because triggering the action is what opens
    // the chooser.
    void importVCard(const AddressBookPane& pane, const std::string& file)
    {
        desktop.fileDialogs.answer(QString::fromStdString(file));
        trigger(pane, "importVCardAction");
    }
    // Waits for the model to leave the importing state and passes on waitUntil's result, which the
    // tests assert.
    bool waitForImport(const AddressBookPane& pane)
    {
        return waitUntil([&] { return !pane.model().importing(); });
    }
    // Every status in the order it was set, including ones that a later status replaced before the
    // test could read them.
    QStringList recorded;
    void record(const AddressBookPane& pane)
    {
        // The model is the connection's context, so the slot goes away with the model.
        QObject::connect(&pane.model(), &AddressBookPaneModel::statusChanged, &pane.model(),
                         [this, model = &pane.model()] { recorded.append(model->status()); });
    }
};

TEST_F(AddressBookImportTest, VCardTwice_StatusesInOrder_SecondRunAllDuplicates)
{
    const auto pane = showPane();
    record(*pane);
    const std::string file = writeFile("book.vcf", TwoEntries);
    // The first card gives its two addresses. The second card has only a phone number, so it adds
    // nothing.
    importVCard(*pane, file);
    ASSERT_TRUE(waitForImport(*pane));
    // The same file again: both addresses match stored ones and count as duplicates, so the total
    // stays at 2.
    importVCard(*pane, file);
    ASSERT_TRUE(waitForImport(*pane));
    EXPECT_EQ(recorded, (QStringList{"Parsing vCard…", "Imported 2 addresses (0 duplicates skipped) — 2 total.",
                                     "Parsing vCard…", "Imported 0 addresses (2 duplicates skipped) — 2 total."}));
    EXPECT_EQ(addressBook.rows("").size(), 2U);
    ASSERT_EQ(desktop.fileDialogs.requests().size(), 2U);
    // Only the first chooser's title and filters are checked; both runs open it through the same
    // action.
    const auto& request = desktop.fileDialogs.requests()[0];
    EXPECT_EQ(request.title, "Pick a vCard export (.vcf)");
    EXPECT_EQ(request.filters, (QStringList{"vCard files (*.vcf *.vcard)", "All files (*)"}));
    EXPECT_TRUE(logEntries().empty());
}

TEST_F(AddressBookImportTest, CancelledChoosers_NothingChanges)
{
    // With this folder present, the property-list chooser opens there. As no file is inside, the
    // chooser is shown.
    std::filesystem::create_directories(dir / "data" / "Endicia");
    const auto pane = showPane();
    desktop.fileDialogs.answer(std::nullopt);
    trigger(*pane, "importEndiciaAction");
    desktop.fileDialogs.answer(std::nullopt);
    trigger(*pane, "importVCardAction");
    // Both choosers are answered with a cancel; the wait only confirms that each was asked.
    ASSERT_TRUE(waitUntil([&] { return desktop.fileDialogs.requests().size() == 2; }));
    // Lets any queued work run before the checks that nothing changed.
    QCoreApplication::processEvents();
    EXPECT_EQ(status(*pane), "");
    EXPECT_FALSE(pane->model().importing());
    EXPECT_TRUE(addressBook.rows("").empty());
    const auto& endicia = desktop.fileDialogs.requests()[0];
    EXPECT_EQ(endicia.title, "Pick Endicia's importedAddresses.plist");
    EXPECT_EQ(endicia.filters, (QStringList{"Property lists (*.plist *.xml)", "All files (*)"}));
    EXPECT_EQ(endicia.startFolder.toStdString(), (dir / "data" / "Endicia").string());
}

TEST_F(AddressBookImportTest, EndiciaFileInItsPlace_ImportedWithoutAChooser)
{
    std::filesystem::create_directories(dir / "data" / "Endicia");
    // A file at the expected place is imported with no chooser. The status is already final right
    // after the trigger, without a wait.
    std::ofstream(dir / "data" / "Endicia" / "importedAddresses.plist")
        << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><array><dict>)"
           R"(<key>SFAddressNameKey</key><string>Ann Lee</string><key>SFAddressSuiteAptKey</key>)"
           R"(<string>1 Oak St</string><key>SFAddressZIP5Key</key><string>10001</string></dict></array></plist>)";
    const auto pane = showPane();
    trigger(*pane, "importEndiciaAction");
    EXPECT_TRUE(desktop.fileDialogs.requests().empty());
    EXPECT_EQ(status(*pane), "Imported 1 addresses (0 duplicates skipped) — 1 total.");
    EXPECT_EQ(content(*pane), "addressesTableView");
}

TEST_F(AddressBookImportTest, VCardFailures_ReadErrorAndTimeOut_ReportedAndLogged)
{
    const auto pane = showPane();
    importVCard(*pane, writeFile("broken.vcf", "Name,Street\n"));
    ASSERT_TRUE(waitForImport(*pane));
    EXPECT_EQ(status(*pane), "broken.vcf, line 1: no BEGIN:VCARD, so this is not a vCard file.");

    // A file whose reading never ends: a pipe nobody writes to.
    const auto pipe = dir / "stuck.vcf";
    // Opening a fifo for reading blocks until a writer appears, so the import's read never
    // finishes.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    importVCard(*pane, pipe.string());
    // A pending timer shows the timeout is armed before time is advanced.
    ASSERT_TRUE(waitUntil([&] { return pane->model().importing() && contactsTimer.pending() > 0; }));
    // 119 seconds leave the import running. One more second, 120 in all, ends it with the timeout
    // status.
    contactsTimer.advance(119s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pane->model().importing());
    contactsTimer.advance(1s);
    ASSERT_TRUE(waitForImport(*pane));
    EXPECT_EQ(status(*pane), "The address book didn't respond.");
    // Opening and closing a writer releases the blocked open and gives end of file, so the
    // abandoned read can finish.
    const int writer = ::open(pipe.c_str(), O_WRONLY);
    ::close(writer);

    const auto entries = logEntries();
    // Entries come newest first: the timeout, then the parse failure from the first file.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].context, "Import vCard");
    EXPECT_EQ(entries[0].detail, "The address book didn't respond.");
    EXPECT_EQ(entries[1].context, "Import vCard");
    EXPECT_TRUE(prompter.alerts().empty());
}

TEST_F(AddressBookImportTest, MergeWithRefusedRows_CountedAndLoggedOnce)
{
    // Only the row with street 2 Elm St is refused; the fixture gives disk full as the reason.
    refuseInserts("NEW.street1 = '2 Elm St'");
    const auto pane = showPane();
    importVCard(*pane, writeFile("book.vcf", TwoEntries));
    ASSERT_TRUE(waitForImport(*pane));
    // Two addresses were read, one saved and one refused, so the total is 1.
    EXPECT_EQ(status(*pane), "Imported 1 addresses (0 duplicates skipped, 1 not saved) — 1 total.");
    const auto entries = logEntries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].context, "Import vCard");
    // The whole import makes one log entry, carrying the database's reason.
    EXPECT_NE(entries[0].detail.find("disk full"), std::string::npos);
}

TEST_F(AddressBookImportTest, Contacts_Refused_NothingLogged)
{
    // A denied source is an answer rather than a failure: it gives two statuses and no log entry.
    source->status = contacts::ContactSource::Denied;
    const auto pane = showPane();
    record(*pane);
    trigger(*pane, "importContactsAction");
    ASSERT_TRUE(waitForImport(*pane));
    EXPECT_EQ(recorded, (QStringList{"Asking macOS for Contacts access…",
                                     "Contacts access denied — grant it in System Settings → Privacy → Contacts."}));
    EXPECT_TRUE(logEntries().empty());
}

TEST_F(AddressBookImportTest, Contacts_ProgressWhileReading_ImportDisabled_ThenTheSummary)
{
    // The hold keeps the read pending, so the state during the import can be checked.
    source->holdReads = std::make_shared<test::Hold>();
    contacts::SourceContact card;
    card.givenName = "Card";
    // 1200 cards with distinct streets, so none are duplicates.
    for (int i = 0; i < 1200; ++i) {
        card.postalAddresses = {{std::to_string(i) + " Main St", "Town", "NY", "10001", "us", "home"}};
        source->cards.push_back(card);
    }
    const auto pane = showPane();
    record(*pane);
    trigger(*pane, "importContactsAction");
    ASSERT_TRUE(waitUntil([&] { return pane->model().status() == "Reading Apple Contacts…"; }));
    // While an import runs, the import button is disabled and the progress widget replaces the
    // table.
    EXPECT_FALSE(pane->findChild<QToolButton*>(QStringLiteral("importButton"))->isEnabled());
    EXPECT_EQ(content(*pane), "importProgressWidget");

    source->holdReads->release();
    ASSERT_TRUE(waitForImport(*pane));
    // The last progress line is at 1000 scanned, then comes the summary for all 1200.
    EXPECT_EQ(recorded, (QStringList{"Asking macOS for Contacts access…", "Reading Apple Contacts…",
                                     "Reading Apple Contacts… 500 scanned", "Reading Apple Contacts… 1000 scanned",
                                     "Imported 1200 addresses (0 duplicates skipped) — 1200 total."}));
    EXPECT_TRUE(pane->findChild<QToolButton*>(QStringLiteral("importButton"))->isEnabled());
}

// A read that hangs, or a status read that hangs (a contacts folder on a hung mount), ends after
// the read's limit with the import's own text; the window stays free meanwhile.
TEST_F(AddressBookImportTest, Contacts_TimedOut_OwnTextAndLogged)
{
    // The read's hold stays set for the second row, whose status never comes back.
    const struct {
        // The label shown by SCOPED_TRACE.
        const char* what;
        // The Hold field of the fake source that this row blocks, set through the member pointer.
        std::shared_ptr<test::Hold> test::FakeContactSource::*hold;
        // The status showing that the import is stuck at that step.
        const char* waiting;
    } rows[] = {
        {"read hangs", &test::FakeContactSource::holdReads, "Reading Apple Contacts…"},
        {"status hangs", &test::FakeContactSource::holdStatus, "Asking macOS for Contacts access…"},
    };
    // Kept so every hold can be released at the end, freeing the blocked fake calls.
    std::vector<std::shared_ptr<test::Hold>> holds;
    const auto pane = showPane();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        holds.push_back(std::make_shared<test::Hold>());
        (*source).*row.hold = holds.back();
        trigger(*pane, "importContactsAction");
        ASSERT_TRUE(waitUntil([&] { return pane->model().status() == row.waiting; }));
        // The same 170 seconds ends the import at either step, with the same text.
        contactsTimer.advance(170s);
        ASSERT_TRUE(waitForImport(*pane));
        EXPECT_EQ(status(*pane),
                  "Apple Contacts didn't respond on this Mac — use the Endicia or vCard import instead.");
    }
    const auto entries = logEntries();
    // One log entry per timed-out import.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].context, "Import Apple Contacts");
    EXPECT_EQ(entries[1].context, "Import Apple Contacts");
    // Released only after the checks, so the timeouts end the imports, not the holds.
    for (const auto& hold : holds) {
        hold->release();
    }
}

// Writes to a book that can no longer be read: each ends, says why and leaves the empty state.
TEST_F(AddressBookImportTest, DamagedBook_ImportAndSave_EndWithTheReasonShownAndLogged)
{
    const auto pane = showPane();
    // The book is damaged after the pane has shown, so the first load succeeded and each later
    // step meets the damage.
    damageBook();

    importVCard(*pane, writeFile("book.vcf", TwoEntries));
    ASSERT_TRUE(waitForImport(*pane));
    // The import's status is the database's own message, with no prefix.
    EXPECT_EQ(status(*pane), "database disk image is malformed");

    stores::PostalContact contact;
    contact.name = "Cy Young";
    contact.street1 = "3 Ash St";
    // The failed save returns nothing and sends the pane to the empty state, with the read failure
    // as its status.
    EXPECT_EQ(pane->model().save(contact), std::nullopt);
    EXPECT_EQ(status(*pane), "Couldn't read the address book: database disk image is malformed");
    EXPECT_EQ(content(*pane), "emptyStateWidget");
    EXPECT_FALSE(pane->model().importing());

    const auto entries = logEntries();
    // Newest first: the failed read behind the save, then the import.
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].context, "Address Book");
    EXPECT_EQ(entries[1].context, "Import vCard");
}

TEST_F(AddressBookImportTest, WindowClosedMidImport_TheStoreStillGainsTheRows)
{
    // The read is held so the window can be destroyed mid-import.
    source->holdReads = std::make_shared<test::Hold>();
    contacts::SourceContact card;
    card.givenName = "Late";
    card.postalAddresses = {{"1 Main St", "Town", "NY", "10001", "US", "home"}};
    source->cards = {card};
    // Created with new so it can be deleted while the import is still running.
    auto* window = new AddressBookWindow(*state);
    window->show();
    trigger(window->pane(), "importContactsAction");
    ASSERT_TRUE(waitUntil([&] { return window->pane().model().status() == "Reading Apple Contacts…"; }));
    delete window;

    source->holdReads->release();
    // Checked in the store, since the window and its pane are gone.
    ASSERT_TRUE(waitUntil([&] { return addressBook.rows("").size() == 1; }));
    EXPECT_EQ(addressBook.rows("")[0].name, "Late");
}

} // namespace
} // namespace postwick::gui::addressbook::testing
