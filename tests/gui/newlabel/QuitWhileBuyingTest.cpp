// Quitting while a label is being bought: a child copy of this program buys through the main
// window against its own carrier stand-in, which holds the purchase; the child is told to quit
// (Ctrl+Q, also after Sign Out handed the purchase over; the close button; SIGTERM) and the
// stand-in lets the purchase go only once the child shows that it waits. The parent reads the
// mailing log the child leaves behind.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "NewLabelFixture.h"
#include "gui/common/NullUpdater.h"
#include "gui/newlabel/NewLabelView.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/QuitCoordinator.h"
#include "gui/shell/RootView.h"
#include "gui/shell/SingleWindows.h"
#include "support/ChildTestProcess.h"
#include "support/gui/QuitWaitWatch.h"

namespace postwick::gui::newlabel {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The data home the child buys into, and how it is told to quit.
constexpr const char* childData = "POSTWICK_QUIT_CHILD_DATA";
constexpr const char* childQuit = "POSTWICK_QUIT_CHILD_WAY";

} // namespace

// The child: the application's main window over the state, quitting while it buys. Skipped in
// an ordinary run.
class QuitWhileBuyingChild : public NewLabelModelTest {
protected:
    QuitWhileBuyingChild()
        : NewLabelModelTest({}, dataFolder())
    {
    }

    static std::optional<fs::path> dataFolder()
    {
        const char* folder = std::getenv(childData);
        return folder != nullptr ? std::optional<fs::path>(folder) : std::nullopt;
    }
};

TEST_F(QuitWhileBuyingChild, BuysAndQuits)
{
    if (!dataFolder() || !test::ChildTestProcess::isChild()) {
        GTEST_SKIP() << "run by QuitWhileBuyingTest";
    }
    const std::string way = std::getenv(childQuit) != nullptr ? std::getenv(childQuit) : "";
    shell::QuitCoordinator quit(state->labelPurchases());
    NullUpdater updater;
    shell::SingleWindows windows(*state);
    shell::MainWindow window(*state, updater, windows, quit);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // A child shares the machine with its parent's web engine and stand-ins: generous limits.
    state->setTimings(patientTimings());
    ASSERT_TRUE(signInAndWait(state::testing::User, state::testing::Password, false));
    ASSERT_EQ(state->flow(), state::AppFlow::Main) << state->loginError().value_or(QString()).toStdString();
    NewLabelView* page = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QWidget* content = window.rootView().content();
            page = content != nullptr ? content->findChild<NewLabelView*>() : nullptr;
            return page != nullptr;
        },
        60000));
    NewLabelModel& form = page->model();
    form.setShipDate(std::chrono::system_clock::now());
    completeForm(form);
    run(form.fetchRates(false));
    ASSERT_TRUE(form.selectedRateID());

    gate("/transactions*");
    auto* buy = page->findChild<QAbstractButton*>(QStringLiteral("buyPushButton"));
    ASSERT_NE(buy, nullptr);
    QTest::mouseClick(buy, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return carrierCount("POST /transactions/") == 1; }, 60000));

    // Once the child shows that it waits, the stand-in answers the purchase.
    const test::QuitWaitWatch watch([&](QWidget& waiting) {
        auto* finishing = waiting.findChild<QLabel*>(QStringLiteral("finishingLabel"));
        test::ChildTestProcess::reportLine("waiting " +
                                           (finishing != nullptr ? finishing->text().toStdString() : std::string()));
        release();
    });
    if (way == "signout then shortcut") {
        // The clerk signs out first: the page hands its purchase over and goes.
        const QPointer<NewLabelView> gone(page);
        auto* signOut = window.rootView().content()->findChild<QAbstractButton*>(QStringLiteral("signOutHeaderButton"));
        ASSERT_NE(signOut, nullptr);
        QTest::mouseClick(signOut, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, 60000));
        ASSERT_EQ(state->labelPurchases().recipients(), QStringList{QStringLiteral("Ann Lee")});
    }
    if (way == "shortcut" || way == "signout then shortcut") {
        QTimer::singleShot(0, [&] { QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier); });
    }
    else if (way == "close") {
        QTimer::singleShot(0, [&] { window.close(); });
    }
    else {
        // The parent sends the signal.
        test::ChildTestProcess::reportLine("buying");
    }
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(watch.reported());
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
}

class QuitWhileBuyingTest : public NewLabelModelTest {
protected:
    // Runs a child that buys into this test's data folder and quits the given way; the child
    // must end on its own, after the purchase.
    void buyAndQuit(const std::string& way)
    {
        const fs::path childTemporary = dir / "child";
        fs::create_directories(childTemporary);
        test::ChildTestProcess child("QuitWhileBuyingChild.BuysAndQuits",
                                     {std::string(childData) + "=" + (dir / "data").string(),
                                      std::string(childQuit) + "=" + way, "TMPDIR=" + childTemporary.string()});
        if (way == "signal") {
            ASSERT_EQ(child.readLine(90s), std::optional<std::string>("buying"));
            ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
        }
        // The child does not end at the quit: it waits and says for what.
        const std::optional<std::string> waiting = child.readLine(90s);
        ASSERT_TRUE(waiting) << "the child ended (or hung) without waiting for the purchase";
        EXPECT_EQ(*waiting, "waiting Finishing the label for Ann Lee…");

        const std::optional<int> status = child.waitForExit(90s);
        ASSERT_TRUE(status) << "the child did not end after the purchase";
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
        const auto stored = log->rows("", 100);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_FALSE(stored.front().transactionID.empty());
        EXPECT_EQ(stored.front().recipient, "ANN LEE, " + recipient().oneLine());
    }
};

TEST_F(QuitWhileBuyingTest, CtrlQWhileTheCarrierHoldsThePurchase_EndsOnlyOnceTheRowIsStored)
{
    buyAndQuit("shortcut");
}

TEST_F(QuitWhileBuyingTest, MainWindowClosedWhileTheCarrierHoldsThePurchase_EndsOnlyOnceTheRowIsStored)
{
    buyAndQuit("close");
}

TEST_F(QuitWhileBuyingTest, CtrlQAfterSignOutWhileTheCarrierHoldsThePurchase_EndsOnlyOnceTheRowIsStored)
{
    buyAndQuit("signout then shortcut");
}

TEST_F(QuitWhileBuyingTest, SigtermWhileTheCarrierHoldsThePurchase_EndsOnlyOnceTheRowIsStored)
{
    buyAndQuit("signal");
}

} // namespace postwick::gui::newlabel
