/*
 * Gives address-book pane tests the application's real services over test doubles, with the
 * address book kept in the test's own data folder. The constructor can write a given book file
 * before the services open it; helpers then add rows, corrupt the file's overflow pages, or add a
 * trigger that fails inserts, all beneath the running store. Static helpers find the pane's
 * widgets by object name and press its buttons and actions, and waits and error-log reads run the
 * Qt event loop so queued work reaches the checks.
 */
#include "PaneFixture.h"

#include <fstream>
#include <iterator>

#include <sqlite3.h>

#include <QAction>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include "gui/common/ElidedLabel.h"

namespace postwick::gui::addressbook::testing {

namespace {

// Writes `bytes` as addresses.sqlite in the data folder and reports whether it did; without bytes
// nothing is written.
bool placeBook(const platform::AppPaths& paths, const std::optional<std::string>& bytes)
{
    if (!bytes) {
        return false;
    }
    std::ofstream(paths.dataFile("addresses.sqlite"), std::ios::binary) << *bytes;
    return true;
}

} // namespace

// Members start in declaration order, so XDG_DATA_HOME and `paths` are ready before `bookPlaced`
// writes the file, and every double exists before `services` is built; the references after it are
// bound only once `services` holds the set. One double can fill several seams, as `transport`,
// `clock` and `contactsTimer` do.
PaneFixture::PaneFixture(const std::optional<std::string>& bookBytes)
    : bookPlaced(placeBook(paths, bookBytes))
    , services(std::make_unique<state::AppServiceSet>(state::AppSeams{config,
                                                                      paths,
                                                                      settings,
                                                                      secrets,
                                                                      prompter,
                                                                      clock,
                                                                      sleeper,
                                                                      systemLog,
                                                                      executor,
                                                                      runner,
                                                                      hidSource,
                                                                      desktop.services(),
                                                                      transport,
                                                                      transport,
                                                                      clock,
                                                                      dir / "web",
                                                                      source,
                                                                      contactsTimer,
                                                                      paths.dataFolder() / "contacts_cache.json",
                                                                      contactsTimer}))
    , errorLog(services->errorLog())
    , keychain(services->keychain())
    , keys(services->keys())
    , log(services->log())
    , addressBook(services->addressBook())
    , appleContacts(services->appleContacts())
    , state(&services->state())
{
}

PaneFixture::~PaneFixture()
{
    // Lets go any reads the contact source holds back before the services end their state.
    if (source->holdReads) {
        source->holdReads->release();
    }
    services->endState();
}

stores::PostalContact PaneFixture::add(const std::string& name, const std::string& street1, const std::string& city,
                                       const std::string& zip)
{
    // Only name, street, city and zip vary; every added contact gets the same state and phone.
    stores::PostalContact contact;
    contact.name = name;
    contact.street1 = street1;
    contact.city = city;
    contact.state = "NY";
    contact.zip = zip;
    contact.phone = "555-0100";
    addressBook.upsert(contact);
    return contact;
}

void PaneFixture::damageBook()
{
    const std::string filler(64, 'Q');
    stores::PostalContact contact;
    contact.name = "Long Row";
    contact.email = std::string(20'000, 'Q');
    addressBook.upsert(contact);

    const auto file = paths.dataFile("addresses.sqlite");
    std::string bytes;
    {
        std::ifstream in(file, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // SQLite keeps the page size as a big-endian 16-bit value at offset 16, where 1 stands for
    // 65536; bytes 0x10 and 0x00 give 4096.
    std::size_t pageSize = (byteAt(16) << 8U) | byteAt(17);
    pageSize = pageSize == 1 ? 65'536 : pageSize;
    int broken = 0;
    // Starts at the second page, since the first holds the file header, and stops before any
    // partial page at the end.
    for (std::size_t page = pageSize; page + pageSize <= bytes.size(); page += pageSize) {
        // An overflow page: the next page's number, then the value's bytes.
        if (bytes.compare(page + 4, filler.size(), filler) == 0) {
            // Overwrites the page's 4-byte next-page number with the same fixed bytes on every
            // matching page.
            bytes.replace(page, 4, "\x7f\xff\xff\xff");
            ++broken;
        }
    }
    // A 20,000-byte value spans several overflow pages, so fewer than two matches fails here and
    // returns before the file is rewritten.
    ASSERT_GT(broken, 1);
    // A new file change counter, so the store's own connection drops the pages it holds.
    bytes[27] = static_cast<char>(byteAt(27) + 1);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void PaneFixture::refuseInserts(const std::string& when)
{
    // Through a connection of its own, as another process would.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(paths.dataFile("addresses.sqlite").c_str(), &db), SQLITE_OK);
    // With the default `when` of 1 every insert is refused. A second call in one test fails its
    // check, as a trigger named refuse already exists.
    const std::string trigger = "CREATE TRIGGER refuse BEFORE INSERT ON addresses WHEN " + when +
                                " BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
    EXPECT_EQ(sqlite3_exec(db, trigger.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

std::unique_ptr<AddressBookPane> PaneFixture::showPane(bool bookOnly)
{
    auto pane = std::make_unique<AddressBookPane>(*state, bookOnly);
    // Sized, shown and waited on until exposed, so layout and painting have happened before a test
    // checks them.
    pane->resize(520, 600);
    pane->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
    return pane;
}

QTableView* PaneFixture::table(const AddressBookPane& pane)
{
    return pane.findChild<QTableView*>(QStringLiteral("addressesTableView"));
}

QString PaneFixture::status(const AddressBookPane& pane)
{
    // The full text rather than the elided one shown, so checks do not depend on the label's
    // width.
    return pane.findChild<ElidedLabel*>(QStringLiteral("statusLabel"))->fullText();
}

QString PaneFixture::content(const AddressBookPane& pane)
{
    return pane.findChild<QStackedWidget*>(QStringLiteral("contentStack"))->currentWidget()->objectName();
}

void PaneFixture::click(const AddressBookPane& pane, const char* objectName)
{
    auto* button = pane.findChild<QToolButton*>(QString::fromLatin1(objectName));
    // A missing name fails the test and returns before the click.
    ASSERT_NE(button, nullptr) << objectName;
    QTest::mouseClick(button, Qt::LeftButton);
}

void PaneFixture::trigger(const AddressBookPane& pane, const char* actionName)
{
    auto* action = pane.findChild<QAction*>(QString::fromLatin1(actionName));
    ASSERT_NE(action, nullptr) << actionName;
    action->trigger();
}

bool PaneFixture::waitUntil(const std::function<bool()>& condition)
{
    // Polls `condition` while processing events for at most 10 seconds, and returns false if it
    // never held.
    return QTest::qWaitFor(condition, 10'000);
}

std::vector<stores::APIErrorEntry> PaneFixture::logEntries()
{
    QCoreApplication::processEvents();
    return errorLog.entries();
}

} // namespace postwick::gui::addressbook::testing
