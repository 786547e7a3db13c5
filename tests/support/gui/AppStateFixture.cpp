#include "support/gui/AppStateFixture.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/stores/DeskNotices.h"
#include "support/gui/EventWaits.h"
#include "support/gui/PatientTimings.h"

namespace postwick::gui::state::testing {

using namespace std::chrono_literals;

std::optional<std::string> CountingSecretStore::read(const std::string& account) const
{
    {
        const std::lock_guard lock(m_gateMutex);
        // A hidden account reads as absent even when the store holds a value. The lock is dropped
        // before the store is read, so a parked writer never blocks readers.
        if (m_hidden.contains(account)) {
            return std::nullopt;
        }
    }
    return m_store.read(account);
}

void CountingSecretStore::hideRead(const std::string& account, bool hidden)
{
    const std::lock_guard lock(m_gateMutex);
    // Hiding an account twice, or showing one never hidden, changes nothing, because the set
    // ignores duplicates and missing keys.
    if (hidden) {
        m_hidden.insert(account);
    }
    else {
        m_hidden.erase(account);
    }
}

void CountingSecretStore::write(const std::string& account, const std::string& secret)
{
    {
        std::unique_lock lock(m_gateMutex);
        // m_held counts callers parked on the gate so heldWrites can report them. wait releases
        // the mutex while blocked and rechecks m_holding on each wakeup, so a spurious wakeup
        // cannot let a write through.
        ++m_held;
        m_gate.wait(lock, [this] { return !m_holding; });
        --m_held;
    }
    // A write is counted only after the gate opens, so changes() excludes writes still held.
    ++m_changes;
    m_store.write(account, secret);
}

void CountingSecretStore::remove(const std::string& account)
{
    // Removals are counted like writes but are never held by holdWrites.
    ++m_changes;
    m_store.remove(account);
}

void CountingSecretStore::holdWrites()
{
    const std::lock_guard lock(m_gateMutex);
    m_holding = true;
}

void CountingSecretStore::releaseWrites()
{
    {
        const std::lock_guard lock(m_gateMutex);
        // The flag is cleared under the same mutex the waiters check it with, so a waiter between
        // its check and its wait cannot miss the notify_all that follows.
        m_holding = false;
    }
    m_gate.notify_all();
}

int CountingSecretStore::heldWrites() const
{
    const std::lock_guard lock(m_gateMutex);
    return m_held;
}

namespace {

// 2026-06-15 14:00 in New York.
constexpr auto Noon = std::chrono::sys_days{std::chrono::year{2026} / 6 / 15} + 18h;

} // namespace

// Header member order decides initialisation: dir precedes sandbox, whose arguments use it, and
// services comes after every seam seams() passes. The reference members keychain, keys and
// labelPrinter bind to this first service set for good.
AppStateFixture::AppStateFixture(printing::SpoolerTimeLimits spoolerLimits,
                                 const std::optional<std::filesystem::path>& dataHome, PdfPrinting pdfPrinting)
    : sandbox(POSTWICK_SANDBOX_PATH, {"--portal-cert-dir=" + (dir / "certs").string(),
                                      "--portal-host=staff.northvale.example", "--portal-slow-ms=8000"})
    , config(sandboxConfig(sandbox, dir))
    , paths(dataHome.value_or(dir / "data"), dir / "tmp")
    , clock(Noon)
    , sleeper(&clock)
    , executor(QCoreApplication::instance())
    , m_spoolerLimits(spoolerLimits)
    , m_pdfPrinting(pdfPrinting)
    , services(std::make_unique<AppServiceSet>(seams()))
    , errorLog(&services->errorLog())
    , keychain(services->keychain())
    , keys(services->keys())
    , auth(&services->auth())
    , shippo(&services->shippo())
    , scale(&services->scale())
    , log(&services->log())
    , senders(&services->senders())
    , boxes(&services->boxes())
    , addressBook(&services->addressBook())
    , labelPrinter(services->labelPrinter())
    , appleContacts(&services->appleContacts())
    , state(&services->state())
    , m_carrier("127.0.0.1", sandbox.port("carrier-api"))
    , m_portal("127.0.0.1", sandbox.port("portal"))
{
    m_portal.enable_server_certificate_verification(false);
    // The control requests meet a sandbox as busy as the machine: httplib's 5 s read limit
    // would fail a sound test.
    const auto patient = [](auto& client) {
        client.set_connection_timeout(test::eventWaitLimit);
        client.set_read_timeout(test::eventWaitLimit);
        client.set_write_timeout(test::eventWaitLimit);
    };
    patient(m_carrier);
    patient(m_portal);
    // configure needs auth and state, so it runs only after the service set exists.
    configure();
    // Prompts get the answer 0 unless a test sets another.
    prompter.answerWith(0);
}

AppSeams AppStateFixture::seams()
{
    // Every seam is a fixture member, so a set rebuilt by startAgain sees the same settings,
    // secrets, clocks and folders; only the VCardFolderSource is made anew on each call. The real
    // print dialog is passed only for ThroughThePrintDialog; otherwise desktop falls back to its
    // fake printer.
    return AppSeams{config,
                    paths,
                    settings,
                    secrets,
                    prompter,
                    clock,
                    sleeper,
                    systemLog,
                    executor,
                    runner,
                    hidSource,
                    desktop.services(m_pdfPrinting == PdfPrinting::ThroughThePrintDialog ? &m_printDialog : nullptr),
                    carrierTransport,
                    transport,
                    portalClock,
                    dir / "web",
                    std::make_shared<contacts::VCardFolderSource>(settings, dir / "contacts"),
                    desktop.scheduler,
                    paths.dataRoot() / "Postwick" / "contacts_cache.json",
                    logRetries,
                    m_spoolerLimits,
                    errorLogWrites};
}

void AppStateFixture::configure()
{
    const std::string port = std::to_string(config.portalPort);
    auth->setProbeConnectTo({config.portalHost + ":" + port + ":127.0.0.1:" + port});
    state->setTimings(patientTimings());
}

void AppStateFixture::startAgain()
{
    // The old set is destroyed before the new one is built, so two sets never use the data folder
    // at once.
    services.reset();
    services = std::make_unique<AppServiceSet>(seams());
    errorLog = &services->errorLog();
    auth = &services->auth();
    shippo = &services->shippo();
    scale = &services->scale();
    log = &services->log();
    senders = &services->senders();
    boxes = &services->boxes();
    addressBook = &services->addressBook();
    appleContacts = &services->appleContacts();
    state = &services->state();
    // The probe route and timings belonged to the destroyed services, so they are applied again to
    // the new ones.
    configure();
}

std::vector<std::string> AppStateFixture::deskNotices() const
{
    std::vector<std::string> texts;
    // Copies only each notice's text, in the order the store keeps them.
    for (const stores::DeskNotice& notice : state->deskNotices().notices()) {
        texts.push_back(notice.text);
    }
    return texts;
}

AppStateFixture::~AppStateFixture()
{
    // A keychain write a test still holds would keep the state's background work from ending.
    secrets.releaseWrites();
}

platform::DeploymentConfig AppStateFixture::sandboxConfig(const test::SandboxProcess& sandbox,
                                                          const test::TemporaryDirectory& dir)
{
    platform::DeploymentConfig config = platform::DeploymentConfig::defaults();
    const char* parentApi = std::getenv(parentCarrierApi);
    // An inherited parent root wins over this sandbox's origin, which gets a trailing slash
    // appended.
    config.apiRoot = parentApi != nullptr ? std::string(parentApi) : sandbox.origin("carrier-api") + "/";
    config.portalHost = "staff.northvale.example";
    config.portalPort = sandbox.port("portal");
    config.portalCaFile = (dir / "certs" / "ca.pem").string();
    return config;
}

void AppStateFixture::carrierControl(const char* method, const std::string& path, const nlohmann::json& body)
{
    const std::string text = body.dump();
    // Any method other than "PUT" is sent as POST.
    const auto result = std::string(method) == "PUT" ? m_carrier.Put(path, text, "application/json")
                                                     : m_carrier.Post(path, text, "application/json");
    // A transport failure (empty result) and a non-200 status both throw, so the test stops at the
    // control step that failed.
    if (!result || result->status != 200) {
        throw std::runtime_error("carrier-api control " + path + " failed");
    }
}

nlohmann::json AppStateFixture::carrierRequests()
{
    const auto result = m_carrier.Get("/__control/requests");
    if (!result || result->status != 200) {
        throw std::runtime_error("carrier-api requests failed");
    }
    return nlohmann::json::parse(result->body);
}

int AppStateFixture::carrierCount(const std::string& methodAndPath)
{
    const auto result = m_carrier.Get("/__control/stats");
    if (!result || result->status != 200) {
        throw std::runtime_error("carrier-api stats failed");
    }
    // Counts are keyed like "GET /path"; a request never seen reads as 0 through value()'s
    // default.
    return nlohmann::json::parse(result->body)["requests"].value(methodAndPath, 0);
}

void AppStateFixture::portalVariant(const std::string& variant)
{
    const auto result = m_portal.Post("/__control/login-variant", variant, "text/plain");
    if (!result || result->status != 200) {
        throw std::runtime_error("portal control failed");
    }
}

void AppStateFixture::portalControl(const std::string& path)
{
    const auto result = m_portal.Post(path, "", "text/plain");
    if (!result || result->status != 200) {
        throw std::runtime_error("portal control " + path + " failed");
    }
}

int AppStateFixture::portalCount(const std::string& request)
{
    const auto result = m_portal.Get("/__control/stats");
    if (!result || result->status != 200) {
        throw std::runtime_error("portal stats failed");
    }
    return nlohmann::json::parse(result->body)["requests"].value(request, 0);
}

void AppStateFixture::addRecords(const std::vector<stores::ShipmentRecord>& records)
{
    for (const auto& record : records) {
        log->insert(record, false);
    }
    log->reload("");
    // The expected size comes from the log's own query capped at screenLimit, so adding more
    // records than the screen shows still matches: with a limit of 100 and 150 rows, the wait is
    // for 100.
    const std::size_t expected = log->rows("", stores::ShipmentLog::screenLimit).size();
    // ASSERT_TRUE returns from this void helper on timeout, marking the test failed.
    ASSERT_TRUE(waitUntil([&] { return log->records().size() == expected; }));
}

stores::ShipmentRecord AppStateFixture::label(platform::TimePoint createdAt, bool testMode, std::string transactionID)
{
    stores::ShipmentRecord record;
    record.createdAt = createdAt;
    record.testMode = testMode;
    record.transactionID = std::move(transactionID);
    // Only these four fields are set; every other field keeps the record's defaults.
    record.recipient = "Ann Buyer";
    return record;
}

bool AppStateFixture::waitUntil(const std::function<bool()>& condition)
{
    return test::waitForEvent(condition);
}

AppState::Timings AppStateFixture::patientTimings()
{
    return test::patientTimings();
}

bool AppStateFixture::signInAndWait(const QString& user, const QString& password, bool remember)
{
    bool done = false;
    // The returned task is dropped. The event loop spun by waitForSignIn lets signIn proceed, and
    // done turns true only once it has finished.
    auto run = [&]() -> QCoro::Task<> {
        co_await state->signIn(user, password, remember);
        done = true;
    };
    (void)run();
    return waitForSignIn([&] { return done; });
}

bool AppStateFixture::waitForSignIn(const std::function<bool()>& condition)
{
    return test::waitForSignIn(condition);
}

bool AppStateFixture::signInRefusedAndWait(const QString& user, const QString& password, bool remember)
{
    AppState::Timings timings = patientTimings();
    // Only signedInTimeout is shortened. The patient timings are restored whether or not the
    // attempt ended, so later steps get the long limits again.
    timings.signedInTimeout = refusedSignInLimit;
    state->setTimings(timings);
    const bool ended = signInAndWait(user, password, remember);
    state->setTimings(patientTimings());
    return ended;
}

void AppStateFixture::blankPage()
{
    QWebEnginePage* page = auth->webView().page();
    // The spy is attached before load, so a loadFinished emitted quickly is still caught.
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    page->load(QUrl(QStringLiteral("about:blank")));
    ASSERT_TRUE(finished.wait(static_cast<int>(test::eventWaitLimit.count())));
}

std::optional<std::string> AppStateFixture::secret(const std::string& account) const
{
    return secrets.read(account);
}

std::size_t AppStateFixture::errorEntries()
{
    // Entries arrive through the main queue, so pending events are processed before counting.
    QCoreApplication::processEvents();
    return errorLog->entries().size();
}

} // namespace postwick::gui::state::testing
