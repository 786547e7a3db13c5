// The first sign-in of a start, on screen: the clerk types the account and the password into the
// sign-in screen's window, presses Return, and the spinner turns until the main screen is shown.
// The application is built by its composition root against the local stand-ins; the portal's
// sign-in runs in the real web engine. One sign-in per process, since only the first one starts
// the engine's page: run the binary once per sample. It draws on an X display: run it under Xvfb
// (xvfb-run, or DISPLAY set), since an offscreen window would hide what the screen costs.
//
// Counters, from Return until the main screen is shown: page_ms, the time it took; busy_ms, the
// main thread's CPU time; busy_pct, busy_ms as a share of page_ms. longest_ms over the whole road,
// the longest gap between the turns of a 10 ms timer; signin_ms, the longest while the portal
// signs in (the web engine's part); screen_ms, the longest from the signed-in flow until the
// end. typing_busy_ms: the main thread's CPU time while the password was typed.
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
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <time.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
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
// name is mapped to loopback before main(). The window goes on the X display, not offscreen.
[[maybe_unused]] const bool resolverMapped = [] {
    const std::string rules =
        std::string("--host-resolver-rules=\"MAP ") + postwick::test::ApplicationStandIns::portalHost + " 127.0.0.1\"";
    return setenv("QTWEBENGINE_CHROMIUM_FLAGS", rules.c_str(), 0) == 0 && setenv("QT_QPA_PLATFORM", "xcb", 0) == 0;
}();

// The CPU time the calling thread has used, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the main thread's event loop until `done` holds, looking every 10 ms: between looks the
// loop waits for events, as the application's own does, so the wait adds no work of its own.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    look.start(10ms);
    loop.exec();
    return done();
}

// Types the text into the window's focused field, key by key as a clerk does.
void typeInto(QWidget& window, const QString& text)
{
    for (const QChar c : text) {
        QTest::keyClick(window.windowHandle(), c.toLatin1());
        runUntil([] { return false; }, 60ms);
    }
}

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
        runUntil([] { return false; }, 2s);
        QWidget& window = root.window();
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window)) {
            state.SkipWithError("the window did not become active");
            break;
        }
        qobject_cast<QCheckBox*>(find("rememberCheckBox"))->setChecked(false);
        auto* email = qobject_cast<QLineEdit*>(find("emailLineEdit"));
        email->clear();
        email->setFocus();
        typeInto(window, QString::fromLatin1(postwick::test::ApplicationStandIns::staffUser));
        QTest::keyClick(window.windowHandle(), Qt::Key_Tab);
        const double typingStart = threadCpuMs();
        typeInto(window, QString::fromLatin1(postwick::test::ApplicationStandIns::staffPassword));
        state.counters["typing_busy_ms"] = threadCpuMs() - typingStart;

        StallProbe probe;
        postwick::gui::state::AppState& app = root.state();
        QObject::connect(&app, &postwick::gui::state::AppState::flowChanged, [&] { probe.markSignedIn(); });
        QElapsedTimer page;
        page.start();
        const double cpuAtReturn = threadCpuMs();
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        if (earlierPurchases) {
            httplib::Client control("127.0.0.1", standIns.sandbox.port("carrier-api"));
            (void)control.Post("/__control/release", "{}", "application/json");
        }
        const bool shown = runUntil(
            [&] {
                QWidget* content = root.window().rootView().content();
                return content != nullptr && content->isVisible() && content->objectName() == "contentView";
            },
            120s);
        const double busy = threadCpuMs() - cpuAtReturn;
        const auto pageMs = static_cast<double>(page.elapsed());
        if (!shown) {
            state.SkipWithError("the main screen did not appear");
            break;
        }
        state.counters["page_ms"] = pageMs;
        state.counters["busy_ms"] = busy;
        state.counters["busy_pct"] = pageMs > 0 ? 100.0 * busy / pageMs : 0.0;
        // Whatever the main screen does after its first paint belongs to the sign-in too.
        runUntil([] { return false; }, 3s);
        state.counters["longest_ms"] = static_cast<double>(std::max(probe.signIn(), probe.screen()));
        state.counters["signin_ms"] = static_cast<double>(probe.signIn());
        state.counters["screen_ms"] = static_cast<double>(probe.screen());
        // The earlier run's label was found and recorded within the sign-in: the look-ups ran.
        state.counters["recorded"] = static_cast<double>(app.log().rows("", 10).size());
    }
}
BENCHMARK(FirstSignIn)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
