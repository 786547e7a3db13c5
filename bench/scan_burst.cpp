// The scanner listener weighs every key press of the application before any widget sees
// it: one key against a burst buffer at its 300-character bound.

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/platform/ManualOneShotScheduler.h"
#include "core/portal/FocusedEditor.h"
#include "core/portal/ScanBurstMachine.h"

namespace {

using namespace std::chrono_literals;
using namespace postwick;

class NoEditor final : public portal::FocusedEditor {
public:
    [[nodiscard]] std::shared_ptr<portal::TextEditor> editor() const override { return nullptr; }
};

// Keys 10 ms apart, so the burst never ends and the buffer stays full; with and without
// the short link in it (with it, each key also restarts the finish timer).
void keyWithFullBuffer(benchmark::State& state)
{
    const bool withLink = state.range(0) != 0;
    platform::FakeClock clock{platform::TimePoint{} + 1000h};
    platform::ManualOneShotScheduler scheduler;
    platform::ManualExecutor executor;
    NoEditor editor;
    portal::ScanBurstMachine machine("nv.example", clock, scheduler, executor, editor);
    portal::ScanKey key;
    const std::string fill = withLink ? "https://nv.example/i1234567" : "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t i = 0; i < portal::ScanBurstMachine::bufferLimit; ++i) {
        key.characters = std::string(1, fill[i % fill.size()]);
        clock.advance(10ms);
        (void)machine.handle(key);
    }
    key.characters = "7";
    for (auto _ : state) {
        clock.advance(10ms);
        benchmark::DoNotOptimize(machine.handle(key));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(keyWithFullBuffer)->Arg(0)->Arg(1);

} // namespace
BENCHMARK_MAIN();
