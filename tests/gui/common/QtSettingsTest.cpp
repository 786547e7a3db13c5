/*
 * Checks QtSettings, a typed setting store built on QSettings, against what it leaves on disk. The
 * fixture points the user-scope native settings location at an empty folder. Values written
 * through one or more instances are read back either live or through restarted(), which copies the
 * file into a second, unused folder so the read must come from disk rather than from QSettings'
 * in-process state. The cases cover type round trips, absent keys, hand-written text with and
 * without tags, observer notices across instances and threads, and many writers at once.
 */
#include "gui/common/QtSettings.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTest>
#include <QThread>

#include "support/TemporaryDirectory.h"
#include "support/gui/EventWaits.h"

namespace postwick::gui {
namespace {

using platform::SettingValue;
using StringList = std::vector<std::string>;

// Points the user-scope settings location at a folder of its own, as a fresh installation.
class QtSettingsTest : public ::testing::Test {
protected:
    // Every test's instances read and write under m_folder, so no test sees values left by
    // another.
    QtSettingsTest() { useFolder(m_folder.path()); }

    static void useFolder(const std::filesystem::path& folder)
    {
        // setPath is process-wide and applies only to QSettings objects created after it, so it
        // must run before the QtSettings under test is constructed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder.string()));
    }

    // The file's expected path under m_folder. restarted() and the tests that write or await the
    // file depend on this exact layout.
    [[nodiscard]] std::filesystem::path file() const { return m_folder / "Northvale" / "Postwick.conf"; }

    // A new process reads the file from disk; a copy in a folder never opened before makes
    // QSettings do the same rather than answer from its in-process cache.
    [[nodiscard]] std::unique_ptr<QtSettings> restarted()
    {
        std::filesystem::create_directories(m_restart / "Northvale");
        // copy_file throws if the source does not exist, so a test that calls restarted() also
        // fails if nothing reached file().
        std::filesystem::copy_file(file(), m_restart / "Northvale" / "Postwick.conf");
        // From here on, every QSettings created in the process uses m_restart, including those in
        // later steps of the same test.
        useFolder(m_restart.path());
        return std::make_unique<QtSettings>();
    }

    test::TemporaryDirectory m_folder;
    // m_restart holds nothing until restarted() copies into it, which is why QSettings cannot
    // answer from earlier reads of that folder.
    test::TemporaryDirectory m_restart;
};

TEST_F(QtSettingsTest, Value_AfterRestart_KeepsTypeAndValue)
{
    // Each value is chosen to be easy to confuse once stored as text: text that looks like a bool,
    // a type tag, a variant, a list or a number, and the extreme integers and doubles. A reader
    // that guessed types from the text would get them wrong.
    const std::vector<std::pair<std::string, SettingValue>> cases = {
        {"flag.on", true},
        {"flag.off", false},
        {"text.true", std::string("true")},
        {"text.tagLookalike", std::string("bool:true")},
        {"text.empty", std::string()},
        {"text.comma", std::string("a, b")},
        {"text.variantLookalike", std::string("@Variant(x)")},
        {"text.quoted", std::string("\"quoted\" \\ back")},
        {"text.lines", std::string("line 1\nline 2\r\n\ttab")},
        {"text.spaces", std::string("  padded  ")},
        {"text.unicode", std::string("Zürich ✓ 東京")},
        {"text.number", std::string("42")},
        {"number.zero", std::int64_t{0}},
        {"number.min", std::numeric_limits<std::int64_t>::min()},
        {"number.max", std::numeric_limits<std::int64_t>::max()},
        {"real.tenth", 0.1},
        {"real.tiny", 5e-324},
        {"real.huge", -1.7976931348623157e308},
        {"real.infinity", std::numeric_limits<double>::infinity()},
        {"list.empty", StringList{}},
        {"list.one", StringList{"only"}},
        {"list.tricky", StringList{"a, b", "", "\"q\"", "ü", "list:[]"}},
    };
    {
        // The block ends this instance's life before restarted() copies the file.
        QtSettings settings;
        for (const auto& [key, value] : cases) {
            settings.setValue(key, value);
        }
    }

    const auto settings = restarted();
    for (const auto& [key, value] : cases) {
        // Comparing whole optionals checks which alternative was stored as well as its value, so
        // the text "42" must not come back as an integer.
        EXPECT_EQ(settings->value(key), std::optional<SettingValue>(value)) << key;
    }
    EXPECT_EQ(settings->boolValue("flag.on"), true);
    // The typed getters return nullopt when the stored alternative differs. The text "true" is not
    // a bool and the text "42" is not an int, even though both would convert.
    EXPECT_EQ(settings->boolValue("text.true"), std::nullopt);
    EXPECT_EQ(settings->stringValue("text.true"), "true");
    EXPECT_EQ(settings->boolValue("text.tagLookalike"), std::nullopt);
    EXPECT_EQ(settings->intValue("text.number"), std::nullopt);
}

TEST_F(QtSettingsTest, Value_NotANumber_SurvivesRestart)
{
    // NaN never equals itself, so EXPECT_EQ in the table above would always fail for it. It is
    // checked here with isnan instead.
    QtSettings().setValue("real.nan", std::numeric_limits<double>::quiet_NaN());

    const auto value = restarted()->doubleValue("real.nan");
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(std::isnan(*value));
}

TEST_F(QtSettingsTest, Value_AbsentKey_IsDistinctFromFalseAndEmpty)
{
    {
        QtSettings settings;
        // Before any write the key is absent, and value reports that as nullopt rather than as a
        // false or empty default.
        EXPECT_EQ(settings.value("flag"), std::nullopt);
        EXPECT_EQ(settings.boolValue("flag"), std::nullopt);

        settings.setValue("flag", false);
        settings.setValue("name", std::string());
        settings.setValue("names", StringList{});
        EXPECT_EQ(settings.boolValue("flag"), false);
        EXPECT_EQ(settings.stringValue("name"), "");
        EXPECT_EQ(settings.stringListValue("names"), StringList{});

        // remove makes the key absent again, not merely false.
        settings.remove("flag");
        EXPECT_EQ(settings.value("flag"), std::nullopt);
    }
    const auto settings = restarted();
    EXPECT_EQ(settings->value("flag"), std::nullopt);
    // An empty string is a present value and survives the restart, unlike the removed flag.
    EXPECT_EQ(settings->stringValue("name"), "");
}

TEST_F(QtSettingsTest, SetValue_EventLoopRuns_WritesFileWhileInstanceLives)
{
    QtSettings settings;
    settings.setValue("printer.zebraQueue", std::string("Zebra"));
    // The test polls until the file exists while the instance is still alive, so the write must
    // not wait for the destructor.
    ASSERT_TRUE(test::waitForEvent([&] { return std::filesystem::exists(file()); }));

    EXPECT_EQ(restarted()->stringValue("printer.zebraQueue"), "Zebra");
}

TEST_F(QtSettingsTest, Value_UntaggedOrMalformedText_ReadsAsText)
{
    std::filesystem::create_directories(file().parent_path());
    // The file is written by hand in ini layout. Its values either lack the tags QtSettings writes
    // or carry tags whose payload does not parse.
    std::ofstream(file()) << "[General]\n"
                             "flag=true\n"
                             "count=5\n"
                             "pair=a, b\n"
                             "badNumber=int:twelve\n"
                             "badFlag=bool:yes\n"
                             "badList=\"list:[1,2]\"\n";

    QtSettings settings;
    // Untagged text stays text: "true" and "5" are not promoted to a bool or an int.
    EXPECT_EQ(settings.value("flag"), std::optional<SettingValue>(std::string("true")));
    EXPECT_EQ(settings.boolValue("flag"), std::nullopt);
    EXPECT_EQ(settings.value("count"), std::optional<SettingValue>(std::string("5")));
    // QSettings' ini parsing splits a bare comma-separated value into a string list, so "a, b"
    // reads back as the two strings "a" and "b".
    EXPECT_EQ(settings.value("pair"), std::optional<SettingValue>(StringList{"a", "b"}));
    // A tag whose payload fails to parse falls back to the whole raw text, tag included.
    EXPECT_EQ(settings.stringValue("badNumber"), "int:twelve");
    EXPECT_EQ(settings.stringValue("badFlag"), "bool:yes");
    // The ini parser strips the surrounding quotes before QtSettings looks at the text.
    EXPECT_EQ(settings.stringValue("badList"), "list:[1,2]");
}

TEST_F(QtSettingsTest, Observers_ChangeThroughAnotherInstance_AreCalledWithKey)
{
    QtSettings writer;
    QtSettings reader;
    std::vector<std::string> heard;
    std::optional<std::string> seen;
    // The callback reads through reader during each notice. The second notice, for the removal,
    // therefore finds the key already gone, and seen ends as nullopt.
    const auto id = reader.addObserver([&](const std::string& key) {
        heard.push_back(key);
        seen = reader.stringValue(key);
    });

    writer.setValue("printer.zebraQueue", std::string("Zebra"));
    writer.remove("printer.zebraQueue");
    writer.remove("printer.zebraQueue"); // nothing left to remove: no notice
    // There are two notices, one for the set and one for the first remove. The changes came
    // through writer, yet reader's observer hears them.
    EXPECT_EQ(heard, (std::vector<std::string>{"printer.zebraQueue", "printer.zebraQueue"}));
    EXPECT_EQ(seen, std::nullopt);

    // After removeObserver the callback is not called again, yet reader still sees the newer
    // value.
    reader.removeObserver(id);
    writer.setValue("printer.zebraQueue", std::string("Other"));
    EXPECT_EQ(heard.size(), 2U);
    EXPECT_EQ(reader.stringValue("printer.zebraQueue"), "Other");
}

TEST_F(QtSettingsTest, Observers_RemovedByEarlierObserver_NotCalledAfterwards)
{
    QtSettings settings;
    std::vector<std::string> heard;
    // Stays 0 until the second addObserver returns; the first callback reads it only when a notice
    // arrives, which is after that.
    platform::Settings::ObserverId second = 0;
    // The first observer closes what owns the second, which removes its observer on the way.
    settings.addObserver([&](const std::string&) {
        heard.emplace_back("first");
        // Removing the second observer while a notice is being delivered must skip it in the same
        // round, not only in later rounds.
        settings.removeObserver(second);
    });
    second = settings.addObserver([&](const std::string&) { heard.emplace_back("second"); });

    settings.setValue("printer.rotate180", true);
    EXPECT_EQ(heard, StringList{"first"});
}

TEST_F(QtSettingsTest, Observers_ChangeOnWorkerThread_AreCalledOnMainThread)
{
    QtSettings settings;
    std::vector<std::pair<std::string, QThread*>> heard;
    settings.addObserver([&](const std::string& key) { heard.emplace_back(key, QThread::currentThread()); });

    // The worker has no event loop of its own. The notice arrives later on the main thread, which
    // is why the test waits after join.
    std::thread worker([&] { settings.setValue("scale.enabled", true); });
    worker.join();
    ASSERT_TRUE(test::waitForEvent([&] { return !heard.empty(); }));

    EXPECT_EQ(heard.front().first, "scale.enabled");
    // The application object's thread is the main thread, so this shows the callback was delivered
    // there rather than run on the worker.
    EXPECT_EQ(heard.front().second, QCoreApplication::instance()->thread());
    EXPECT_EQ(settings.boolValue("scale.enabled"), true);
}

TEST_F(QtSettingsTest, SetValue_ManyThreadsAndInstances_KeepsEveryValue)
{
    constexpr int threads = 6;
    constexpr int keysEach = 40;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            // Each thread makes its own instance, so the file sees several writers at once rather
            // than one shared object.
            QtSettings own;
            for (int k = 0; k < keysEach; ++k) {
                // Key "key.t.k" holds t*1000+k; for example key.2.7 holds 2007. Every value is
                // distinct, so a lost or crossed write shows.
                own.setValue("key." + std::to_string(t) + "." + std::to_string(k), std::int64_t{t * 1000 + k});
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }

    // All 6 × 40 = 240 keys must be in the copied file once every worker has finished.
    const auto settings = restarted();
    for (int t = 0; t < threads; ++t) {
        for (int k = 0; k < keysEach; ++k) {
            EXPECT_EQ(settings->intValue("key." + std::to_string(t) + "." + std::to_string(k)), t * 1000 + k);
        }
    }
}

} // namespace
} // namespace postwick::gui
