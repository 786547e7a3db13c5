// The printers section against spooler states played by a scripted ProcessRunner.
#include "gui/settings/PrintersModel.h"

#include <memory>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/MemorySettings.h"
#include "core/printing/LabelPrinter.h"
#include "gui/common/Theme.h"
#include "gui/settings/PrintersSection.h"
#include "support/RecordingFileOpener.h"
#include "support/ScriptedProcessRunner.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/EventWaits.h"

namespace postwick::gui::settings {
namespace {

using platform::ProcessResult;
using test::ToolCall;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Expected first titles of the Zebra picker: noZebra heads it when the listing holds no Zebra
// queue, select when at least one Zebra queue is listed, as the refresh cases below show.
const QString noZebra = QStringLiteral("— no Zebra detected —");
const QString select = QStringLiteral("— select —");

// A spooler: its queues with their device addresses, what lpr answers, whether lpstat starts.
struct Spooler {
    // Pairs of queue name and device URI in listing order; that order sets the order of picker
    // entries and decides which Zebra counts as the first one.
    std::vector<std::pair<std::string, std::string>> queues;
    // When false, every lpstat call throws SystemError, standing for a scheduler that cannot be
    // reached or a tool that ran past its limit.
    bool lpstatStarts = true;
    // Exit status and standard error handed back for every lpr call, so a case can make printing
    // fail with a chosen message.
    int lprStatus = 0;
    std::string lprError;
    // Text that follows "printer <name> " in the status line; the paused case sets it to start
    // with "disabled since".
    std::string state = "is idle.  enabled since Mon";

    // Answers by program path and first argument: "-e" lists names, "-v" lists devices, and any
    // other form gives a status line only for the queue named by the second argument; other
    // programs succeed with empty output.
    ProcessResult operator()(const ToolCall& call) const
    {
        if (call.program == "/usr/bin/lpstat") {
            if (!lpstatStarts) {
                throw SystemError("lpstat did not finish within 10 s");
            }
            // Whether the scheduler runs and answers (asked when lpr fails).
            if (call.arguments.size() == 1 && (call.arguments[0] == "-r" || call.arguments[0] == "-d")) {
                return {0, "scheduler is running\n", ""};
            }
            std::string out;
            for (const auto& [name, device] : queues) {
                // The argument checks sit inside the loop, so an empty queue list yields empty
                // output for every listing form, which is how the empty-listing cases are played.
                if (call.arguments.at(0) == "-e") {
                    out += name + "\n";
                }
                else if (call.arguments.at(0) == "-v") {
                    out += "device for " + name + ": " + device + "\n";
                }
                else if (call.arguments.at(1) == name) {
                    out += "printer " + name + " " + state + "\n";
                }
            }
            return {0, out, ""};
        }
        // lpr's outcome is read from the fixture at each call, so changing lprStatus between
        // clicks changes the next job's result.
        if (call.program == "/usr/bin/lpr") {
            return {lprStatus, "", lprError};
        }
        return {0, "", ""};
    }
};

const std::pair<std::string, std::string> zd420{"Zebra_ZD420", "usb://Zebra%20Technologies/ZTC%20ZD420-203dpi"};
// Shipping_2 appears among the Zebra entries although its name lacks "Zebra", so Zebra detection
// in these cases does not rest on the queue name alone.
const std::pair<std::string, std::string> gk420{"Shipping_2", "usb://Zebra/GK420d"};
const std::pair<std::string, std::string> laser{"Office_Laser", "ipp://laser.local/ipp/print"};
// Like laser, never listed among Zebra entries; used as a non-Zebra queue that was stored earlier.
const std::pair<std::string, std::string> hidden{"Back_Room", "socket://10.0.0.9:9100"};

// Reduces picker entries to their titles so a whole list compares with one EXPECT_EQ.
std::vector<QString> titles(const std::vector<PickerEntry>& entries)
{
    std::vector<QString> result;
    for (const PickerEntry& entry : entries) {
        result.push_back(entry.title);
    }
    return result;
}

class PrintersModelTest : public ::testing::Test {
protected:
    // The runner calls back through this into the spooler member on every call, so fields changed
    // after construction apply to later tool calls.
    PrintersModelTest()
        : runner([this](const ToolCall& call) { return spooler(call); })
    {
    }

    // Looks a child up by object name; a missing widget records a non-fatal failure that names it
    // and yields nullptr.
    template <typename W>
    [[nodiscard]] W* find(PrintersSection& section, const char* name) const
    {
        auto* widget = section.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // An absent key reads as "", so an emptied setting and a removed one compare alike.
    [[nodiscard]] std::string stored() const { return settings.stringValue("printer.zebraQueue").value_or(""); }

    // Members are built in declaration order, so each object here exists before the later ones
    // that are given it.
    Spooler spooler;
    test::ScriptedProcessRunner runner;
    test::TemporaryDirectory folder;
    platform::AppPaths paths{folder / "data", folder / "tmp"};
    platform::MemorySettings settings;
    test::RecordingFileOpener opener;
    printing::LabelPrinter printer{runner, settings, opener, paths};
    // The model under test, sharing the settings store that the test reads and writes directly.
    PrintersModel model{printer, settings};
};

TEST_F(PrintersModelTest, Refresh_StoredZebraQueueByListing)
{
    using Queues = std::vector<std::pair<std::string, std::string>>;
    // One refresh scenario: the listing, the stored Zebra queue before, the stored value expected
    // after, and the expected picker titles.
    struct Case {
        const char* what;
        Queues queues;
        std::optional<std::string> before;
        std::string after;
        std::vector<QString> entries;
    };
    // Example: in the third case the stored "Gone" is not listed, so the first listed Zebra,
    // Shipping_2 (listed before Zebra_ZD420), is stored.
    const Case cases[] = {
        {"one Zebra, none stored: stored", {laser, zd420}, std::nullopt, "Zebra_ZD420", {select, "Zebra_ZD420"}},
        {"two Zebras, second stored: kept",
         {zd420, gk420},
         "Shipping_2",
         "Shipping_2",
         {select, "Zebra_ZD420", "Shipping_2"}},
        {"stored queue deleted: first Zebra",
         {laser, gk420, zd420},
         "Gone",
         "Shipping_2",
         {select, "Shipping_2", "Zebra_ZD420"}},
        {"stored deleted, no Zebra left: emptied", {laser}, "Gone", "", {noZebra, "Office_Laser"}},
        {"no Zebra, stored non-Zebra still listed: kept",
         {laser, hidden},
         "Back_Room",
         "Back_Room",
         {noZebra, "Office_Laser", "Back_Room"}},
        {"non-Zebra chosen earlier, Zebras listed: kept, shown extra",
         {zd420, hidden},
         "Back_Room",
         "Back_Room",
         {select, "Zebra_ZD420", "Back_Room"}},
        {"empty listing keeps the stored queue, shown not found",
         {},
         "Zebra_ZD420",
         "Zebra_ZD420",
         {noZebra, "Zebra_ZD420 (not found)"}},
        {"empty listing, none stored", {}, std::nullopt, "", {noZebra}},
    };
    // Every case reuses one model, resetting the listing and the stored key, so each outcome must
    // not depend on the previous refresh.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spooler.queues = c.queues;
        settings.remove("printer.zebraQueue");
        if (c.before) {
            settings.setValue("printer.zebraQueue", *c.before);
        }
        QCoro::waitFor(model.refreshPrinters());
        EXPECT_EQ(stored(), c.after);
        EXPECT_EQ(titles(model.zebraEntries()), c.entries);
        // Print test is allowed whenever a queue is stored, even one shown as not found, as in the
        // empty-listing case.
        EXPECT_EQ(model.canPrintTest(), !c.after.empty());
        const auto entries = model.zebraEntries();
        // The selected entry's value is the stored queue name; in the last case it is the noZebra
        // entry, whose value is empty.
        EXPECT_EQ(entries[PrintersModel::selectedIndex(entries, model.zebraQueue())].value,
                  QString::fromStdString(c.after));
    }
}

TEST_F(PrintersModelTest, Refresh_SchedulerUnreachableOrToolHung_StoredQueueKept)
{
    settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
    // With lpstat failing, the listing comes back empty yet the stored queue stays, and the
    // document picker offers only the Preview entry.
    spooler.lpstatStarts = false;
    QCoro::waitFor(model.refreshPrinters());
    EXPECT_THAT(model.queues(), IsEmpty());
    EXPECT_EQ(stored(), "Zebra_ZD420");
    EXPECT_EQ(titles(model.documentEntries()), std::vector<QString>{"— open PDFs in Preview —"});
}

TEST_F(PrintersModelTest, OneZebra_AutoDetectedUntilShowAllBringsThePicker)
{
    spooler.queues = {laser, zd420};
    PrintersSection section(model);
    QCoro::waitFor(model.refreshPrinters());
    // Exactly one Zebra is auto-detected: its label shows the queue and the combo box stays
    // hidden.
    EXPECT_TRUE(model.autoDetected());
    EXPECT_TRUE(find<QWidget>(section, "zebraDetectedWidget")->isVisibleTo(&section));
    EXPECT_FALSE(find<QComboBox>(section, "zebraQueueComboBox")->isVisibleTo(&section));
    EXPECT_THAT(find<QLabel>(section, "zebraDetectedLabel")->text().toStdString(), ::testing::EndsWith("Zebra_ZD420"));

    // Ticking show-all brings the picker with every listed queue in listing order after the first
    // entry, so index 1 is Office_Laser.
    find<QCheckBox>(section, "showAllPrintersCheckBox")->click();
    auto* picker = find<QComboBox>(section, "zebraQueueComboBox");
    EXPECT_TRUE(picker->isVisibleTo(&section));
    ASSERT_EQ(picker->count(), 3);
    EXPECT_EQ(picker->itemText(1), QStringLiteral("Office_Laser"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Zebra_ZD420"));
    EXPECT_EQ(stored(), "Zebra_ZD420");

    // A non-Zebra queue chosen, then the box unticked: it stays stored across refreshes.
    picker->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt raises only on user choice, so the signal
    // is raised by hand to drive the section's write.
    Q_EMIT picker->activated(1);
    EXPECT_EQ(stored(), "Office_Laser");
    // Unticking and refreshing keep the non-Zebra choice, matching the "non-Zebra chosen earlier"
    // refresh case.
    find<QCheckBox>(section, "showAllPrintersCheckBox")->click();
    QCoro::waitFor(model.refreshPrinters());
    EXPECT_EQ(stored(), "Office_Laser");
    EXPECT_EQ(picker->currentText(), QStringLiteral("Office_Laser"));
}

TEST_F(PrintersModelTest, PickerRefills_NeverWriteAQueue)
{
    spooler.queues = {zd420, gk420, laser};
    settings.setValue("printer.zebraQueue", std::string("Shipping_2"));
    settings.setValue("printer.documentQueue", std::string("Office_Laser"));
    PrintersSection section(model);
    int writes = 0;
    // Installed after the stored values and the section exist, so it counts only writes made while
    // the pickers refill.
    const auto observer = settings.addObserver([&](const std::string& key) {
        writes += key == "printer.zebraQueue" || key == "printer.documentQueue" ? 1 : 0;
    });
    QCoro::waitFor(model.refreshPrinters());
    // Toggling show-all rebuilds the Zebra picker; a write caused by its index change would be
    // counted.
    model.setShowAllPrinters(true);
    model.setShowAllPrinters(false);
    QCoro::waitFor(model.refreshPrinters());
    settings.removeObserver(observer);
    EXPECT_EQ(writes, 0);
    // After all refills the document picker still shows the stored queue.
    EXPECT_EQ(find<QComboBox>(section, "documentQueueComboBox")->currentText(), QStringLiteral("Office_Laser"));
}

TEST_F(PrintersModelTest, DocumentPicker_PreviewFirstThenQueuesMissingOneMarked)
{
    spooler.queues = {zd420, laser};
    settings.setValue("printer.documentQueue", std::string("Old_Laser"));
    QCoro::waitFor(model.refreshPrinters());
    // Preview comes first, then every listed queue including the Zebra, then the stored queue
    // missing from the listing, marked not found.
    EXPECT_EQ(titles(model.documentEntries()), (std::vector<QString>{"— open PDFs in Preview —", "Zebra_ZD420",
                                                                     "Office_Laser", "Old_Laser (not found)"}));
    EXPECT_EQ(settings.stringValue("printer.documentQueue"), "Old_Laser");
    // An empty choice selects Preview and stores an empty string rather than removing the key.
    model.chooseDocumentQueue(QString());
    EXPECT_EQ(settings.stringValue("printer.documentQueue"), "");
}

TEST_F(PrintersModelTest, NoPrinters_PrintTestDisabledOnlyNoZebraEntry)
{
    // spooler.queues starts empty, so the listing holds no queue at all.
    PrintersSection section(model);
    QCoro::waitFor(model.refreshPrinters());
    EXPECT_FALSE(find<QPushButton>(section, "printTestPushButton")->isEnabled());
    auto* picker = find<QComboBox>(section, "zebraQueueComboBox");
    ASSERT_EQ(picker->count(), 1);
    EXPECT_EQ(picker->itemText(0), noZebra);
    // The status label stays hidden until a print test has run.
    EXPECT_FALSE(find<QLabel>(section, "printTestStatusLabel")->isVisibleTo(&section));
}

TEST_F(PrintersModelTest, PrintTest_OutcomeTextsAndColours)
{
    struct Case {
        const char* what;
        std::string state;
        int lprStatus;
        std::string lprError;
        QString text;
        QColor colour;
    };
    const QString sent = QStringLiteral(
        "Test sent — a small label should print. Nothing? The printer may be paused (System Settings → Printers) "
        "or set to EPL language.");
    // Cases run in order on one section, so each click must replace the previous status text and
    // colour.
    const Case cases[] = {
        {"sent", "is idle.  enabled since Mon", 0, "", sent, Theme::secondaryText()},
        {"paused", "disabled since Mon -", 0, "",
         "The Zebra queue “Zebra_ZD420” is PAUSED in macOS and is holding jobs. Open System Settings → Printers & "
         "Scanners → Zebra_ZD420 and press Resume.",
         Theme::orange()},
        {"lpr failed", "is idle.  enabled since Mon", 1, "lpr: <b>x</b>", "lpr failed: lpr: <b>x</b>", Theme::orange()},
    };
    spooler.queues = {zd420};
    PrintersSection section(model);
    QCoro::waitFor(model.refreshPrinters());
    auto* status = find<QLabel>(section, "printTestStatusLabel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        spooler.state = c.state;
        spooler.lprStatus = c.lprStatus;
        spooler.lprError = c.lprError;
        find<QPushButton>(section, "printTestPushButton")->click();
        // The click starts the test without waiting; this spins events until printingTest turns
        // false.
        ASSERT_TRUE(test::waitForEvent([&] { return !model.printingTest(); }));
        EXPECT_EQ(status->text(), c.text);
        EXPECT_EQ(status->textFormat(), Qt::PlainText);
        EXPECT_EQ(status->palette().color(QPalette::WindowText), c.colour);
        // Refresh leaves the status alone.
        QCoro::waitFor(model.refreshPrinters());
        EXPECT_EQ(status->text(), c.text);
    }
}

TEST_F(PrintersModelTest, PrintTest_SendsTheTestLabelRotatedOrNot)
{
    spooler.queues = {zd420};
    QCoro::waitFor(model.refreshPrinters());
    // With nothing stored, rotation defaults to on.
    EXPECT_TRUE(model.rotate180());
    QCoro::waitFor(model.printTest());
    // The setting is written at once, as the next line checks.
    model.setRotate180(false);
    EXPECT_EQ(settings.boolValue("printer.rotate180"), false);
    QCoro::waitFor(model.printTest());
    // One recorded lpr call per printTest, each holding the bytes it submitted.
    const auto jobs = runner.callsOf("/usr/bin/lpr");
    ASSERT_EQ(jobs.size(), 2U);
    const std::string label(printing::LabelPrinter::testZPL());
    // The rotated job is the test label with "^POI" inserted after its first three characters,
    // "^XA"; the unrotated job is the label unchanged.
    EXPECT_EQ(jobs[0].submittedBytes, "^XA^POI" + label.substr(3));
    EXPECT_EQ(jobs[1].submittedBytes, label);
}

TEST_F(PrintersModelTest, Rotation_TickedUnlessAStoredFalse)
{
    struct Case {
        std::optional<platform::SettingValue> value;
        bool ticked;
    };
    // Only a stored boolean false unticks; a string "false" still leaves the box ticked.
    const Case cases[] = {{std::nullopt, true},
                          {platform::SettingValue(true), true},
                          {platform::SettingValue(std::string("false")), true},
                          {platform::SettingValue(false), false}};
    for (const Case& c : cases) {
        settings.remove("printer.rotate180");
        if (c.value) {
            settings.setValue("printer.rotate180", *c.value);
        }
        // A fresh section per case reads the setting when built.
        PrintersSection section(model);
        EXPECT_EQ(find<QCheckBox>(section, "rotate180CheckBox")->isChecked(), c.ticked);
    }
    PrintersSection section(model);
    // The last case left false stored, so this click ticks the box and stores boolean true.
    find<QCheckBox>(section, "rotate180CheckBox")->click();
    EXPECT_EQ(settings.value("printer.rotate180"), platform::SettingValue(true));
}

} // namespace
} // namespace postwick::gui::settings
