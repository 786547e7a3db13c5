/*
 * Drives ScanBurstMachine, which tells a barcode scanner's key burst apart from hand typing by the
 * gaps between keys. The fixture uses a fake clock, a manual timer scheduler and a manual main
 * queue, so each test moves time itself with wait. It turns each verdict into an action: Deliver
 * types the key into the focused fake field, Hold queues it for the release callback, and Swallow
 * drops it. The machine reports a finished burst through its scan or noise callback and releases
 * or drops held keys through the other two. After a scan it takes back, through the field's
 * replace, the scan characters that had reached the field.
 */
#include "core/portal/ScanBurstMachine.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/platform/ManualOneShotScheduler.h"
#include "core/portal/FocusedEditor.h"
#include "core/text/Characters.h"

namespace postwick::portal {
namespace {

using namespace std::chrono_literals;
using Verdict = ScanBurstMachine::Verdict;

// This is the scan used throughout; its host matches the machine's configured host.
const std::string Link = "https://nv.example/i1234567";

// Keys that type nothing the burst collects, as the fixture presses them.
const std::string Backspace = "\b";
const std::string Delete = "\x7f";
const std::string Left = "<Left>";
const std::string CombiningAcute = "\xCC\x81";

// True for UTF-8 continuation bytes, so cursor moves and deletions step over whole code points.
bool continuesCodePoint(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0U) == 0x80U;
}

// A field that edits as one does: at its cursor, one code point per Backspace or Delete, and
// tells its watchers of each change.
class FakeField final : public TextEditor {
public:
    std::string contents;
    // Where typing goes: the end of the text unless something put the cursor elsewhere.
    std::optional<std::size_t> cursorAt;
    // Counts calls to replace, the machine's way of editing the field.
    int removals = 0;

    // Identity is the object itself, so only this very field counts as the same editor.
    [[nodiscard]] bool sameAs(const TextEditor& other) const override { return &other == this; }
    [[nodiscard]] std::string text() const override { return contents; }
    // replace goes through edit, so watchers see the machine's removals like any other change.
    void replace(std::size_t begin, std::size_t end, const std::string& text) override
    {
        ++removals;
        edit(begin, end - begin, text);
    }
    // Watchers are stored weakly: the returned shared_ptr is the subscription, and once its holder
    // drops it, the callback is skipped.
    [[nodiscard]] std::shared_ptr<void> watch(std::function<void(const TextEdit&)> onEdit) override
    {
        auto watcher = std::make_shared<std::function<void(const TextEdit&)>>(std::move(onEdit));
        m_watchers.push_back(watcher);
        return watcher;
    }

    // An unset cursor means the end, and a stored place beyond the text is clamped to the end.
    [[nodiscard]] std::size_t cursor() const { return std::min(cursorAt.value_or(contents.size()), contents.size()); }
    void type(const std::string& characters)
    {
        const std::size_t at = cursor();
        edit(at, 0, characters);
        moveTo(at + characters.size());
    }
    void backspace()
    {
        const std::size_t at = cursor();
        if (at > 0) {
            // Backspace removes every byte of the code point before the cursor.
            const std::size_t from = previous(at);
            edit(from, at - from, "");
            moveTo(from);
        }
    }
    void forwardDelete()
    {
        const std::size_t at = cursor();
        std::size_t to = at;
        // Takes the byte at the cursor and each continuation byte after it, so one whole code
        // point goes.
        while (to < contents.size() && (to == at || continuesCodePoint(contents[to]))) {
            ++to;
        }
        edit(at, to - at, "");
        moveTo(at);
    }
    void left() { moveTo(previous(cursor())); }

private:
    [[nodiscard]] std::size_t previous(std::size_t at) const
    {
        // Steps back at least one byte, then past continuation bytes to the code point's first
        // byte; at 0 it stays 0.
        do {
            at = at > 0 ? at - 1 : 0;
        } while (at > 0 && continuesCodePoint(contents[at]));
        return at;
    }
    void moveTo(std::size_t at)
    {
        // An unset cursor stays unset while it sits at the end, so typing keeps following the end;
        // once moved elsewhere, the place is stored.
        if (cursorAt || at != contents.size()) {
            cursorAt = at;
        }
    }
    void edit(std::size_t position, std::size_t removed, const std::string& added)
    {
        // The removed text is captured before the replace, so watchers learn what left as well as
        // what came.
        const TextEdit change{position, contents.substr(position, removed), added};
        contents.replace(position, removed, added);
        for (const auto& watcher : m_watchers) {
            // Expired watchers are skipped, not erased.
            if (const auto live = watcher.lock()) {
                (*live)(change);
            }
        }
    }

    std::vector<std::weak_ptr<std::function<void(const TextEdit&)>>> m_watchers;
};

// The one field of these tests, with the focus or without.
class FakeEditor final : public FocusedEditor {
public:
    bool focused = false;
    std::shared_ptr<FakeField> field = std::make_shared<FakeField>();
    // A reference into the field, so tests set and read its text directly.
    std::string& contents = field->contents;

    // Without focus, editor() returns null, as when no text field has focus.
    [[nodiscard]] std::shared_ptr<TextEditor> editor() const override { return focused ? field : nullptr; }
};

class ScanBurstMachineTest : public ::testing::Test {
protected:
    ScanBurstMachineTest()
    {
        // The callbacks are, in order: a scan found, noise heard, release the held keys in the
        // order they were held, and drop the held keys.
        machine.setCallbacks({[this](const std::string& text) { scans.push_back(text); },
                              [this](const std::string& text) { noise.push_back(text); },
                              [this] {
                                  for (const std::string& key : held) {
                                      deliver(key);
                                  }
                                  held.clear();
                              },
                              [this] { held.clear(); }});
    }

    // What the application does with a delivered key: the focused field types it or edits by
    // it; Return ends up in `returnsDelivered`.
    void deliver(const std::string& key)
    {
        FakeField& field = *editor.field;
        // Return is counted whether or not a field has focus; other keys reach the field only when
        // it has focus.
        if (key == "\r") {
            ++returnsDelivered;
        }
        else if (!editor.focused) {
        }
        else if (key == Backspace) {
            field.backspace();
        }
        else if (key == Delete) {
            field.forwardDelete();
        }
        else if (key == Left) {
            field.left();
        }
        else {
            field.type(key);
        }
    }

    Verdict press(const std::string& key, bool shortcut = false)
    {
        ScanKey scanKey;
        scanKey.finishing = key == "\r";
        // Left carries no characters, like any key that types nothing.
        scanKey.characters = key == Left ? std::string() : key;
        scanKey.shortcut = shortcut;
        const Verdict verdict = machine.handle(scanKey);
        verdicts.push_back(verdict);
        // A swallowed key gets no further action: it is gone.
        if (verdict == Verdict::Deliver) {
            deliver(key);
        }
        else if (verdict == Verdict::Hold) {
            held.push_back(key);
        }
        return verdict;
    }

    // Lets time pass: the clock, the timers and the main queue.
    void wait(std::chrono::milliseconds by)
    {
        // Moves the clock first, then fires the timers due by the new time, then runs whatever
        // those timers posted to the main queue.
        clock.advance(by);
        scheduler.advance(by);
        executor.runAll();
    }

    // Types each character `gap` after the previous key.
    void type(const std::string& text, std::chrono::milliseconds gap)
    {
        // Each key waits first, so the first character also comes gap after whatever came before
        // it.
        for (char c : text) {
            wait(gap);
            press(std::string(1, c));
        }
    }

    [[nodiscard]] std::size_t count(Verdict verdict) const
    {
        return static_cast<std::size_t>(std::count(verdicts.begin(), verdicts.end(), verdict));
    }

    platform::FakeClock clock{platform::TimePoint{} + 1000h};
    platform::ManualOneShotScheduler scheduler;
    platform::ManualExecutor executor;
    FakeEditor editor;
    // Declared after the clock, scheduler, executor and editor, so all of them exist before the
    // machine is constructed with them.
    ScanBurstMachine machine{"nv.example", clock, scheduler, executor, editor};
    std::vector<std::string> scans;
    std::vector<std::string> noise;
    std::vector<std::string> held;
    std::vector<Verdict> verdicts;
    int returnsDelivered = 0;
};

// With no focused field nothing is held: every key, Return included, is swallowed, and the one
// scan is reported once.
TEST_F(ScanBurstMachineTest, FastScanWithReturn_NoEditor_AllSwallowedAndScannedOnce)
{
    wait(2s);
    type(Link, 10ms);
    wait(10ms);
    EXPECT_EQ(press("\r"), Verdict::Swallow);
    EXPECT_EQ(count(Verdict::Swallow), Link.size() + 1);
    wait(1s);
    EXPECT_EQ(scans, std::vector<std::string>{Link});
    EXPECT_EQ(returnsDelivered, 0);
}

TEST_F(ScanBurstMachineTest, FastScanWithReturn_EditorFocused_FirstCharacterTakenBackFieldKept)
{
    // With a field focused, the first key is delivered and the rest held. On Return the held keys
    // are dropped, the delivered 'h' is taken back, and the field's own 'note: ' stays.
    editor.focused = true;
    editor.contents = "note: ";
    wait(2s);
    type(Link, 10ms);
    // The first key of a burst is never fast; the rest are held back.
    EXPECT_EQ(editor.contents, "note: h");
    EXPECT_EQ(held.size(), Link.size() - 1);
    wait(10ms);
    EXPECT_EQ(press("\r"), Verdict::Swallow);
    EXPECT_EQ(editor.contents, "note: ");
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(scans, std::vector<std::string>{Link});
    EXPECT_EQ(returnsDelivered, 0);
}

TEST_F(ScanBurstMachineTest, FastScanWithoutReturn_ScannedQuarterSecondAfterLastKey)
{
    // Without Return the burst ends 250 ms after its last key: nothing is reported at 240 ms, and
    // the scan arrives at 250 ms.
    editor.focused = true;
    wait(2s);
    type(Link, 10ms);
    wait(240ms);
    EXPECT_TRUE(scans.empty());
    wait(10ms);
    EXPECT_EQ(scans, std::vector<std::string>{Link});
    EXPECT_EQ(editor.contents, "");
    // The held keys were dropped, never typed.
    wait(1s);
    EXPECT_EQ(editor.contents, "");
}

TEST_F(ScanBurstMachineTest, LinkTypedByHandThenReturn_FieldGetsItAllThenItsLastOccurrenceGoes)
{
    // At 120 ms gaps every key is delivered as hand typing, yet Return still finds a link in the
    // burst. Return is swallowed and the last copy of the link leaves the field, so the earlier
    // copy stays.
    editor.focused = true;
    editor.contents = Link + " and ";
    wait(2s);
    type(Link, 120ms);
    EXPECT_EQ(count(Verdict::Deliver), Link.size());
    wait(120ms);
    EXPECT_EQ(press("\r"), Verdict::Swallow);
    EXPECT_EQ(editor.contents, Link + " and ");
    EXPECT_EQ(scans, std::vector<std::string>{Link});
}

TEST_F(ScanBurstMachineTest, ReturnByHandWithoutBurst_Delivered)
{
    // A lone Return with nothing collected is delivered, focused or not, and reports nothing.
    editor.focused = true;
    wait(2s);
    EXPECT_EQ(press("\r"), Verdict::Deliver);
    editor.focused = false;
    wait(2s);
    EXPECT_EQ(press("\r"), Verdict::Deliver);
    EXPECT_TRUE(scans.empty());
    EXPECT_TRUE(noise.empty());
}

TEST_F(ScanBurstMachineTest, KeysJustBeforeScan_ReachScanInFront)
{
    wait(2s);
    // Keys 300 ms apart, and then about 410 ms before the first scanner key, still join the same
    // burst.
    type("ab", 300ms);
    wait(400ms);
    type(Link, 10ms);
    wait(10ms);
    press("\r");
    EXPECT_EQ(scans, std::vector<std::string>{"ab" + Link});
}

TEST_F(ScanBurstMachineTest, BurstBeyondThreeHundredCharacters_KeepsNewestOnly)
{
    wait(2s);
    // The link at the start is pushed out by what follows.
    type(Link + std::string(300, 'x'), 10ms);
    wait(10ms);
    press("\r");
    EXPECT_TRUE(scans.empty());
    // The link at the end of a long burst survives; the buffer holds its last 300 characters.
    wait(2s);
    type(std::string(400, 'y') + Link, 10ms);
    EXPECT_EQ(text::characterCount(machine.buffer()), 300u);
    wait(10ms);
    press("\r");
    ASSERT_EQ(scans.size(), 1u);
    // The result is 300 minus the link's length in y's, then the link.
    EXPECT_EQ(scans[0], std::string(300 - Link.size(), 'y') + Link);
}

TEST_F(ScanBurstMachineTest, BurstsWithoutLink_NoiseOnlyWhenFastAndTenOrMore)
{
    struct Case {
        const char* name;
        std::string text;
        std::chrono::milliseconds gap;
        bool reported;
    };
    // Without a link, a burst is noise only when it had 10 or more characters and came fast.
    // Twelve keys at 10 ms are reported and Return is swallowed; nine are too few, and 60 ms gaps
    // are too slow.
    const Case cases[] = {
        {"12 fast", "ABCDEFGHIJKL", 10ms, true},
        {"9 fast", "ABCDEFGHI", 10ms, false},
        {"12 at 60 ms", "ABCDEFGHIJKL", 60ms, false},
    };
    for (const auto& c : cases) {
        noise.clear();
        verdicts.clear();
        wait(2s);
        type(c.text, c.gap);
        wait(c.gap);
        const Verdict onReturn = press("\r");
        EXPECT_EQ(noise.size(), c.reported ? 1u : 0u) << c.name;
        if (c.reported) {
            EXPECT_EQ(noise[0], c.text) << c.name;
            EXPECT_EQ(onReturn, Verdict::Swallow) << c.name;
        }
        EXPECT_TRUE(scans.empty()) << c.name;
    }
    EXPECT_EQ(ScanBurstMachine::noiseStatus(std::string(100, 'x')),
              "Scanner heard 100 characters — not an invoice QR.");
    // Characters as people count them: an accented letter and a flag are one each.
    EXPECT_EQ(ScanBurstMachine::noiseStatus("e\xCC\x81\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8"),
              "Scanner heard 2 characters — not an invoice QR.");
}

TEST_F(ScanBurstMachineTest, ShortcutsAndUnprintableKeys_NeverCollectedAlwaysDelivered)
{
    // A shortcut, a space and a tab in the middle of a burst are delivered and not collected, so
    // the two halves of the link still join into one scan.
    wait(2s);
    type(Link.substr(0, 10), 10ms);
    wait(10ms);
    EXPECT_EQ(press("c", true), Verdict::Deliver);
    wait(10ms);
    EXPECT_EQ(press(" "), Verdict::Deliver);
    wait(10ms);
    EXPECT_EQ(press("\t"), Verdict::Deliver);
    type(Link.substr(10), 10ms);
    wait(10ms);
    press("\r");
    EXPECT_EQ(scans, std::vector<std::string>{Link});
}

TEST_F(ScanBurstMachineTest, KeysTypedJustBeforeScan_TakenBackWithItTheFieldsOwnTextKept)
{
    editor.focused = true;
    editor.contents = "x h";
    wait(2s);
    // Typed by hand just before the scan: same burst, and in the field.
    type("ab", 300ms);
    wait(300ms);
    type(Link, 10ms);
    // The field holds its own 'x h', the hand-typed 'ab' and the scan's delivered first letter;
    // the rest of the scan is held.
    EXPECT_EQ(editor.contents, "x habh");
    wait(10ms);
    press("\r");
    ASSERT_EQ(scans, std::vector<std::string>{"ab" + Link});
    // The "h" before them was the field's own, though it reads as the scan's first letter.
    EXPECT_EQ(editor.contents, "x h");
}

// Whatever the cursor's place and whatever keys come between, each key of the scan is taken back
// from where it landed and the field's own text stays as it was.
TEST_F(ScanBurstMachineTest, ScanWithKeysAndClicksBetween_TakesBackExactlyItsOwnCharacters)
{
    const std::string start = Link.substr(0, 13);
    const std::string rest = Link.substr(13);
    // Scanner keys come 10 ms apart; the keys between, and the first scanner key after them,
    // as the row says.
    const auto scanStart = [&] {
        wait(2s);
        type(start, 10ms);
    };
    const auto scanRestAndReturn = [&](std::chrono::milliseconds gap) {
        wait(gap);
        // The first remaining key comes right after the row's gap, and the rest follow at 10 ms.
        type(rest.substr(0, 1), 0ms);
        type(rest.substr(1), 10ms);
        wait(10ms);
        press("\r");
    };
    struct Case {
        const char* name;
        std::string before;
        std::optional<std::size_t> cursor;
        std::function<void()> keys;
        std::string scanned;
        std::string after;
    };
    // Each row sets the field's text and cursor, runs its keys, and expects one scan and the field
    // back at its starting text.
    const Case cases[] = {
        {"cursor inside the field's text", "Ann Smith", 4,
         [&] {
             scanStart();
             scanRestAndReturn(10ms);
         },
         Link, "Ann Smith"},
        {"Backspace within the burst", "Coins", std::nullopt,
         [&] {
             scanStart();
             wait(10ms);
             press(Backspace);
             scanRestAndReturn(10ms);
         },
         Link, "Coins"},
        // What Backspace took of the scan is the clerk's own letter's place now.
        {"Backspace within the burst, the clerk's text after the cursor", "x-ray", 0,
         [&] {
             scanStart();
             wait(10ms);
             press(Backspace);
             scanRestAndReturn(10ms);
         },
         Link, "x-ray"},
        {"cursor key then Delete within the burst", "Coins", std::nullopt,
         [&] {
             scanStart();
             wait(10ms);
             press(Left);
             wait(10ms);
             press(Delete);
             scanRestAndReturn(10ms);
         },
         Link, "Coins"},
        {"cursor key then a slow scanner key", "Coins", std::nullopt,
         [&] {
             scanStart();
             wait(10ms);
             press(Left);
             scanRestAndReturn(80ms);
         },
         Link, "Coins"},
        // Keys collected just before a scan are part of it; a space or an accent never is.
        {"space typed by hand just before", "Ann", std::nullopt,
         [&] {
             wait(2s);
             type("ab", 200ms);
             wait(200ms);
             // The space is delivered but never collected, so it stays in the field while 'ab'
             // goes with the scan.
             press(" ");
             wait(200ms);
             type(Link, 10ms);
             wait(10ms);
             press("\r");
         },
         "ab" + Link, "Ann "},
        {"combining accent typed by hand just before", "Cafe", std::nullopt,
         [&] {
             wait(2s);
             type("7", 0ms);
             wait(200ms);
             // The accent is delivered but not collected, so it stays on the field's text while
             // '7' goes with the scan.
             press(CombiningAcute);
             wait(200ms);
             type(Link, 10ms);
             wait(10ms);
             press("\r");
         },
         "7" + Link, "Cafe" + CombiningAcute},
        {"click at the start, then a slow scanner key", "", std::nullopt,
         [&] {
             scanStart();
             wait(10ms);
             // A click releases the held keys into the field at once, and the cursor then moves to
             // the start before the scan goes on.
             machine.releaseHeldNow();
             editor.field->cursorAt = 0;
             scanRestAndReturn(80ms);
         },
         Link, ""},
    };
    editor.focused = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scans.clear();
        editor.contents = c.before;
        // An unset cursor means typing goes to the end.
        editor.field->cursorAt = c.cursor;
        c.keys();
        EXPECT_EQ(scans, std::vector<std::string>{c.scanned});
        EXPECT_EQ(editor.contents, c.after);
        // Nothing held comes later.
        wait(2s);
        EXPECT_EQ(editor.contents, c.after);
    }
}

TEST_F(ScanBurstMachineTest, HandTypingWithFastKeys_HeldKeysArriveInOrder)
{
    // Hand typing with fast gaps: 'e' 40 ms after 'h' is held, and every key after it is held too,
    // even after the 60 ms gap, so their order holds. By 500 ms later they have all landed, and no
    // burst is reported.
    editor.focused = true;
    wait(2s);
    press("h");
    const std::chrono::milliseconds gaps[] = {40ms, 60ms, 40ms, 40ms};
    const std::string rest = "ello";
    for (size_t i = 0; i < rest.size(); ++i) {
        wait(gaps[i]);
        press(std::string(1, rest[i]));
    }
    // "e" came fast and is held; everything after it waits behind it.
    EXPECT_EQ(editor.contents, "h");
    wait(500ms);
    EXPECT_EQ(editor.contents, "hello");
    EXPECT_TRUE(scans.empty());
    EXPECT_TRUE(noise.empty());
}

TEST_F(ScanBurstMachineTest, BackspaceOrReturnAfterHeldKeys_HeldKeysGoFirst)
{
    // A key the machine does not collect, here Backspace or Return, releases the held keys first.
    // So Backspace removes the released 'c' rather than 'a', and Return is delivered after 'xyz'
    // has landed.
    editor.focused = true;
    wait(2s);
    type("abc", 20ms);
    EXPECT_EQ(editor.contents, "a");
    wait(20ms);
    EXPECT_EQ(press("\b"), Verdict::Deliver);
    EXPECT_EQ(editor.contents, "ab");

    editor.contents.clear();
    wait(2s);
    type("xyz", 20ms);
    wait(20ms);
    EXPECT_EQ(press("\r"), Verdict::Deliver);
    EXPECT_EQ(editor.contents, "xyz");
    EXPECT_EQ(returnsDelivered, 1);
}

} // namespace
} // namespace postwick::portal
