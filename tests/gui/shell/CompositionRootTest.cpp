/*
 * Tests that the composition root builds the application from a temporary folder under environment
 * variables scoped to each test, with the session bus address unset. A root finds its problems
 * while it is constructed, before start(), and start() then shows them in a top-level QMessageBox
 * that the tests find by polling the visible windows. Options given at construction, such as
 * updateFailed, change what start() reports. The third test holds the root in a unique_ptr so that
 * its destruction, which stops the scale's thread, can be timed.
 */
#include "app/CompositionRoot.h"

#include <chrono>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

#include "gui/scale/USBScale.h"
#include "gui/state/AppState.h"
#include "gui/updates/UpdateChecker.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/EventWaits.h"

namespace postwick::app {
namespace {

TEST(CompositionRootTest, UnusableLogAndAddressBook_NamedInTheStartUpAlert)
{
    test::TemporaryDirectory dir;
    const std::string data = (dir / "data").string();
    const std::string config = (dir / "no-config.json").string();
    // The data home is a folder inside the temporary directory, and POSTWICK_CONFIG names a file
    // that is never created.
    test::ScopedEnvironment dataHome("XDG_DATA_HOME", data.c_str());
    test::ScopedEnvironment configFile("POSTWICK_CONFIG", config.c_str());
    // No Secret Service: the user's own keyring stays out of reach.
    test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    // Folders where the databases should be: neither can be opened.
    std::filesystem::create_directories(dir / "data" / "Postwick" / "mailing_log.sqlite");
    // A directory where each database file is expected makes both opens fail, which gives the two
    // problems counted below.
    std::filesystem::create_directories(dir / "data" / "Postwick" / "addresses.sqlite");

    CompositionRoot root(dir.path());
    // The problems are already counted before start(), so they are found during construction;
    // start() only shows them.
    ASSERT_EQ(root.problems().size(), 2u);
    root.start();

    QMessageBox* alert = nullptr;
    // The alert appears after start() returns, so every top-level widget is scanned until a
    // visible QMessageBox turns up; waitForEvent returns false if none does in time.
    ASSERT_TRUE(test::waitForEvent([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
                alert = box;
            }
        }
        return alert != nullptr;
    }));
    // The list of problems is in the informative text, so the box's main text is not checked.
    const QString text = alert->informativeText();
    EXPECT_TRUE(text.contains(QStringLiteral("The mailing log (mailing_log.sqlite in the data folder)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The address book (addresses.sqlite in the data folder)")))
        << text.toStdString();
    // Closing the alert keeps it from staying among the top-level widgets that later tests scan.
    alert->close();
}

TEST(CompositionRootTest, UpdateFailed_ReportedAtStartWithTheRunningVersion)
{
    test::TemporaryDirectory dir;
    const std::string data = (dir / "data").string();
    const std::string config = (dir / "no-config.json").string();
    test::ScopedEnvironment dataHome("XDG_DATA_HOME", data.c_str());
    test::ScopedEnvironment configFile("POSTWICK_CONFIG", config.c_str());
    test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", nullptr);

    CompositionRoot::Options options;
    options.updateFailed = true;
    CompositionRoot root(dir.path(), options);
    root.start();
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(test::waitForEvent([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box != nullptr && box->isVisible()) {
                alert = box;
            }
        }
        return alert != nullptr;
    }));
    // Only the start of the text is checked, and the expected version comes from the updater
    // itself, so the test does not depend on the build's version number.
    EXPECT_TRUE(alert->informativeText().startsWith(
        QStringLiteral("Self-Update: The downloaded update could not be put in place; Postwick %1 is still installed.")
            .arg(QString::fromStdString(root.updater().currentVersion()))))
        << alert->informativeText().toStdString();
    alert->close();
}

TEST(CompositionRootTest, Scale_ListeningFromTheStartAndStoppedWithTheRoot)
{
    test::TemporaryDirectory dir;
    const std::string data = (dir / "data").string();
    const std::string config = (dir / "no-config.json").string();
    test::ScopedEnvironment dataHome("XDG_DATA_HOME", data.c_str());
    test::ScopedEnvironment configFile("POSTWICK_CONFIG", config.c_str());
    test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    // A unique_ptr lets the test choose when the root is destroyed and time it.
    auto root = std::make_unique<CompositionRoot>(dir.path());
    // The real HID source, on a machine without a scale: running, nothing attached.
    EXPECT_FALSE(root->state().scale().connected());
    EXPECT_EQ(root->state().scale().display(), QStringLiteral("No scale"));
    // A short pause lets the scale's thread run before the root is destroyed.
    QTest::qWait(50);
    // Its thread stops and joins with the root, whatever round it is in. (How promptly a stop
    // cuts a round's pause short is the watcher's own test; a busy machine adds seconds here.)
    const auto started = std::chrono::steady_clock::now();
    root.reset();
    // The 20 s bound allows for a slow machine; it checks that destruction stops and joins the
    // thread rather than how fast it does so.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

} // namespace
} // namespace postwick::app
