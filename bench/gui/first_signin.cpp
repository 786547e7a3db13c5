// The first sign-in of a start: how long the main thread goes without turning, from the press
// of Sign In until the main screen has been shown and the loop has been quiet for a while. The
// application is built by its composition root against the local stand-ins; the portal's
// sign-in runs in the real web engine. One sign-in per process, since only the first one
// starts the engine's page: run the binary once per sample.
//
// Counters: longest_ms over the whole road; signin_ms, the longest while the portal signs in
// (the web engine's part); screen_ms, the longest from the signed-in flow until the end.
//
// Argument 1: the journal holds purchases an earlier run left (one unknown, one said not bought
// yet, one the carrier lists as bought), bought with the desk's test key, which sits in the
// Secret Service (run it inside a session with an unlocked keyring). The carrier holds its lists
// until Sign In is pressed, so that the look-ups' own work on the main thread falls within the
// sign-in.
// Argument 2: as 1, and the first page has many things to say: four more purchases the carrier
// lists as bought, and four bought with a live key the desk no longer holds, which nothing can
// ask about any more.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/CompositionRoot.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/PendingLabelJournal.h"
#include "core/stores/PendingLabelRetry.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/RootView.h"
#include "gui/state/AppState.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/ApplicationStandIns.h"

namespace {

using namespace std::chrono_literals;

// The web engine reads its flags once, when the application starts: the stand-in's portal
// name is mapped to loopback before main().
[[maybe_unused]] const bool resolverMapped = [] {
    const std::string rules =
        std::string("--host-resolver-rules=\"MAP ") + postwick::test::ApplicationStandIns::portalHost + " 127.0.0.1\"";
    return setenv("QTWEBENGINE_CHROMIUM_FLAGS", rules.c_str(), 0) == 0;
}();

// The gaps between the turns of a 10 ms timer on the main thread, each put down to the phase
// in which it ended.
class StallProbe {
public:
    StallProbe()
    {
        m_clock.start();
        m_last = m_clock.elapsed();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(10ms);
    }
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        qint64& longest = m_signedIn ? m_screen : m_signIn;
        longest = std::max(longest, now - m_last);
        m_last = now;
    }
    // The flow turned to signed in: what follows is the main screen's.
    void markSignedIn()
    {
        tick();
        m_signedIn = true;
    }
    [[nodiscard]] qint64 signIn() const { return m_signIn; }
    [[nodiscard]] qint64 screen() const { return m_screen; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_signIn = 0;
    qint64 m_screen = 0;
    bool m_signedIn = false;
};

// The earlier run's purchases, and what the carrier-API stand-in says of them; its lists wait at
// a gate until released.
void leaveEarlierPurchases(postwick::gui::state::AppState& app, const postwick::test::ApplicationStandIns& standIns,
                           bool many)
{
    const std::string token = "shippo_test_bench000000000000000000000000000000";
    app.keys().set(token, "Bench");
    struct Left {
        std::string rate;
        bool listed = false;
        bool live = false;
    };
    std::vector<Left> left{{"bench-unknown"}, {"bench-not-bought-yet"}, {"bench-bought", true}};
    if (many) {
        for (int i = 1; i <= 4; ++i) {
            left.push_back({"bench-bought-" + std::to_string(i), true});
            left.push_back({"bench-live-" + std::to_string(i), false, true});
        }
    }
    httplib::Client control("127.0.0.1", standIns.sandbox.port("carrier-api"));
    nlohmann::json bought = nlohmann::json::array();
    for (const Left& purchase : left) {
        if (purchase.listed) {
            bought.push_back({{"rate", purchase.rate},
                              {"label_url", standIns.sandbox.origin("carrier-api") + "/documents/label.zpl"}});
        }
    }
    (void)control.Post("/__control/transactions", bought.dump(), "application/json");
    (void)control.Post("/__control/gate", R"({"method":"GET","path":"/transactions"})", "application/json");
    const postwick::stores::PendingLabelJournal& journal = app.pendingLabels().journal();
    for (const Left& purchase : left) {
        postwick::stores::RequestedLabel entry;
        entry.rateId = purchase.rate;
        entry.recipientName = "Buyer " + purchase.rate;
        // A live key's fingerprint: the desk holds no key of that mode.
        entry.keyFingerprint = postwick::shipping::ShippoKeys::fingerprint(
            purchase.live ? "shippo_live_bench000000000000000000000000000000" : token);
        entry.notBoughtYet = purchase.rate == "bench-not-bought-yet";
        entry.row.createdAt = std::chrono::system_clock::now() - 5min;
        entry.row.recipient = entry.recipientName + ", 12 Oak St";
        entry.row.reference = purchase.rate;
        entry.row.testMode = !purchase.live;
        journal.writeRequest(journal.newRequest(entry));
    }
}

void FirstSignIn(benchmark::State& state)
{
    const bool earlierPurchases = state.range(0) != 0;
    const bool manyNotices = state.range(0) == 2;
    const postwick::test::TemporaryDirectory home;
    postwick::test::ApplicationStandIns standIns(home / "stand-ins");
    const postwick::test::ScopedEnvironment config("POSTWICK_CONFIG", standIns.configFile.c_str());
    const postwick::test::ScopedEnvironment data("XDG_DATA_HOME", (home / "data").c_str());
    const postwick::test::ScopedEnvironment settings("XDG_CONFIG_HOME", (home / "config").c_str());
    for (auto _ : state) {
        postwick::app::CompositionRoot::Options options;
        options.portalProbeConnectTo = {standIns.probeConnectTo()};
        postwick::app::CompositionRoot root(home.path(), options);
        if (earlierPurchases) {
            leaveEarlierPurchases(root.state(), standIns, manyNotices);
        }
        root.start();
        auto find = [&](const char* name) { return root.window().findChild<QWidget*>(QString::fromLatin1(name)); };
        if (!QTest::qWaitFor(
                [&] { return find("passwordLineEdit") != nullptr && find("passwordLineEdit")->isVisible(); }, 60'000)) {
            state.SkipWithError("the sign-in screen did not appear");
            break;
        }
        // The start's own work is not the sign-in's.
        QTest::qWait(2000);
        auto* email = qobject_cast<QLineEdit*>(find("emailLineEdit"));
        email->clear();
        QTest::keyClicks(email, QString::fromLatin1(postwick::test::ApplicationStandIns::staffUser));
        QTest::keyClicks(qobject_cast<QLineEdit*>(find("passwordLineEdit")),
                         QString::fromLatin1(postwick::test::ApplicationStandIns::staffPassword));
        qobject_cast<QCheckBox*>(find("rememberCheckBox"))->setChecked(false);

        StallProbe probe;
        postwick::gui::state::AppState& app = root.state();
        QObject::connect(&app, &postwick::gui::state::AppState::flowChanged, [&] { probe.markSignedIn(); });
        QTest::mouseClick(qobject_cast<QPushButton*>(find("signInPushButton")), Qt::LeftButton);
        if (earlierPurchases) {
            httplib::Client control("127.0.0.1", standIns.sandbox.port("carrier-api"));
            (void)control.Post("/__control/release", "{}", "application/json");
        }
        const bool shown = QTest::qWaitFor(
            [&] {
                QWidget* content = root.window().rootView().content();
                return content != nullptr && content->isVisible() && content->objectName() == "contentView";
            },
            120'000);
        if (!shown) {
            state.SkipWithError("the main screen did not appear");
            break;
        }
        // Whatever the main screen does after its first paint belongs to the sign-in too.
        QTest::qWait(3000);
        state.counters["longest_ms"] = static_cast<double>(std::max(probe.signIn(), probe.screen()));
        state.counters["signin_ms"] = static_cast<double>(probe.signIn());
        state.counters["screen_ms"] = static_cast<double>(probe.screen());
        // The earlier run's label was found and recorded within the sign-in: the look-ups ran.
        state.counters["recorded"] = static_cast<double>(app.log().rows("", 10).size());
    }
}
BENCHMARK(FirstSignIn)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
