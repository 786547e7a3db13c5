/*
 * Unit tests for LabelPrinter that run no real spooler tools: a ScriptedProcessRunner records each
 * tool call (program, arguments, time limit, the bytes and mode of the file handed to lpr) and
 * returns canned results, and a RecordingFileOpener stands in for the viewer. The static rules
 * (declaredLength, rotated, zebraQueuesIn, pausedIn) are called directly with sample text. The
 * fixture builds a fresh printer around each runner and lists the temp folder, so every test can
 * check which print files were left behind. The printing tests fix the order of tool calls: lpstat
 * -p, then cupsenable and a second lpstat only when paused, then lpr.
 */
#include "core/printing/LabelPrinter.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/FileOpener.h"
#include "core/platform/MemorySettings.h"
#include "support/ScriptedProcessRunner.h"
#include "support/TemporaryDirectory.h"

namespace postwick::printing {
namespace {

namespace fs = std::filesystem;
using platform::ProcessResult;
using test::ScriptedProcessRunner;
using test::ToolCall;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;
using ::testing::SizeIs;

constexpr const char* lpr = "/usr/bin/lpr";
constexpr const char* lpstat = "/usr/bin/lpstat";
constexpr const char* cupsenable = "/usr/sbin/cupsenable";

// Copies the file's bytes at open time, so tests can check what was written even if the file is
// removed later; succeeds decides what open reports.
class RecordingFileOpener final : public platform::FileOpener {
public:
    bool open(const std::string& path) override
    {
        std::ifstream in(path, std::ios::binary);
        opened.push_back({path, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())});
        return succeeds;
    }
    struct Opened {
        std::string path;
        std::string bytes;
    };
    std::vector<Opened> opened;
    bool succeeds = true;
};

std::string fileName(const std::string& path)
{
    return fs::path(path).filename().string();
}

// prefix + an upper-case UUID + suffix.
bool isPrintFileName(const std::string& name, const std::string& prefix, const std::string& suffix)
{
    // An 'X' marks a position that needs an upper-case hex digit, a '-' one that needs a dash.
    constexpr std::string_view uuidShape = "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX";
    // The length check comes first, so the substr calls below always stay inside the name.
    if (name.size() != prefix.size() + uuidShape.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.substr(name.size() - suffix.size()) != suffix) {
        return false;
    }
    const std::string uuid = name.substr(prefix.size(), uuidShape.size());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
        // Lower-case hex fails here: "postwick-" + "a1b2…" is rejected, "postwick-" + "A1B2…"
        // accepted.
        if (uuidShape[i] == '-' ? c != '-' : !hex) {
            return false;
        }
    }
    return true;
}

class LabelPrinterTest : public ::testing::Test {
protected:
    // Returned by value, so each call builds a new printer around the given runner and shares the
    // fixture's settings, opener and paths.
    [[nodiscard]] LabelPrinter printer(ScriptedProcessRunner& runner)
    {
        return LabelPrinter(runner, m_settings, m_opener, m_paths);
    }
    [[nodiscard]] std::vector<std::string> temporaryFiles() const
    {
        std::vector<std::string> names;
        // Names only, no paths, so failures read as file names like "postwick-<UUID>.pdf".
        for (const auto& entry : fs::directory_iterator(m_paths.tempFolder())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    test::TemporaryDirectory m_root;
    platform::AppPaths m_paths{m_root / "data", m_root / "tmp"};
    platform::MemorySettings m_settings;
    RecordingFileOpener m_opener;
};

TEST(LabelPrinterRules, DeclaredLength_FirstCommandWithThreeToFiveDigits)
{
    // The first ^LL whose run of digits is three to five long wins: "^LL12" has only two, so
    // "^LL0800" decides (800); six digits read as the first five, 12345; a lower-case "^ll" is no
    // command.
    const std::vector<std::pair<std::string, std::optional<int>>> cases{
        {"^XA^LL1230^XZ", 1230}, {"^XA^LL406^LL1500^XZ", 406}, {"^LL12^FO^LL0800", 800},        {"^LL123456", 12345},
        {"^LL12", std::nullopt}, {"^ll1300", std::nullopt},    {"^XA^FDnone^XZ", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [zpl, length] : cases) {
        EXPECT_EQ(LabelPrinter::declaredLength(zpl), length) << zpl;
    }
}

TEST(LabelPrinterRules, Rotated_SwapsOrientationOrInsertsAfterEachFormatStart)
{
    // An existing ^POI or ^PON is swapped each time and nothing is inserted; without one, "^POI"
    // goes after every "^XA". Lower-case commands, text with no "^XA" and bytes that are not UTF-8
    // come back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"^XA^POI^FDa^FS^XZ^XA^PON^XZ", "^XA^PON^FDa^FS^XZ^XA^POI^XZ"},
        {"^XA^PON^XZ", "^XA^POI^XZ"},
        {"^XA^POI^POI^XZ", "^XA^PON^PON^XZ"},
        {"^XA^FDone^XZ^XA^FDtwo^XZ", "^XA^POI^FDone^XZ^XA^POI^FDtwo^XZ"},
        {"^FDno format start", "^FDno format start"},
        {"^xa^fdlower case^xz", "^xa^fdlower case^xz"},
        {"", ""},
        {"^XA\xff\xfe^XZ", "^XA\xff\xfe^XZ"}, // not UTF-8: left alone
    };
    for (const auto& [zpl, expected] : cases) {
        EXPECT_EQ(LabelPrinter::rotated(zpl), expected) << zpl;
    }
}

TEST(LabelPrinterRules, ZebraQueuesIn_NameOrDeviceCarriesAMarker)
{
    // Names are trimmed of blanks ("  Padded " gives "Padded"); a line lacking ": " after the name
    // ("NoBlank:usb…") or not starting with "device for" is skipped, and markers match regardless
    // of case, in the name or the device URI.
    const std::string listing = "device for Office: ipp://laser.local/ipp/print\n"
                                "device for Zebra-Front: socket://10.0.0.9\n"
                                "device for Shipping: usb://ZEBRA%20Technologies/ZTC%20GK420d?serial=1\n"
                                "device for Back: dnssd://Desk%20ZD420._pdl-datastream._tcp.local/\n"
                                "device for Dock: lpd://zt230.local/queue\n"
                                "device for Bulk: ipp://labels.local/zpl\n"
                                "device for NoBlank:usb://Zebra/ZD410\n"
                                "no device for Zebra: usb://zebra\n"
                                "\n"
                                "device for  Padded : usb://ZT410\n"
                                "device for Laser2: ipp://hp.local/ipp/print\n";
    EXPECT_THAT(LabelPrinter::zebraQueuesIn(listing),
                ElementsAre("Zebra-Front", "Shipping", "Back", "Dock", "Bulk", "Padded"));
    EXPECT_THAT(LabelPrinter::zebraQueuesIn(""), IsEmpty());
}

TEST(LabelPrinterRules, ZebraQueuesIn_EachMarkerAlone_MarksAZebra)
{
    // Each device carries one marker and the queue name "Labels" carries none, so each row shows
    // that marker on its own is enough.
    const std::pair<const char*, const char*> devices[] = {
        {"zebra", "usb://Zebra/Unknown"},        {"ztc", "usb://Acme/ZTC%20Label"},
        {"zpl", "socket://labels.local/ZPL"},    {"gk420", "usb://Acme/GK420d?serial=1"},
        {"gx420", "usb://Acme/GX420t?serial=2"}, {"zd4", "dnssd://ZD410._pdl-datastream._tcp.local/"},
        {"zd6", "ipp://zd621.local/ipp/print"},  {"zp4", "usb://Acme/ZP450?serial=3"},
        {"zt2", "lpd://zt230.local/queue"},      {"zt4", "socket://ZT411.local:9100"},
    };
    for (const auto& [marker, device] : devices) {
        EXPECT_THAT(LabelPrinter::zebraQueuesIn(std::string("device for Labels: ") + device + "\n"),
                    ElementsAre("Labels"))
            << marker;
    }
}

TEST(LabelPrinterRules, PausedIn_OnlyTheStateWordAfterTheQueuesOwnName)
{
    struct Case {
        const char* queue;
        const char* state;
        bool paused;
    };
    // The name is matched without regard to case and must be followed by a blank: "Zebra_1_old" is
    // another queue. Only the word right after it counts, so "disabled" later on the line or on
    // the next line leaves the queue unpaused, and an empty status means not paused.
    const Case cases[] = {
        {"Zebra_1", "printer Zebra_1 disabled since Mon Dec 14 20:22:11 2026 -\n\tPaused\n", true},
        {"Zebra_1", "printer Zebra_1 DISABLED since Mon -\n", true},
        // CUPS names are case-insensitive; lpstat prints the name as the queue was created.
        {"zebra_1", "printer Zebra_1 disabled since Mon -\n", true},
        {"Front Desk", "printer Front Desk disabled since Mon -\n", true},
        {"Zebra_disabled_spare", "printer Zebra_disabled_spare is idle.  enabled since Mon Dec 14 2026\n", false},
        {"Zebra_1", "printer Zebra_1 is idle.  enabled since Mon\n\tqueue disabled for cleaning\n", false},
        {"Zebra_1", "printer Zebra_1 now printing Zebra_1-7.  enabled since Mon\n\tdisabled\n", false},
        {"Zebra_1", "printer Zebra_1_old disabled since Mon -\n", false},
        {"Zebra_1", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LabelPrinter::pausedIn(c.state, c.queue), c.paused) << c.queue << ": " << c.state;
    }
}

TEST_F(LabelPrinterTest, Queues_LpstatLines_NamesInOrderEmptyLinesDropped)
{
    // Lines are kept in lpstat's order; empty lines are dropped but a leading blank stays part of
    // the name.
    ScriptedProcessRunner runner([](const ToolCall&) { return ProcessResult{0, "Office\n\nZebra_1\n Spaced\n", ""}; });
    EXPECT_THAT(printer(runner).queues(), ElementsAre("Office", "Zebra_1", " Spaced"));
    ASSERT_EQ(runner.calls().size(), 1U);
    EXPECT_EQ(runner.calls()[0].program, lpstat);
    EXPECT_THAT(runner.calls()[0].arguments, ElementsAre("-e"));
}

TEST_F(LabelPrinterTest, ZebraQueues_RunsLpstatDevices)
{
    ScriptedProcessRunner runner([](const ToolCall&) {
        return ProcessResult{0, "device for Office: ipp://x\ndevice for Zebra_1: usb://y\n", ""};
    });
    EXPECT_THAT(printer(runner).zebraQueues(), ElementsAre("Zebra_1"));
    EXPECT_THAT(runner.calls().at(0).arguments, ElementsAre("-v"));
}

TEST_F(LabelPrinterTest, Listings_ToolMissingOrOutputNotUtf8_Empty)
{
    // A tool that cannot run gives an empty list rather than an error, and so does output that is
    // not UTF-8, even when only one line is bad.
    ScriptedProcessRunner missing([](const ToolCall&) -> ProcessResult { throw SystemError("No such file"); });
    EXPECT_THAT(printer(missing).queues(), IsEmpty());
    EXPECT_THAT(printer(missing).zebraQueues(), IsEmpty());
    ScriptedProcessRunner garbled([](const ToolCall&) { return ProcessResult{0, "Zebra\xff\n", ""}; });
    EXPECT_THAT(printer(garbled).queues(), IsEmpty());
}

TEST_F(LabelPrinterTest, PrintZPL_ClampAndRotation_SentBytes)
{
    struct Case {
        std::string name;
        std::optional<platform::SettingValue> rotate180;
        std::string zpl;
        std::string sent;
    };
    // With rotation on and a first length of 1230 or less, "^POI" is inserted. A first length
    // above 1230 rewrites every three-to-five-digit ^LL to 1218 and turns rotation off: "^LL99"
    // keeps its two digits, and "^LL123456" becomes "^LL1218" + "6" because only five digits are
    // replaced. Only the first length is compared, so a later "^LL1500" stays.
    const std::vector<Case> cases{
        {"1230 is not clamped, rotated by default", std::nullopt, "^XA^LL1230^XZ", "^XA^POI^LL1230^XZ"},
        {"1231 clamps every length, never rotated", true, "^XA^LL1231^FO1^LL0400^LL99^XZ",
         "^XA^LL1218^FO1^LL1218^LL99^XZ"},
        {"six digits clamp on five", true, "^XA^LL123456^XZ", "^XA^LL12186^XZ"},
        {"only the first length decides", std::nullopt, "^XA^LL800^XZ^XA^LL1500^XZ",
         "^XA^POI^LL800^XZ^XA^POI^LL1500^XZ"},
        {"rotation off", false, "^XA^POI^LL406^XZ", "^XA^POI^LL406^XZ"},
        {"a setting that is not a Boolean counts as on", std::string("no"), "^XA^PON^XZ", "^XA^POI^XZ"},
        {"not UTF-8", true, "^XA^LL2000\xff^XZ", "^XA^LL2000\xff^XZ"},
        {"empty", true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a value removes the setting, so the default (rotate) applies rather than
        // the previous case's value.
        if (c.rotate180) {
            m_settings.setValue("printer.rotate180", *c.rotate180);
        }
        else {
            m_settings.remove("printer.rotate180");
        }
        // A new runner per case, so exactly one lpr call belongs to the case.
        ScriptedProcessRunner runner;
        EXPECT_EQ(printer(runner).printLabel(c.zpl, "Zebra_1", "Office"), "Label sent to Zebra_1.");
        const auto submitted = runner.callsOf(lpr);
        ASSERT_EQ(submitted.size(), 1U);
        EXPECT_EQ(submitted[0].submittedBytes, c.sent);
    }
    EXPECT_THAT(temporaryFiles(), IsEmpty());
}

TEST_F(LabelPrinterTest, PrintZPL_Submission_RawPrivateFileRemovedAfterwards)
{
    ScriptedProcessRunner runner([](const ToolCall&) { return ProcessResult{0, "printer Zebra_1 is idle.\n", ""}; });
    (void)printer(runner).printZPL(LabelPrinter::testZPL(), "Zebra_1", "1Z 999-AA1/01");

    // No pause: one lpstat -p, then lpr with no cupsenable and no second status check.
    ASSERT_EQ(runner.calls().size(), 2U);
    EXPECT_EQ(runner.calls()[0].program, lpstat);
    EXPECT_THAT(runner.calls()[0].arguments, ElementsAre("-p", "Zebra_1"));
    const ToolCall submission = runner.calls()[1];
    EXPECT_EQ(submission.program, lpr);
    ASSERT_EQ(submission.arguments.size(), 7U);
    // The job's title names the label (letters and digits only) and is told apart from a
    // reprint of the same label.
    EXPECT_THAT(std::vector(submission.arguments.begin(), submission.arguments.begin() + 3),
                ElementsAre("-P", "Zebra_1", "-T"));
    // Eight upper-case hex digits after the dash tell a reprint of the same label apart from the
    // first print.
    EXPECT_THAT(submission.arguments[3], MatchesRegex("1Z999AA101-[0-9A-F]{8}"));
    EXPECT_THAT(std::vector(submission.arguments.begin() + 4, submission.arguments.begin() + 6),
                ElementsAre("-o", "raw"));
    const fs::path file = submission.arguments[6];
    EXPECT_EQ(file.parent_path(), m_paths.tempFolder());
    EXPECT_TRUE(isPrintFileName(file.filename().string(), "postwick-", ".zpl")) << file;
    // The file handed to lpr is readable by its owner only, begins with the inserted rotation and
    // is gone once lpr returns.
    EXPECT_EQ(submission.submittedMode, 0600U);
    EXPECT_EQ(submission.submittedBytes.substr(0, 7), "^XA^POI");
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(LabelPrinterTest, PrintZPL_EmptyOrOptionLikeQueue_RefusedBeforeAnyTool)
{
    ScriptedProcessRunner runner;
    try {
        // The queue is checked before anything else runs: an empty name gives code 1 with the
        // settings hint, and a name starting with "-" is refused before it could reach lpr as an
        // option.
        printer(runner).printZPL("^XA^XZ", "");
        ADD_FAILURE() << "no error";
    }
    catch (const PostwickError& error) {
        EXPECT_EQ(error.code(), 1);
        EXPECT_STREQ(error.what(), "No Zebra printer queue selected in Settings.");
    }
    EXPECT_THROW(printer(runner).printZPL("^XA^XZ", "-oraw"), Error);
    EXPECT_THROW(printer(runner).printPDF("%PDF-1.4", "-Pother"), Error);
    // The document queue is checked the same way when a PDF label is routed to it.
    EXPECT_THROW((void)printer(runner).printLabel("%PDF-1.4", "Zebra_1", "-Pother"), Error);
    EXPECT_THAT(runner.calls(), IsEmpty());
    EXPECT_THAT(temporaryFiles(), IsEmpty());
}

TEST_F(LabelPrinterTest, PrintZPL_PausedQueueResumed_Prints)
{
    int stateQueries = 0;
    // Only the first status query reports the queue paused; afterwards it reads as enabled.
    ScriptedProcessRunner runner([&](const ToolCall& call) {
        if (call.program == lpstat && ++stateQueries == 1) {
            return ProcessResult{0, "printer Zebra_1 DISABLED since Mon -\n\tPaused\n", ""};
        }
        return ProcessResult{0, "printer Zebra_1 is idle.  enabled since Mon\n", ""};
    });
    printer(runner).printZPL("^XA^XZ", "Zebra_1");
    // The four calls are lpstat -p, cupsenable, lpstat -p again to confirm, then lpr.
    ASSERT_EQ(runner.calls().size(), 4U);
    EXPECT_EQ(runner.calls()[1].program, cupsenable);
    EXPECT_THAT(runner.calls()[1].arguments, ElementsAre("Zebra_1"));
    EXPECT_EQ(runner.calls()[3].program, lpr);
}

TEST_F(LabelPrinterTest, SpoolerTools_DefaultLimits_TenSecondsForStatusThirtyForLpr)
{
    ScriptedProcessRunner runner([](const ToolCall& call) {
        if (call.program == lpstat) {
            return ProcessResult{0, "printer Zebra_1 disabled since Mon -\n", ""};
        }
        return ProcessResult{0, "", ""};
    });
    (void)printer(runner).queues();
    // queues() makes one lpstat call; printZPL sees "disabled", runs cupsenable, asks again, still
    // sees "disabled" and fails before lpr, so three lpstat calls in all, each with the 10 s
    // limit.
    EXPECT_THROW(printer(runner).printZPL("^XA^XZ", "Zebra_1"), PostwickError);
    ASSERT_THAT(runner.callsOf(lpstat), SizeIs(3));
    for (const ToolCall& call : runner.callsOf(lpstat)) {
        EXPECT_EQ(call.timeLimit, std::chrono::seconds(10)) << call.arguments.at(0);
    }
    ASSERT_THAT(runner.callsOf(cupsenable), SizeIs(1));
    EXPECT_EQ(runner.callsOf(cupsenable)[0].timeLimit, std::chrono::seconds(10));

    // A runner whose default answers succeed, so both ZPL and PDF reach lpr, each with the 30 s
    // limit.
    ScriptedProcessRunner printing;
    printer(printing).printZPL("^XA^XZ", "Zebra_1");
    printer(printing).printPDF("%PDF-1.4", "Office");
    ASSERT_THAT(printing.callsOf(lpr), SizeIs(2));
    for (const ToolCall& call : printing.callsOf(lpr)) {
        EXPECT_EQ(call.timeLimit, std::chrono::seconds(30));
    }
}

TEST_F(LabelPrinterTest, Listings_LpstatTimedOut_Empty)
{
    // A status tool stopped at its time limit is treated like a missing one: empty lists, no
    // error.
    ScriptedProcessRunner hung(
        [](const ToolCall&) -> ProcessResult { throw SystemError("lpstat did not finish within 10 s"); });
    EXPECT_THAT(printer(hung).queues(), IsEmpty());
    EXPECT_THAT(printer(hung).zebraQueues(), IsEmpty());
}

TEST_F(LabelPrinterTest, PrintZPL_QueueStaysPaused_Code2AndNothingSubmitted)
{
    ScriptedProcessRunner runner([](const ToolCall& call) {
        if (call.program == cupsenable) {
            return ProcessResult{1, "", "cupsenable: Forbidden\n"};
        }
        // Every status check reads "disabled", including the one after the failed cupsenable.
        return ProcessResult{0, "printer Front Desk disabled since Mon -\n", ""};
    });
    try {
        printer(runner).printZPL("^XA^XZ", "Front Desk");
        ADD_FAILURE() << "no error";
    }
    catch (const PostwickError& error) {
        // Code 2 tells a queue that stays paused apart from a failing lpr (code 1); the message
        // names the queue, blanks included, and how to resume it.
        EXPECT_EQ(error.code(), 2);
        EXPECT_STREQ(error.what(), "The Zebra queue “Front Desk” is PAUSED in macOS and is holding jobs. Open System "
                                   "Settings → Printers & Scanners → Front Desk and press Resume.");
    }
    // cupsenable is tried once, nothing is submitted and no print file is written.
    EXPECT_THAT(runner.callsOf(lpr), IsEmpty());
    EXPECT_EQ(runner.callsOf(cupsenable).size(), 1U);
    EXPECT_THAT(temporaryFiles(), IsEmpty());
}

TEST_F(LabelPrinterTest, PrintZPL_EnabledQueueNamedDisabled_PrintsWithoutResuming)
{
    ScriptedProcessRunner runner([](const ToolCall&) {
        return ProcessResult{0, "printer Zebra_disabled_spare is idle.  enabled since Mon\n", ""};
    });
    printer(runner).printZPL("^XA^XZ", "Zebra_disabled_spare");
    EXPECT_THAT(runner.callsOf(cupsenable), IsEmpty());
    EXPECT_EQ(runner.callsOf(lpr).size(), 1U);
}

TEST_F(LabelPrinterTest, PrintZPL_StateUnreadable_CountsAsNotPaused)
{
    // An lpstat that cannot start counts as "not paused", so printing goes ahead without
    // cupsenable.
    ScriptedProcessRunner runner([](const ToolCall& call) -> ProcessResult {
        if (call.program == lpstat) {
            throw SystemError("Could not start /usr/bin/lpstat: No such file or directory");
        }
        return {0, "", ""};
    });
    printer(runner).printZPL("^XA^XZ", "Zebra_1");
    EXPECT_THAT(runner.callsOf(cupsenable), IsEmpty());
    EXPECT_EQ(runner.callsOf(lpr).size(), 1U);
}

TEST_F(LabelPrinterTest, LprFails_StatusAndTextInError_ZplFileGonePdfFileKept)
{
    const std::string complaint = "lpr: Error - The printer or class does not exist.\n";
    ScriptedProcessRunner runner([&](const ToolCall& call) {
        return call.program == lpr ? ProcessResult{1, "", complaint} : ProcessResult{0, "", ""};
    });
    // The same lpr failure for each kind of job: ZPL first, then PDF.
    for (const bool pdf : {false, true}) {
        try {
            if (pdf) {
                printer(runner).printPDF("%PDF-1.4 doc", "Office");
            }
            else {
                printer(runner).printZPL("^XA^XZ", "Zebra_1");
            }
            ADD_FAILURE() << "no error";
        }
        catch (const PostwickError& error) {
            EXPECT_EQ(error.code(), 1);
            EXPECT_EQ(error.what(), "lpr failed: " + complaint);
        }
    }
    // The ZPL file is deleted after a failed lpr, but the PDF file stays, so exactly one ".pdf"
    // file remains.
    const auto files = temporaryFiles();
    ASSERT_EQ(files.size(), 1U);
    EXPECT_TRUE(isPrintFileName(files[0], "postwick-", ".pdf")) << files[0];
}

TEST_F(LabelPrinterTest, LprFails_OtherStatusOrGarbledText_CarriedAsIs)
{
    // Exit status 7 is kept as the error code; stderr that is not UTF-8 is dropped, leaving only
    // the "lpr failed: " prefix.
    ScriptedProcessRunner runner([](const ToolCall&) { return ProcessResult{7, "", "bad \xff bytes"}; });
    try {
        printer(runner).printPDF("%PDF", "Office");
        ADD_FAILURE() << "no error";
    }
    catch (const PostwickError& error) {
        EXPECT_EQ(error.code(), 7);
        EXPECT_STREQ(error.what(), "lpr failed: ");
    }
}

TEST_F(LabelPrinterTest, LprCannotStart_SystemErrorPassedOn)
{
    ScriptedProcessRunner runner([](const ToolCall& call) -> ProcessResult {
        if (call.program == lpr) {
            throw SystemError("Could not start /usr/bin/lpr: No such file or directory");
        }
        return {0, "", ""};
    });
    // A SystemError from starting lpr passes through unchanged, and the ZPL file written for it is
    // removed.
    EXPECT_THROW(printer(runner).printZPL("^XA^XZ", "Zebra_1"), SystemError);
    EXPECT_THAT(temporaryFiles(), IsEmpty());
}

TEST_F(LabelPrinterTest, PrintLabel_Pdf_FilteredJobToDocumentQueue)
{
    ScriptedProcessRunner runner;
    EXPECT_EQ(printer(runner).printLabel("%PDF-1.7 label", "Zebra_1", "Office Laser"),
              "Shippo returned a PDF label (not ZPL) — sent to Office Laser.");
    const auto submitted = runner.callsOf(lpr);
    ASSERT_EQ(submitted.size(), 1U);
    // Five arguments: a filtered job has no "-o raw".
    ASSERT_EQ(submitted[0].arguments.size(), 5U);
    EXPECT_EQ(submitted[0].arguments[0], "-P");
    EXPECT_EQ(submitted[0].arguments[1], "Office Laser");
    EXPECT_EQ(submitted[0].arguments[2], "-T");
    // Without a tracking number the title is "Postwick-" plus eight hex digits.
    EXPECT_THAT(submitted[0].arguments[3], MatchesRegex("Postwick-[0-9A-F]{8}"));
    EXPECT_TRUE(isPrintFileName(fileName(submitted[0].arguments[4]), "postwick-", ".pdf"));
    EXPECT_EQ(submitted[0].submittedBytes, "%PDF-1.7 label");
    // Pause checking applies only to the Zebra queue; the document queue is never asked about.
    EXPECT_THAT(runner.callsOf(lpstat), IsEmpty());
    EXPECT_THAT(temporaryFiles(), IsEmpty());
}

TEST_F(LabelPrinterTest, PrintLabel_PdfWithoutDocumentQueue_OpenedAndKept)
{
    ScriptedProcessRunner runner;
    // With no document queue the PDF is saved and handed to the viewer; no tool runs and the file
    // stays for the viewer to read.
    EXPECT_EQ(printer(runner).printLabel("%PDF-1.7 label", "", ""),
              "Shippo returned a PDF label (not ZPL) — opened in Preview.");
    EXPECT_THAT(runner.calls(), IsEmpty());
    ASSERT_EQ(m_opener.opened.size(), 1U);
    EXPECT_TRUE(isPrintFileName(fileName(m_opener.opened[0].path), "postwick-", ".pdf"));
    EXPECT_EQ(m_opener.opened[0].bytes, "%PDF-1.7 label");
    EXPECT_TRUE(fs::exists(m_opener.opened[0].path));
}

TEST_F(LabelPrinterTest, ViewerDoesNotOpen_FailureNamingTheKeptFile)
{
    m_opener.succeeds = false;
    const std::string png("\x89PNG\r\n\x1a\n", 8);
    ScriptedProcessRunner runner;
    // In each route to the viewer a failed open becomes a SystemError whose text names the kept
    // file, even when a document queue is set for the PNG label.
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"PDF label without a document queue", [&] { (void)printer(runner).printLabel("%PDF-1.7", "Zebra_1", ""); }},
        {"PNG label", [&] { (void)printer(runner).printLabel(png, "Zebra_1", "Office"); }},
        {"PDF without a queue", [&] { printer(runner).printPDF("%PDF-1.7", ""); }},
    };
    for (const auto& [name, print] : cases) {
        SCOPED_TRACE(name);
        const std::size_t before = m_opener.opened.size();
        try {
            print();
            ADD_FAILURE() << "no error";
        }
        catch (const SystemError& error) {
            // Each case must make exactly one open attempt before the error.
            ASSERT_EQ(m_opener.opened.size(), before + 1);
            const std::string& file = m_opener.opened.back().path;
            EXPECT_EQ(error.what(), "Could not open " + file + " in the default viewer.");
            EXPECT_TRUE(fs::exists(file));
        }
    }
    EXPECT_THAT(runner.calls(), IsEmpty());
}

TEST_F(LabelPrinterTest, PrintLabel_Png_SavedAndOpened)
{
    // Recognised by its eight-byte signature; the rest of the bytes do not matter to the routing.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    ScriptedProcessRunner runner;
    EXPECT_EQ(printer(runner).printLabel(png, "Zebra_1", "Office"),
              "Shippo returned a PNG label (not ZPL) — opened in Preview.");
    EXPECT_THAT(runner.calls(), IsEmpty());
    ASSERT_EQ(m_opener.opened.size(), 1U);
    EXPECT_TRUE(isPrintFileName(fileName(m_opener.opened[0].path), "postwick-label-", ".png"));
    EXPECT_EQ(m_opener.opened[0].bytes, png);
    // The saved image is readable and writable by its owner only.
    EXPECT_EQ(fs::status(m_opener.opened[0].path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(LabelPrinterTest, PrintLabel_NearlyPdfOrPng_TakenForZpl)
{
    ScriptedProcessRunner runner;
    // Only full signatures count: a truncated "%PD", a lower-case "%pdf" and an incomplete PNG
    // signature all go to the Zebra queue as ZPL.
    for (const std::string label : {"%PD", "%pdf-1.4", "PNG", "\x89PN"}) {
        EXPECT_EQ(printer(runner).printLabel(label, "Zebra_1", "Office"), "Label sent to Zebra_1.") << label;
    }
    EXPECT_EQ(runner.callsOf(lpr).size(), 4U);
    EXPECT_THAT(m_opener.opened, IsEmpty());
}

} // namespace
} // namespace postwick::printing
