// The first sign-in of a start: how long the main thread goes without turning, from the press
// of Sign In until the main screen has been shown and the loop has been quiet for a while. The
// application is built by its composition root against the local stand-ins; the portal's
// sign-in runs in the real web engine. One sign-in per process, since only the first one
// starts the engine's page: run the binary once per sample.
//
// Counters: longest_ms over the whole road; signin_ms, the longest while the portal signs in
// (the web engine's part); screen_ms, the longest from the signed-in flow until the end.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/CompositionRoot.h"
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

void FirstSignIn(benchmark::State& state)
{
    const postwick::test::TemporaryDirectory home;
    postwick::test::ApplicationStandIns standIns(home / "stand-ins");
    const postwick::test::ScopedEnvironment config("POSTWICK_CONFIG", standIns.configFile.c_str());
    const postwick::test::ScopedEnvironment data("XDG_DATA_HOME", (home / "data").c_str());
    const postwick::test::ScopedEnvironment settings("XDG_CONFIG_HOME", (home / "config").c_str());
    for (auto _ : state) {
        postwick::app::CompositionRoot::Options options;
        options.portalProbeConnectTo = {standIns.probeConnectTo()};
        postwick::app::CompositionRoot root(home.path(), options);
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
    }
}
BENCHMARK(FirstSignIn)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
