// The application quitting while workers still wait: one on a print scheduler that never
// answers, one handing a document to the viewer through the main thread. A child copy of
// this program runs the composition root and quits with Ctrl+Q; it must end on its own.
#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QApplication>
#include <QDesktopServices>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include "app/CompositionRoot.h"
#include "core/printing/LabelPrinter.h"
#include "gui/shell/MainWindow.h"
#include "gui/state/AppState.h"
#include "support/ChildTestProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentListener.h"
#include "support/TemporaryDirectory.h"

namespace postwick::app {
namespace {

using namespace std::chrono_literals;

const std::string zebraQueue = "Zebra_ZD420";

TEST(QuitChild, QuitsWhileWorkersWait)
{
    if (!test::ChildTestProcess::isChild()) {
        GTEST_SKIP() << "run by Quit_WhileAWorkerHandsOverAndLprWaits_TheProcessEndsPromptly";
    }
    test::TemporaryDirectory dir;
    const std::string data = (dir / "data").string();
    const std::string config = (dir / "no-config.json").string();
    test::ScopedEnvironment dataHome("XDG_DATA_HOME", data.c_str());
    test::ScopedEnvironment configFile("POSTWICK_CONFIG", config.c_str());
    test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    test::SilentListener scheduler;
    test::ScopedEnvironment server("CUPS_SERVER", scheduler.address().c_str());

    auto root = std::make_unique<CompositionRoot>(dir.path());
    root->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root->window()));
    QApplication::setActiveWindow(&root->window());
    const printing::LabelPrinter& printer = root->state().labelPrinter();

    // A label on its way to the Zebra queue: the spooler's tools wait for an answer.
    QThreadPool::globalInstance()->start([&printer] {
        try {
            printer.printZPL(printing::LabelPrinter::testZPL(), zebraQueue);
        }
        catch (const std::exception&) {
        }
    });
    ASSERT_TRUE(scheduler.waitForRequestNaming(zebraQueue, 60s));

    // Ctrl+Q while a worker hands a document (no document queue: the viewer) to the main thread.
    QTimer::singleShot(0, [&printer, &root] {
        QThreadPool::globalInstance()->start([&printer] {
            try {
                printer.printPDF("%PDF-1.4\n%%EOF\n", "");
            }
            catch (const std::exception&) {
            }
        });
        QTest::keyClick(&root->window(), Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_EQ(QApplication::exec(), 0);

    // What main() does after the loop: the root goes, and the process with it.
    const auto quit = std::chrono::steady_clock::now();
    root.reset();
    const auto teardown =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit);
    test::ChildTestProcess::reportLine("teardown " + std::to_string(teardown.count()) + " ms");
    EXPECT_LT(teardown, 5s);
}

TEST(CompositionRootQuit, Quit_WhileAWorkerHandsOverAndLprWaits_TheProcessEndsPromptly)
{
    test::ChildTestProcess child("QuitChild.QuitsWhileWorkersWait", {});
    const std::optional<int> status = child.waitForExit(75s);
    ASSERT_TRUE(status) << "the application did not end after Ctrl+Q";
    EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    const std::optional<std::string> teardown = child.readLine(1s);
    ASSERT_TRUE(teardown);
    RecordProperty("teardown", *teardown);
}

} // namespace
} // namespace postwick::app
