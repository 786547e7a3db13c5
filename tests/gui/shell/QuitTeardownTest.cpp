// Quitting while the carrier holds a purchase, through the program's own start and teardown: a
// child copy of this program builds the composition root as main() does, signs in through the
// screen, buys through the New Label page, is told to quit (Ctrl+Q, SIGTERM, the window's ✕, or
// Quit & Relaunch into an update it staged through the update prompt), runs the loop to its end
// and destroys the root. The stand-in lets the purchase go only once
// the child shows that it waits. The parent then reads what the child left: the mailing log, the
// tests' cupsd's Zebra queue and the error log; a second child starts again and signs in. Runs
// only with a keyring of its own and the tests' cupsd, as CTest's ShellQuitTeardown does.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/CompositionRoot.h"
#include "core/label/RequestedPurchase.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/CurlHttpTransport.h"
#include "core/platform/ManualExecutor.h"
#include "core/platform/SystemClock.h"
#include "core/printing/LabelPrinter.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/ShipmentLog.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/NewLabelView.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/RootView.h"
#include "gui/state/AppState.h"
#include "gui/state/LabelPurchases.h"
#include "gui/updates/UpdateChecker.h"
#include "support/ChildTestProcess.h"
#include "support/FileLayer.h"
#include "support/SandboxProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentListener.h"
#include "support/SpooledJobs.h"
#include "support/TemporaryDirectory.h"
#include "support/UpdateRelease.h"
#include "support/UpdatesSandbox.h"
#include "support/gui/ApplicationStandIns.h"
#include "support/gui/EventWaits.h"
#include "support/gui/PatientTimings.h"
#include "support/gui/QuitWaitWatch.h"
#include "support/gui/ShownText.h"

namespace postwick::app {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

constexpr const char* staffUser = test::ApplicationStandIns::staffUser;
constexpr const char* staffPassword = test::ApplicationStandIns::staffPassword;
constexpr const char* testToken = "shippo_test_5f0c2a7e9b1d4c3a8e6f7d2b1a0c9e8d7f6a5b4c";

// What the parent tells a child: the program folder, the portal probe's route, the carrier and
// how to quit; for a relaunch, the installation the update replaces and whether the helper
// cannot start.
// A purchase without an invoice is named on the desk by its time, which the child's own clock
// sets: the line as it reads with that time taken out, and nothing when it names no time.
std::optional<std::string> withoutItsTime(const std::optional<std::string>& line)
{
    // " (MM/DD/YY, h:mm AM)"
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t at = line ? line->find(" (") : std::string::npos; at != std::string::npos;
         at = line->find(" (", at + 1)) {
        const std::string_view rest = std::string_view(*line).substr(at + 2);
        const std::size_t close = rest.find(')');
        if (rest.size() >= 9 && digit(rest[0]) && digit(rest[1]) && rest[2] == '/' && rest.substr(8, 2) == ", " &&
            close != std::string_view::npos && rest.substr(0, close).ends_with('M')) {
            return line->substr(0, at) + line->substr(at + 2 + close + 1);
        }
    }
    return std::nullopt;
}

constexpr const char* folderVariable = "POSTWICK_QUIT_FOLDER";
constexpr const char* probeVariable = "POSTWICK_QUIT_PROBE";
constexpr const char* carrierVariable = "POSTWICK_QUIT_CARRIER";
constexpr const char* wayVariable = "POSTWICK_QUIT_WAY";
constexpr const char* installationVariable = "POSTWICK_QUIT_INSTALLATION";
constexpr const char* helperFailsVariable = "POSTWICK_QUIT_HELPER_FAILS";
// A pipe the child holds its error log's writes on until the parent opens it.
constexpr const char* holdLogVariable = "POSTWICK_QUIT_HOLD_LOG";

const char* variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The application as main() builds it, in a child. Given an installation, the updater runs as
// it would from there, and tells the parent when it starts the update's helper and arms the exit.
class ChildApplication {
public:
    ChildApplication()
    {
        CompositionRoot::Options options;
        options.portalProbeConnectTo = {variable(probeVariable)};
        if (const std::string installation = variable(installationVariable); !installation.empty()) {
            options.updateEnvironment = reportingUpdateEnvironment(installation);
        }
        root = std::make_unique<CompositionRoot>(variable(folderVariable), options);
        // A sanitizer build on a busy machine takes longer over the portal than a desk does.
        root->state().setTimings(test::patientTimings());
        root->start();
    }

    [[nodiscard]] gui::state::AppState& state() const { return root->state(); }
    template <typename T>
    [[nodiscard]] T* find(const char* name) const
    {
        return root->window().findChild<T*>(QString::fromLatin1(name));
    }

    // Signs in through the sign-in screen; the New Label page shown afterwards.
    gui::newlabel::NewLabelView* signIn()
    {
        if (!test::waitForEvent([&] { return find<QLineEdit>("passwordLineEdit") != nullptr; })) {
            return nullptr;
        }
        auto* email = find<QLineEdit>("emailLineEdit");
        email->clear();
        QTest::keyClicks(email, QString::fromLatin1(staffUser));
        QTest::keyClicks(find<QLineEdit>("passwordLineEdit"), QString::fromLatin1(staffPassword));
        find<QCheckBox>("rememberCheckBox")->setChecked(false);
        QTest::mouseClick(find<QPushButton>("signInPushButton"), Qt::LeftButton);
        gui::newlabel::NewLabelView* page = nullptr;
        (void)test::waitForSignIn([&] {
            QWidget* content = root->window().rootView().content();
            page = content != nullptr ? content->findChild<gui::newlabel::NewLabelView*>() : nullptr;
            return page != nullptr && page->isVisible();
        });
        return page;
    }

    std::unique_ptr<CompositionRoot> root;

private:
    gui::updates::UpdateEnvironment reportingUpdateEnvironment(const std::filesystem::path& installation)
    {
        auto environment = gui::updates::UpdateEnvironment::forThisProgram(installation / "bin");
        environment.currentVersion = "1.0";
        const bool helperFails = !std::string(variable(helperFailsVariable)).empty();
        environment.startDetached = [this, helperFails, start = environment.startDetached](
                                        const QString& program, const QStringList& arguments) {
            if (helperFails) {
                return QStringLiteral("execve: Permission denied");
            }
            test::ChildTestProcess::reportLine(root->state().labelPurchases().isEmpty()
                                                   ? "helper started, nothing in flight"
                                                   : "helper started while a purchase is in flight");
            return start(program, arguments);
        };
        environment.exitSoon = [exitSoon = environment.exitSoon](std::function<void()> settle) {
            test::ChildTestProcess::reportLine("exit armed");
            exitSoon(std::move(settle));
        };
        return environment;
    }
};

// The update prompt's sheet, when it shows.
QWidget* updateSheet(const ChildApplication& app)
{
    auto* sheet = app.find<QDialog>("updateSheetDialog");
    return sheet != nullptr && sheet->isVisible() ? sheet : nullptr;
}

// The prompt the launch check opened: Update & Restart, and once the update is staged, Not Now.
void stageTheOfferedUpdate(const ChildApplication& app)
{
    ASSERT_TRUE(test::waitForEvent([&] { return updateSheet(app) != nullptr; })) << "no update was offered";
    QTest::mouseClick(updateSheet(app)->findChild<QPushButton*>(QStringLiteral("updatePushButton")), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return app.root->updater().phase() == gui::updates::UpdateChecker::Phase::Ready; }, 120'000))
        << app.root->updater().status().toStdString();
    QTest::mouseClick(updateSheet(app)->findChild<QPushButton*>(QStringLiteral("laterPushButton")), Qt::LeftButton);
    ASSERT_TRUE(test::waitForEvent([&] { return updateSheet(app) == nullptr; }));
}

// Help ▸ Check for Updates… brings the staged update's prompt back.
QPushButton* quitAndRelaunchButton(const ChildApplication& app)
{
    for (QAction* action : app.root->window().findChildren<QAction*>()) {
        if (action->text() == QStringLiteral("Check for Updates…")) {
            action->trigger();
        }
    }
    if (!test::waitForEvent([&] { return updateSheet(app) != nullptr; })) {
        return nullptr;
    }
    auto* button = updateSheet(app)->findChild<QPushButton*>(QStringLiteral("updatePushButton"));
    // A picture of the prompt as it offers the relaunch.
    const QDir folder(QStringLiteral(POSTWICK_SCREENSHOT_DIR));
    if (folder.mkpath(QStringLiteral("."))) {
        (void)updateSheet(app)->grab().save(folder.filePath(QStringLiteral("update-prompt-ready.png")));
    }
    return test::shownText(button->text()) == QStringLiteral("Quit & Relaunch") ? button : nullptr;
}

// "<finishing text>|<note>|placed" or "|unplaced": whether it sits whole and centred on its screen.
std::string describeWaitWindow(const QWidget& window)
{
    const auto* finishing = window.findChild<QLabel*>(QStringLiteral("finishingLabel"));
    const auto* note = window.findChild<QLabel*>(QStringLiteral("quitNoteLabel"));
    const QRect available = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    const bool placed = available.contains(frame) && (frame.center() - available.center()).manhattanLength() <= 2;
    return (finishing != nullptr ? finishing->text().toStdString() : std::string()) + "|" +
           (note != nullptr ? note->text().toStdString() : std::string()) + (placed ? "|placed" : "|unplaced");
}

TEST(QuitTeardownChild, BuysAndQuits)
{
    if (!test::ChildTestProcess::isChild() || std::string(variable(wayVariable)).empty()) {
        GTEST_SKIP() << "run by QuitTeardownTest";
    }
    const std::string way = variable(wayVariable);
    const bool fedex = std::string(variable(carrierVariable)) == "fedex";
    ChildApplication app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.root->window()));
    QApplication::setActiveWindow(&app.root->window());
    gui::state::AppState& state = app.state();
    state.keys().set(testToken, "Desk test");
    state.settings().setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
    if (way == "relaunch") {
        ASSERT_NO_FATAL_FAILURE(stageTheOfferedUpdate(app));
    }
    gui::newlabel::NewLabelView* page = app.signIn();
    ASSERT_NE(page, nullptr) << state.loginError().value_or(QString()).toStdString();
    ASSERT_TRUE(test::waitForEvent([&] { return state.keyMode() == gui::state::KeyMode::Test; }));

    gui::newlabel::NewLabelModel& form = page->model();
    form.setShipDate(std::chrono::system_clock::now());
    if (fedex) {
        form.switchCarrier(shipping::Carrier::Fedex);
        state.setDraftTo({"Marie Roy", "", "1 Rue Peel", "", "Montreal", "QC", "H3A 1T1", "CA", "+1 514 555 0100", ""});
        shipping::CustomsInfo customs = form.customs();
        customs.itemType = shipping::CustomsItemType::ReadingMaterial;
        customs.quantity = "3";
        customs.value = "12.50";
        form.setCustoms(customs);
    }
    else {
        state.setDraftTo({"Ann Lee", "", "12 Oak St", "", "San Francisco", "CA", "94117", "US", "", ""});
    }
    form.setWeightLb("2");
    form.setDimLength("10");
    form.setDimWidth("6");
    form.setDimHeight("4");
    QCoro::waitFor(form.fetchRates(fedex));
    ASSERT_TRUE(form.selectedRateID()) << (form.banner() ? form.banner()->text : "");

    auto* buy = page->findChild<QAbstractButton*>(QStringLiteral("buyPushButton"));
    ASSERT_NE(buy, nullptr);
    QTest::mouseClick(buy, Qt::LeftButton);
    ASSERT_FALSE(state.labelPurchases().isEmpty());
    test::ChildTestProcess::reportLine("buying");
    if (way == "kill") {
        // Killed by the parent while the spooler holds the label.
        (void)QApplication::exec();
        return;
    }
    // The error log's file cannot be written until the parent says so.
    std::thread releaseLog;
    if (const std::string pipe = variable(holdLogVariable); !pipe.empty()) {
        test::FileLayer::holdSyncs(std::filesystem::canonical(app.root->paths().dataFolder()), ".error_log.json");
        releaseLog = std::thread([pipe] {
            (void)std::ifstream(pipe).get();
            test::FileLayer::releaseSyncs();
        });
        releaseLog.detach();
    }

    // Once the child shows that it waits, the parent lets the stand-in answer.
    const test::QuitWaitWatch watch([](QWidget& waiting) {
        test::ChildTestProcess::reportLine("waiting " + describeWaitWindow(waiting));
        // A picture of the screen as the wait window opens on it.
        const QDir folder(QStringLiteral(POSTWICK_SCREENSHOT_DIR));
        if (folder.mkpath(QStringLiteral("."))) {
            (void)waiting.screen()->grabWindow(0).save(folder.filePath(QStringLiteral("quit-wait.png")));
        }
    });
    if (way == "shortcut") {
        QTimer::singleShot(0, [&] { QTest::keyClick(&app.root->window(), Qt::Key_Q, Qt::ControlModifier); });
    }
    else if (way == "close") {
        QTimer::singleShot(0, [&] { app.root->window().close(); });
    }
    else if (way == "relaunch") {
        QPushButton* relaunch = quitAndRelaunchButton(app);
        ASSERT_NE(relaunch, nullptr);
        QTimer::singleShot(0, [relaunch] { QTest::mouseClick(relaunch, Qt::LeftButton); });
    }
    // "signal": the parent sends SIGTERM.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(watch.reported());
    // What main() does after the loop.
    app.root.reset();
    test::ChildTestProcess::reportLine("ended");
}

TEST(QuitTeardownChild, RelaunchesWithNothingBought)
{
    if (!test::ChildTestProcess::isChild() || std::string(variable(wayVariable)) != "relaunch-idle") {
        GTEST_SKIP() << "run by QuitTeardownTest";
    }
    ChildApplication app;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.root->window()));
    ASSERT_NO_FATAL_FAILURE(stageTheOfferedUpdate(app));
    QPushButton* relaunch = quitAndRelaunchButton(app);
    ASSERT_NE(relaunch, nullptr);
    QTimer::singleShot(0, [&app, relaunch] {
        QTest::mouseClick(relaunch, Qt::LeftButton);
        const gui::updates::UpdateChecker& updater = app.root->updater();
        const bool shown = app.root->window().isVisible();
        test::ChildTestProcess::reportLine(
            std::string("pressed: window ") + (shown ? "shown" : "closed") + ", " +
            (updater.phase() == gui::updates::UpdateChecker::Phase::Ready ? "ready" : "not ready") + ", " +
            updater.status().toStdString());
        if (shown) {
            // Left running: the clerk quits it, once what went wrong is in the error log.
            QTimer::singleShot(0, [&app] { app.root->window().close(); });
        }
    });
    EXPECT_EQ(QApplication::exec(), 0);
    app.root.reset();
    test::ChildTestProcess::reportLine("ended");
}

TEST(QuitTeardownChild, StartsAgainAndSignsIn)
{
    if (!test::ChildTestProcess::isChild() || std::string(variable(folderVariable)).empty() ||
        !std::string(variable(wayVariable)).empty()) {
        GTEST_SKIP() << "run by QuitTeardownTest";
    }
    ChildApplication app;
    gui::newlabel::NewLabelView* page = app.signIn();
    ASSERT_NE(page, nullptr) << app.state().loginError().value_or(QString()).toStdString();
    // The desk's notices as the page shows them, one per line, each then closed as a clerk who
    // has read it closes it.
    QCoreApplication::processEvents();
    std::string shown;
    for (const QLabel* line : page->findChildren<QLabel*>(QStringLiteral("deskNoticeLabel"))) {
        shown += (shown.empty() ? "" : " | ") + line->text().toStdString();
    }
    test::ChildTestProcess::reportLine("notices " + (shown.empty() ? std::string("none") : shown));
    while (auto* close = page->findChild<QPushButton*>(QStringLiteral("closeNoticeButton"))) {
        QTest::mouseClick(close, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    app.root.reset();
}

class QuitTeardownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("POSTWICK_REAL_KEYRING") == nullptr || std::getenv("POSTWICK_TEST_CUPS_JOBS") == nullptr) {
            GTEST_SKIP() << "needs a keyring of its own and the tests' cupsd: run as ShellQuitTeardown";
        }
        // The children's settings and data are this test's only.
        m_childVariables = {
            "POSTWICK_CONFIG=" + m_standIns.configFile.string(),
            "XDG_DATA_HOME=" + (m_dir / "data").string(),
            "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
            std::string(folderVariable) + "=" + m_dir.path().string(),
            std::string(probeVariable) + "=" + m_standIns.probeConnectTo(),
        };
    }

    void carrierControl(const std::string& path, const nlohmann::json& body)
    {
        platform::HttpRequest request;
        request.method = "POST";
        request.url = m_sandbox.origin("carrier-api") + path;
        request.headers = {{"Content-Type", "application/json"}};
        request.body = body.dump();
        ASSERT_EQ(m_transport.send(request).status, 200) << path;
    }

    // Whether a request waits at the stand-in's gate within a minute.
    [[nodiscard]] bool heldAtTheStandIn()
    {
        platform::HttpRequest request;
        request.url = m_sandbox.origin("carrier-api") + "/__control/held?count=1&ms=3000";
        for (int asked = 0; asked < 20; ++asked) {
            if (nlohmann::json::parse(m_transport.send(request).body).value("held", 0) >= 1) {
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] int purchasesAtTheStandIn()
    {
        platform::HttpRequest request;
        request.url = m_sandbox.origin("carrier-api") + "/__control/requests";
        int count = 0;
        for (const auto& seen : nlohmann::json::parse(m_transport.send(request).body)) {
            count += seen.value("method", "") == "POST" && seen.value("path", "") == "/transactions/" ? 1 : 0;
        }
        return count;
    }

    // A v1.0 installation of its own for a child to relaunch from, an update server offering
    // a signed v2.0 whose program leaves a mark when started, and a configuration naming both:
    // the child's variables.
    [[nodiscard]] std::vector<std::string> relaunchVariables()
    {
        namespace fs = std::filesystem;
        const fs::path installation = m_dir / "opt" / "Postwick.app";
        fs::remove_all(m_dir / "opt");
        fs::remove(relaunchedMark());
        fs::create_directories(installation / "bin");
        platform::AppPaths::writeAtomically(installation / "VERSION", "1.0\n");
        const fs::path served = m_dir / "served";
        if (!m_updates) {
            fs::create_directories(served);
            m_updates.emplace(served);
            m_release.emplace(m_dir.path());
        }
        const fs::path zip = served / "Postwick-2.0.zip";
        test::UpdateRelease::writeZip(
            zip, test::UpdateRelease::app("2.0", "#!/bin/sh\necho \"$0\" > '" + relaunchedMark().string() + "'\n"));
        m_release->sign(zip);
        platform::AppPaths::writeAtomically(served / "feed.json",
                                            nlohmann::json{{"version", "2.0"},
                                                           {"url", m_updates->url("/files/Postwick-2.0.zip")},
                                                           {"size", fs::file_size(zip)}}
                                                .dump());
        nlohmann::json config = nlohmann::json::parse(std::ifstream(m_standIns.configFile));
        config["updateFeedUrl"] = m_updates->url("/files/feed.json");
        config["updatePublicKey"] = m_release->publicKey();
        const fs::path configFile = m_dir / "config-with-updates.json";
        std::ofstream(configFile) << config.dump();

        std::vector<std::string> variables;
        for (const std::string& given : m_childVariables) {
            variables.push_back(given.rfind("POSTWICK_CONFIG=", 0) == 0 ? "POSTWICK_CONFIG=" + configFile.string()
                                                                        : given);
        }
        variables.push_back(std::string(installationVariable) + "=" + installation.string());
        return variables;
    }

    // What the relaunched version writes when it starts.
    [[nodiscard]] std::filesystem::path relaunchedMark() const { return m_dir / "relaunched"; }

    // A child buys for the carrier and quits the given way while the stand-in holds the
    // purchase; it must end on its own, after the purchase, through the whole teardown. A
    // relaunch starts the update's helper only then, and the helper starts the new version
    // once the child has ended.
    void buyAndQuit(const std::string& carrier, const std::string& way)
    {
        carrierControl("/__control/gate", {{"method", "POST"}, {"path", "/transactions*"}});
        const bool relaunch = way == "relaunch";
        std::vector<std::string> variables = relaunch ? relaunchVariables() : m_childVariables;
        variables.push_back(std::string(carrierVariable) + "=" + carrier);
        variables.push_back(std::string(wayVariable) + "=" + way);
        test::ChildTestProcess child("QuitTeardownChild.BuysAndQuits", variables);
        ASSERT_EQ(child.readLine(240s), std::optional<std::string>("buying"));
        if (way == "signal") {
            ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
        }
        const std::optional<std::string> waiting = child.readLine(90s);
        ASSERT_TRUE(waiting) << "the child ended (or hung) without waiting for the purchase";
        const std::string name = carrier == "fedex" ? "Marie Roy" : "Ann Lee";
        EXPECT_EQ(*waiting,
                  "waiting Finishing the label for " + name + "…|Postwick " + (relaunch ? "restarts" : "closes") +
                      " once the carrier has answered. A label bought is recorded in My Mailing Log, and "
                      "printed if it is a USPS label; what is left to do is said at the next sign-in.|placed");
        carrierControl("/__control/release", nlohmann::json::object());
        if (relaunch) {
            EXPECT_EQ(child.readLine(120s), std::optional<std::string>("helper started, nothing in flight"));
            EXPECT_EQ(child.readLine(60s), std::optional<std::string>("exit armed"));
            expectEndedOrCut(child);
        }
        else {
            EXPECT_EQ(child.readLine(120s), std::optional<std::string>("ended"));
        }
        expectEndedWell(child);
        EXPECT_EQ(purchasesAtTheStandIn(), 1);
        if (relaunch) {
            expectInstalled("2.0");
        }
    }

    // The exit armed with the update's helper may end the teardown before the child reports.
    static void expectEndedOrCut(test::ChildTestProcess& child)
    {
        const std::optional<std::string> last = child.readLine(60s);
        EXPECT_TRUE(!last || *last == "ended") << *last;
    }

    static void expectEndedWell(test::ChildTestProcess& child)
    {
        const std::optional<int> status = child.waitForExit(60s);
        ASSERT_TRUE(status) << "the child did not end";
        EXPECT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }

    // The version the relaunch installation holds; a new one has been started by the helper.
    void expectInstalled(const std::string& version) const
    {
        const std::filesystem::path installation = std::filesystem::canonical(m_dir / "opt" / "Postwick.app");
        if (version == "1.0") {
            EXPECT_FALSE(std::filesystem::exists(relaunchedMark()));
        }
        else {
            EXPECT_TRUE(test::waitForEvent([&] { return std::filesystem::exists(relaunchedMark()); }))
                << "the helper never started the new version";
            EXPECT_EQ(platform::AppPaths::readFile(relaunchedMark()),
                      std::optional<std::string>((installation / "bin" / "postwick").string() + "\n"));
        }
        EXPECT_EQ(platform::AppPaths::readFile(installation / "VERSION"), std::optional<std::string>(version + "\n"));
    }

    // A child buys a FedEx label and quits the given way while the stand-in holds it; the
    // next start tells what was not printed.
    void buyAndQuitFedexAndStartAgain(const std::string& way)
    {
        buyAndQuit("fedex", way);
        std::optional<std::string> label;
        std::optional<std::string> invoice;
        const std::vector<stores::ShipmentRecord> stored = rows(&label, &invoice);
        ASSERT_EQ(stored.size(), 1u);
        ASSERT_TRUE(label);
        EXPECT_THAT(*label, ::testing::StartsWith("%PDF"));
        ASSERT_TRUE(invoice) << "the commercial invoice is not in the row";
        EXPECT_THAT(*invoice, ::testing::StartsWith("%PDF"));
        const std::vector<std::string> entries = errorDetails("Print Label");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.front(), "The PDF label and commercial invoice for Marie Roy (tracking " +
                                       stored.front().tracking +
                                       ") were recorded but not printed — reprint them from My Mailing Log.");

        const std::string notice = "notices The label for Marie Roy bought before Postwick closed is recorded in My "
                                   "Mailing Log. Its PDF label and commercial invoice were not printed — reprint them "
                                   "from My Mailing Log.";
        {
            test::ChildTestProcess next("QuitTeardownChild.StartsAgainAndSignsIn", m_childVariables);
            EXPECT_EQ(withoutItsTime(next.readLine(240s)), std::optional<std::string>(notice));
            ASSERT_TRUE(next.waitForExit(60s));
        }
        // Kept until the clerk closed it: gone at the next start.
        test::ChildTestProcess again("QuitTeardownChild.StartsAgainAndSignsIn", m_childVariables);
        EXPECT_EQ(again.readLine(240s), std::optional<std::string>("notices none"));
    }

    // The mailing log the children left, read as the next start reads it.
    [[nodiscard]] std::vector<stores::ShipmentRecord> rows(std::optional<std::string>* label = nullptr,
                                                           std::optional<std::string>* invoice = nullptr) const
    {
        const platform::AppPaths paths(m_dir / "data", m_dir / "tmp");
        platform::ManualExecutor mainQueue;
        platform::CapturingSystemLog systemLog;
        const platform::SystemClock clock;
        stores::ShipmentLog log(paths, mainQueue, systemLog, clock);
        const std::vector<stores::ShipmentRecord> all = log.rows("", 100);
        if (all.size() == 1 && label != nullptr) {
            *label = log.zpl(all.front().id);
        }
        if (all.size() == 1 && invoice != nullptr) {
            *invoice = log.customsPDF(all.front().id);
        }
        return all;
    }

    // The error log's entries of the context, newest first.
    [[nodiscard]] std::vector<std::string> errorDetails(const std::string& context) const
    {
        std::vector<std::string> details;
        std::ifstream file(m_dir / "data" / "Postwick" / "error_log.json");
        if (!file) {
            return details;
        }
        for (const auto& entry : nlohmann::json::parse(file)) {
            if (entry.value("context", "") == context) {
                details.push_back(entry.value("detail", ""));
            }
        }
        return details;
    }

    test::TemporaryDirectory m_dir;
    test::ApplicationStandIns m_standIns{m_dir.path()};
    test::SandboxProcess& m_sandbox = m_standIns.sandbox;
    std::vector<std::string> m_childVariables;
    platform::CurlHttpTransport m_transport;
    std::optional<test::UpdatesSandbox> m_updates;
    std::optional<test::UpdateRelease> m_release;
};

// A USPS label is handed to the spooler before the program ends, whichever way it is told to.
TEST_F(QuitTeardownTest, UspsHeldAtCtrlQSigtermOrRelaunch_OneRowAndTheLabelInTheZebraQueue)
{
    for (const std::string way : {"shortcut", "signal", "relaunch"}) {
        SCOPED_TRACE(way);
        carrierControl("/__control/reset", nlohmann::json::object());
        std::filesystem::remove_all(m_dir / "data");
        buyAndQuit("usps", way);
        std::optional<std::string> label;
        const std::vector<stores::ShipmentRecord> stored = rows(&label);
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored.front().recipient, "ANN LEE, 12 Oak St, San Francisco CA 94117");
        ASSERT_TRUE(label);
        EXPECT_TRUE(test::waitForSpooledJob(test::spooledJobsFolder("zebra"),
                                            printing::LabelPrinter::preparedZPL(*label, true)))
            << "the label never reached the Zebra queue";
        EXPECT_EQ(errorDetails("Print Label"), std::vector<std::string>{});
    }
}

// A FedEx label and its invoice need the print dialog, which may not open once the program
// quits: both are stored, the error log says they were not printed, and so does the New Label
// page at the next start's sign-in, once.
TEST_F(QuitTeardownTest, FedexHeldAtTheWindowsCloseOrRelaunch_LabelAndInvoiceStored_NotPrintedSaidInWordsThatStay)
{
    for (const std::string way : {"close", "relaunch"}) {
        SCOPED_TRACE(way);
        carrierControl("/__control/reset", nlohmann::json::object());
        std::filesystem::remove_all(m_dir / "data");
        buyAndQuitFedexAndStartAgain(way);
    }
}

// Quit & Relaunch with nothing bought, as before: the helper starts at once and the program
// ends; a helper that cannot start leaves the program running with the update ready, and the
// error log says why.
// The carrier bought and the answer was lost; the program is told to end while it asks the
// carrier's list, which does not answer. It ends within seconds, leaving the purchase's entry and
// what it knew in the error log; the next start finds the label and records it.
TEST_F(QuitTeardownTest, LostAnswerBeingCheckedAtSigterm_EndsWithinSecondsAndTheNextStartRecordsIt)
{
    carrierControl("/__control/faults",
                   {{"method", "POST"}, {"path", "/transactions/"}, {"after", true}, {"status", 502}, {"times", 1}});
    carrierControl("/__control/gate", {{"method", "GET"}, {"path", "/transactions"}});
    std::vector<std::string> variables = m_childVariables;
    variables.push_back(std::string(carrierVariable) + "=usps");
    variables.push_back(std::string(wayVariable) + "=signal");
    test::ChildTestProcess child("QuitTeardownChild.BuysAndQuits", variables);
    ASSERT_EQ(child.readLine(240s), std::optional<std::string>("buying"));
    // The check's look-up of the rate waits at the gate.
    ASSERT_TRUE(heldAtTheStandIn());
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
    const std::optional<std::string> waiting = child.readLine(90s);
    ASSERT_TRUE(waiting);
    EXPECT_THAT(*waiting, ::testing::StartsWith("waiting Finishing the label for Ann Lee"));
    EXPECT_EQ(child.readLine(60s), std::optional<std::string>("ended"));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 20s);
    expectEndedWell(child);
    carrierControl("/__control/release", nlohmann::json::object());
    EXPECT_TRUE(rows().empty());
    const std::vector<std::string> said = errorDetails("Buy & Print");
    ASSERT_FALSE(said.empty());
    EXPECT_THAT(said.front(),
                ::testing::HasSubstr("when Postwick closed; Postwick looks it up again at the next start"));

    test::ChildTestProcess next("QuitTeardownChild.StartsAgainAndSignsIn", m_childVariables);
    EXPECT_EQ(withoutItsTime(next.readLine(240s)),
              std::optional<std::string>("notices A label for Ann Lee bought before Postwick closed was found and "
                                         "recorded — print it from My Mailing Log."));
    ASSERT_TRUE(next.waitForExit(60s));
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(purchasesAtTheStandIn(), 1);
    // Not printed, and said so where it lasts.
    EXPECT_THAT(errorDetails("Buy & Print").front(), ::testing::HasSubstr("recorded in My Mailing Log, not printed"));
}

// The carrier refuses a purchase the quit is waiting for: nothing is bought, the error log names
// the parcel, and the next start's page says it by name, once.
TEST_F(QuitTeardownTest, RefusedWhileHeldAtCtrlQ_TheNextStartSaysItByName)
{
    carrierControl("/__control/scenario", {{"purchase", "error"}});
    buyAndQuit("usps", "shortcut");
    EXPECT_TRUE(rows().empty());
    const std::vector<std::string> said = errorDetails("Buy & Print");
    ASSERT_FALSE(said.empty());
    EXPECT_THAT(said.front(), ::testing::StartsWith("The label for Ann Lee was not bought: "));
    {
        test::ChildTestProcess next("QuitTeardownChild.StartsAgainAndSignsIn", m_childVariables);
        const std::optional<std::string> banner = withoutItsTime(next.readLine(240s));
        ASSERT_TRUE(banner);
        EXPECT_EQ(*banner, "notices " + said.front());
        ASSERT_TRUE(next.waitForExit(60s));
    }
    test::ChildTestProcess again("QuitTeardownChild.StartsAgainAndSignsIn", m_childVariables);
    EXPECT_EQ(again.readLine(240s), std::optional<std::string>("notices none"));
}

// Killed while the spooler holds its label: the row is stored, the label may not have come out,
// and nothing is left running to say so. The next start says it by name on the desk's list and
// in the error log, from the purchase's entry, without buying or recording it again.
TEST_F(QuitTeardownTest, KilledWhileTheSpoolerHoldsTheLabel_TheNextStartSaysItByName_OneRow)
{
    test::SilentListener spooler;
    std::vector<std::string> variables = m_childVariables;
    variables.push_back("CUPS_SERVER=" + spooler.address());
    variables.push_back(std::string(carrierVariable) + "=usps");
    variables.push_back(std::string(wayVariable) + "=kill");
    {
        test::ChildTestProcess child("QuitTeardownChild.BuysAndQuits", variables);
        ASSERT_EQ(child.readLine(240s), std::optional<std::string>("buying"));
        ASSERT_TRUE(spooler.waitForRequestNaming("Zebra_ZD420", 120s)) << "the label never reached the spooler";
        ASSERT_EQ(::kill(-child.pid(), SIGKILL), 0);
        const std::optional<int> status = child.waitForExit(60s);
        ASSERT_TRUE(status);
        ASSERT_TRUE(WIFSIGNALED(*status));
    }
    const std::vector<stores::ShipmentRecord> stored = rows();
    ASSERT_EQ(stored.size(), 1u);

    stores::RequestedLabel entry;
    entry.recipientName = "Ann Lee";
    entry.row = stored.front();
    {
        test::ChildTestProcess next("QuitTeardownChild.StartsAgainAndSignsIn", m_childVariables);
        EXPECT_EQ(next.readLine(240s), std::optional<std::string>(
                                           "notices " + label::RequestedPurchase::printCutWord(entry, entry.row).text));
        ASSERT_TRUE(next.waitForExit(60s));
    }
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(purchasesAtTheStandIn(), 1);
    const std::vector<std::string> said = errorDetails("Buy & Print");
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front(), label::RequestedPurchase::printCutText(entry, entry.row));
    // Said once: closed by the clerk, it does not come back.
    test::ChildTestProcess again("QuitTeardownChild.StartsAgainAndSignsIn", m_childVariables);
    EXPECT_EQ(again.readLine(240s), std::optional<std::string>("notices none"));
}

// Quit & Relaunch while the carrier holds a USPS purchase, with a spooler that never answers and
// the error log's file held: the quit waits for the print, which the spooler never confirms, and
// the program, its update's helper started, does not end before the line that says so is on the
// disk. The next start says it on the desk's list.
TEST_F(QuitTeardownTest, RelaunchWithTheSpoolerSilentAndTheErrorLogHeld_EndsOnlyOnceItsWordIsOnDisk)
{
    test::SilentListener spooler;
    const std::filesystem::path pipe = m_dir / "release-log";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    carrierControl("/__control/gate", {{"method", "POST"}, {"path", "/transactions*"}});
    std::vector<std::string> variables = relaunchVariables();
    variables.push_back("CUPS_SERVER=" + spooler.address());
    variables.push_back(std::string(holdLogVariable) + "=" + pipe.string());
    variables.push_back(std::string(carrierVariable) + "=usps");
    variables.push_back(std::string(wayVariable) + "=relaunch");
    test::ChildTestProcess child("QuitTeardownChild.BuysAndQuits", variables);
    ASSERT_EQ(child.readLine(240s), std::optional<std::string>("buying"));
    const std::optional<std::string> waiting = child.readLine(90s);
    ASSERT_TRUE(waiting);
    EXPECT_THAT(*waiting, ::testing::StartsWith("waiting Finishing the label for Ann Lee"));
    carrierControl("/__control/release", nlohmann::json::object());
    ASSERT_TRUE(spooler.waitForRequestNaming("Zebra_ZD420", 120s)) << "the label never reached the spooler";
    // lpr and the spooler's job list wait out their limits before the purchase ends.
    EXPECT_EQ(child.readLine(240s), std::optional<std::string>("helper started, nothing in flight"));
    EXPECT_EQ(child.readLine(60s), std::optional<std::string>("exit armed"));
    // Well past the forced exit's moment, the program waits for the error log's file.
    EXPECT_FALSE(child.waitForExit(15s)) << "the program ended before its error log was written";
    EXPECT_THAT(errorDetails("Print Label"), ::testing::IsEmpty());
    const int released = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (released >= 0) {
        EXPECT_EQ(::write(released, "go", 2), 2);
        ::close(released);
    }
    expectEndedOrCut(child);
    expectEndedWell(child);
    ASSERT_EQ(rows().size(), 1u);
    const std::vector<std::string> said = errorDetails("Print Label");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_THAT(said.front(), HasSubstr("it may have printed on Zebra_ZD420"));
    expectInstalled("2.0");

    test::ChildTestProcess next("QuitTeardownChild.StartsAgainAndSignsIn", m_childVariables);
    const std::optional<std::string> notices = next.readLine(240s);
    ASSERT_TRUE(notices);
    EXPECT_THAT(*notices, ::testing::StartsWith("notices The label for Ann Lee"));
    EXPECT_THAT(*notices, HasSubstr("it may have printed on Zebra_ZD420"));
    ASSERT_TRUE(next.waitForExit(60s));
}

TEST_F(QuitTeardownTest, RelaunchWithNothingBought_TheHelperStartsAtOnceOrTheProgramStaysReady)
{
    for (const bool helperFails : {false, true}) {
        SCOPED_TRACE(helperFails ? "helper cannot start" : "helper starts");
        std::filesystem::remove_all(m_dir / "data");
        std::vector<std::string> variables = relaunchVariables();
        variables.push_back(std::string(wayVariable) + "=relaunch-idle");
        if (helperFails) {
            variables.push_back(std::string(helperFailsVariable) + "=1");
        }
        test::ChildTestProcess child("QuitTeardownChild.RelaunchesWithNothingBought", variables);
        if (helperFails) {
            EXPECT_EQ(child.readLine(240s), std::optional<std::string>("pressed: window shown, ready, Couldn't start "
                                                                       "the update helper: execve: Permission denied"));
            EXPECT_EQ(child.readLine(120s), std::optional<std::string>("ended"));
        }
        else {
            EXPECT_EQ(child.readLine(240s), std::optional<std::string>("helper started, nothing in flight"));
            EXPECT_EQ(child.readLine(60s), std::optional<std::string>("exit armed"));
            EXPECT_EQ(child.readLine(60s), std::optional<std::string>("pressed: window closed, ready, Relaunching…"));
            expectEndedOrCut(child);
        }
        expectEndedWell(child);
        EXPECT_EQ(errorDetails("Self-Update Relaunch"),
                  helperFails ? std::vector<std::string>{"execve: Permission denied"} : std::vector<std::string>{});
        expectInstalled(helperFails ? "1.0" : "2.0");
    }
}

} // namespace
} // namespace postwick::app
