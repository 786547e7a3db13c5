// The mailing-log screen's Import… and Export… at 100,000 rows: the longest the window's event
// loop went without a turn (a 1 ms timer records the widest gap between its ticks) from the
// press until the screen is done. Target: under 50 ms.
#include <algorithm>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "MailingLogFixture.h"
#include "gui/mailinglog/MailingLogModel.h"
#include "gui/mailinglog/MailingLogView.h"
#include "support/gui/ShellServices.h"

namespace {

using namespace postwick;

// The 100,000-row log as a mail-log file, written once.
const std::filesystem::path& fullLogFile()
{
    static test::TemporaryDirectory scratch;
    static const std::filesystem::path file = scratch / "mail-log.tsv";
    if (!std::filesystem::exists(file)) {
        const std::filesystem::path& data = bench::fullLogFolder();
        platform::ManualExecutor mainQueue;
        platform::CapturingSystemLog systemLog;
        platform::FakeClock clock{text::fromUnixSeconds(1'700'000'000)};
        const stores::ShipmentLog log(platform::AppPaths(data, data / "tmp"), mainQueue, systemLog, clock);
        platform::AppPaths::writeAtomically(file, log.exportEndiciaCSV());
    }
    return file;
}

// The widest gap between two turns of the event loop while it runs.
class StallMeter {
public:
    StallMeter()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(1);
        m_clock.start();
        m_last = 0;
    }
    // Counts from now: the press itself is part of the stall.
    void restart()
    {
        m_widest = 0;
        m_last = m_clock.nsecsElapsed();
    }
    // Ends the measurement with the gap up to now.
    [[nodiscard]] double widestMs()
    {
        tick();
        return static_cast<double>(m_widest) / 1e6;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_widest = std::max(m_widest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_widest = 0;
};

// Presses the button with the file chosen and waits until the screen is no longer busy and
// shows a status starting with `done`; gives the widest stall in ms, or a negative value.
double pressAndMeasure(test::ShellServices& services, gui::mailinglog::MailingLogView& view, const char* button,
                       const std::filesystem::path& file, const QString& done)
{
    services.desktop.fileDialogs.answer(QString::fromStdString(file.string()));
    auto& model = view.model();
    StallMeter meter;
    QCoreApplication::processEvents();
    meter.restart();
    view.findChild<QPushButton*>(QString::fromLatin1(button))->click();
    const bool ended = QTest::qWaitFor([&] { return !model.busy() && model.actionStatus().startsWith(done); }, 60'000);
    // The list the import asked for arrives a turn later.
    QTest::qWait(50);
    const double widest = meter.widestMs();
    return ended ? widest : -1;
}

void Import_LongestStall(benchmark::State& state)
{
    const auto& file = fullLogFile();
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::ShellServices services;
        gui::mailinglog::MailingLogView view(*services.state);
        view.resize(1200, 600);
        view.show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        const double widest = pressAndMeasure(services, view, "importPushButton", file, QStringLiteral("Imported"));
        if (widest < 0) {
            state.SkipWithError("the import did not end");
            break;
        }
        worst = std::max(worst, widest);
        state.PauseTiming();
        if (services.log.rows("", 10).size() != 10) {
            state.SkipWithError("nothing was imported");
        }
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = worst;
}
BENCHMARK(Import_LongestStall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void Export_LongestStall(benchmark::State& state)
{
    const auto& file = fullLogFile();
    test::ShellServices services;
    (void)services.log.importEndiciaCSV(file);
    gui::mailinglog::MailingLogView view(*services.state);
    view.resize(1200, 600);
    view.show();
    (void)QTest::qWaitFor([&] { return view.model().records().size() == 1000; });
    const auto target = services.folder / "export.tsv";
    double worst = 0;
    for (auto _ : state) {
        const double widest = pressAndMeasure(services, view, "exportPushButton", target, QStringLiteral("Exported"));
        if (widest < 0) {
            state.SkipWithError("the export did not end");
            break;
        }
        worst = std::max(worst, widest);
    }
    state.counters["longest_stall_ms"] = worst;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(target));
}
BENCHMARK(Export_LongestStall)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
