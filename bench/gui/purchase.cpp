// Buy & Print from the press to the published mailing-log row: the purchase and the label
// download from the carrier-API stand-in (no added latency, no status polls), a spooler that
// accepts every job at once, the insert into a mailing log of 100,000 labels of 3 KB each (and
// of 1,000,000) and the reload that publishes the newest 1000. Target: under 50 ms.
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "core/contacts/ContactsAddressProvider.h"
#include "core/contacts/VCardFolderSource.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/CurlHttpTransport.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/MemorySecretStore.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/SystemClock.h"
#include "core/printing/LabelPrinter.h"
#include "core/scale/FakeHidDeviceSource.h"
#include "core/shipping/Keychain.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/BoxStore.h"
#include "core/stores/Database.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/LocalAddressStore.h"
#include "core/stores/SenderStore.h"
#include "core/stores/ShipmentLog.h"
#include "core/stores/Statement.h"
#include "core/stores/Transaction.h"
#include "core/text/Dates.h"
#include "gui/common/QtExecutor.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/scale/USBScale.h"
#include "gui/state/AppServiceSet.h"
#include "gui/state/AppState.h"
#include "support/RecordingPrompter.h"
#include "support/SandboxProcess.h"
#include "support/ScriptedProcessRunner.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/DesktopDoubles.h"

namespace {

using namespace postwick;

constexpr int kLogRows = 100'000;
constexpr int kLargeLogRows = 1'000'000;
constexpr std::size_t kLabelBytes = 3 * 1024;

// Fills the log's file directly, in one transaction: only its size matters here.
void fillLog(const platform::AppPaths& paths, int rows)
{
    stores::Database db(paths.dataFile("mailing_log.sqlite"));
    stores::Transaction transaction(db);
    auto insert = db.prepare("INSERT INTO shipments (created_at, carrier, service, postage, recipient, tracking, "
                             "weight, weight_oz, description, reference, status, test_mode, zpl) "
                             "VALUES (?, 'USPS', 'Priority Mail', 9.85, ?, ?, '1 lb 4.0 oz', 20, 'Coins', ?, "
                             "'PRINTED', 1, ?)");
    const std::string label(kLabelBytes, 'Z');
    for (int i = 0; i < rows; ++i) {
        insert.reset();
        insert.bindDouble(1, 1'600'000'000.0 + 60.0 * i)
            .bindText(2, "CUSTOMER " + std::to_string(i) + ", 12 Main St, Springfield IL 62701")
            .bindText(3, "9400" + std::to_string(1'000'000'000 + i))
            .bindText(4, "INV-" + std::to_string(500'000 + i))
            .bindBlob(5, label);
        insert.execute();
    }
    transaction.commit();
}

// The application state over the stand-in, real stores and a spooler that always succeeds.
struct Desk {
    test::TemporaryDirectory dir;
    test::SandboxProcess sandbox{POSTWICK_SANDBOX_PATH};
    platform::DeploymentConfig config = [this] {
        auto made = platform::DeploymentConfig::defaults();
        made.apiRoot = sandbox.origin("carrier-api") + "/";
        return made;
    }();
    platform::AppPaths paths{dir / "data", dir / "tmp"};
    platform::MemorySettings settings;
    platform::MemorySecretStore secrets;
    test::RecordingPrompter prompter;
    test::DesktopDoubles desktop;
    platform::SystemClock clock;
    platform::FakeSleeper sleeper;
    platform::CurlHttpTransport transport;
    platform::CapturingSystemLog systemLog;
    gui::QtExecutor executor{QCoreApplication::instance()};
    test::ScriptedProcessRunner spooler;
    scale::FakeHidDeviceSource hidSource;
    // The number of labels the log holds before the services open it.
    int rows;
    bool filled = [this] {
        {
            stores::ShipmentLog create(paths, executor, systemLog, clock);
        }
        fillLog(paths, rows);
        return true;
    }();
    gui::state::AppServiceSet services{
        gui::state::AppSeams{config,
                             paths,
                             settings,
                             secrets,
                             prompter,
                             clock,
                             sleeper,
                             systemLog,
                             executor,
                             spooler,
                             hidSource,
                             desktop.services(),
                             transport,
                             transport,
                             clock,
                             dir / "web",
                             std::make_shared<contacts::VCardFolderSource>(settings, dir / "contacts"),
                             desktop.scheduler,
                             dir / "contacts_cache.json",
                             desktop.scheduler}};
    stores::ShipmentLog* log = &services.log();
    gui::state::AppState* state = &services.state();

    explicit Desk(int logRows)
        : rows(logRows)
    {
        // The rows above went in behind the log's back: its search index is completed first, as
        // at the first start after an update, rather than alongside the purchases measured.
        log->waitForSearchIndex();
        services.keys().set("shippo_test_00000000000000000000000000000000bench", "Bench");
        settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
    }
};

void PressToPublishedRecord(benchmark::State& state)
{
    Desk desk(static_cast<int>(state.range(0)));
    gui::newlabel::NewLabelModel model(*desk.state);
    if (!QTest::qWaitFor([&] { return desk.log->records().size() == 1000; })) {
        state.SkipWithError("the log did not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        desk.state->setDraftTo({"Ann Lee", "", "12 Oak St", "", "San Francisco", "CA", "94117", "US", "", ""});
        model.setShipDate(std::chrono::system_clock::now());
        model.setWeightLb("2");
        model.setDimLength("10");
        model.setDimWidth("6");
        model.setDimHeight("4");
        QCoro::waitFor(model.fetchRates(false));
        const std::int64_t newest = desk.log->records().front().id;
        if (!model.selectedRateID()) {
            state.SkipWithError("no rate to buy");
            break;
        }
        state.ResumeTiming();

        // Woken by the log's own notice, so the measure has no polling step in it.
        QEventLoop loop;
        bool published = false;
        const auto observer = desk.log->addObserver([&] {
            if (!desk.log->records().empty() && desk.log->records().front().id != newest) {
                published = true;
                loop.quit();
            }
        });
        QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
        auto buying = model.buyAndPrint();
        if (!published) {
            loop.exec();
        }
        state.PauseTiming();
        desk.log->removeObserver(observer);
        QCoro::waitFor(std::move(buying));
        if (!published) {
            state.SkipWithError("the bought label was not published");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK(PressToPublishedRecord)
    ->Arg(kLogRows)
    ->Arg(kLargeLogRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();

} // namespace
