// The mailing-log window over the 100,000-row log: from Return in the search field to the
// table showing the answer, for a text most rows contain and one none does. Target: 50 ms.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "MailingLogFixture.h"
#include "app/CompositionRoot.h"
#include "gui/mailinglog/MailingLogModel.h"
#include "gui/shell/SingleWindows.h"

namespace {

using namespace postwick;

void returnToTable(benchmark::State& state, const QString& search)
{
    const std::filesystem::path& data = bench::fullLogFolder();
    {
        // The index is completed once, as at the first start after an update.
        platform::ManualExecutor mainQueue;
        platform::CapturingSystemLog systemLog;
        platform::FakeClock clock{text::fromUnixSeconds(1'700'000'000)};
        stores::ShipmentLog log(platform::AppPaths(data, data / "tmp"), mainQueue, systemLog, clock);
        log.waitForSearchIndex();
    }
    const test::TemporaryDirectory home;
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    app::CompositionRoot root(home.path());
    root.windows().open(QStringLiteral("mailinglog"));
    QWidget* window = root.windows().window(QStringLiteral("mailinglog"));
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));
    auto* table = window->findChild<QTableView*>(QStringLiteral("recordsTableView"));
    auto* model = window->findChild<gui::mailinglog::MailingLogModel*>();
    if (!QTest::qWaitFor([&] { return table->model()->rowCount() == 1000; })) {
        state.SkipWithError("the window did not list the log");
        return;
    }
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        field->clear();
        // The full list the emptied field asked for is in before the search starts.
        QCoreApplication::processEvents();
        (void)QTest::qWaitFor([&] { return table->model()->rowCount() == 1000; });
        field->setText(search);
        bool updated = false;
        const auto connection =
            QObject::connect(model, &gui::mailinglog::MailingLogModel::recordsChanged, [&] { updated = true; });
        state.ResumeTiming();
        QTest::keyClick(field, Qt::Key_Return);
        const bool done = QTest::qWaitFor([&] { return updated; }, 5000);
        state.PauseTiming();
        QObject::disconnect(connection);
        rows = table->model()->rowCount();
        state.ResumeTiming();
        if (!done) {
            state.SkipWithError("the table was not updated");
            break;
        }
    }
    state.counters["rows"] = rows;
}

void ReturnToTable_ManyHits(benchmark::State& state)
{
    returnToTable(state, QStringLiteral("Main St"));
}
BENCHMARK(ReturnToTable_ManyHits)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void ReturnToTable_NoHits(benchmark::State& state)
{
    returnToTable(state, QStringLiteral("no such recipient"));
}
BENCHMARK(ReturnToTable_NoHits)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
