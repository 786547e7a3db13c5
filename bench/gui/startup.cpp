// From nothing to the sign-in screen: the composition root builds every service (the web
// engine's profile, the stores' databases) and the main window shows the sign-in screen.
// Target: under a second.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>

#include "app/CompositionRoot.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/RootView.h"
#include "support/TemporaryDirectory.h"

namespace {

void StartToSignInScreen(benchmark::State& state)
{
    const postwick::test::TemporaryDirectory home;
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    for (auto _ : state) {
        postwick::app::CompositionRoot root(home.path());
        root.start();
        const bool shown = QTest::qWaitFor([&] {
            QWidget* content = root.window().rootView().content();
            return content != nullptr && content->isVisible() && content->objectName() == "loginView";
        });
        if (!shown) {
            state.SkipWithError("the sign-in screen did not appear");
            break;
        }
        state.PauseTiming();
        // Teardown is not part of the start.
        QTest::qWait(0);
        state.ResumeTiming();
    }
}
BENCHMARK(StartToSignInScreen)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
