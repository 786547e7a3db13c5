/*
 * Checks an update feed, offers a newer version, then downloads, verifies and stages it, and
 * finally hands over to a helper script run by /bin/sh while the application quits. The coroutines
 * check and install run each blocking step through inBackground, using the shared downloader and
 * cancellation token. After every await they test a QPointer to this, because the checker may have
 * been destroyed in the meantime. All visible state goes through setters that emit a change signal
 * only on a real change, and the prompt view reads that state. Calls must come in order: check
 * sets an offer, installUpdate needs that offer, and relaunchNow needs the Ready phase with a
 * helper staged.
 */
#include "gui/updates/UpdateChecker.h"

#include <QFile>
#include <QPointer>

#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/Prompter.h"
#include "core/stores/ErrorLog.h"
#include "core/updates/DownloadProgress.h"
#include "core/updates/UpdateFeed.h"
#include "core/updates/UpdateSignature.h"
#include "core/updates/UpdateStaging.h"
#include "core/updates/Versions.h"
#include "gui/common/AsyncPrompter.h"
#include "gui/common/Background.h"
#include "gui/updates/UpdatePromptView.h"

namespace postwick::gui::updates {

namespace fs = std::filesystem;
using postwick::updates::UpdateInfo;

namespace {

// The code carried by the PostwickError thrown in install when the installation can't be replaced.
constexpr int notReplaceable = 14;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

QString path(const fs::path& file)
{
    // Decodes the path's native bytes with Qt's file-name decoding, so the helper's arguments name
    // the same files the system holds.
    return QFile::decodeName(file.c_str());
}

} // namespace

UpdateChecker::UpdateChecker(const platform::DeploymentConfig& config, platform::HttpTransport& transport,
                             stores::ErrorLog& errorLog, platform::Prompter& prompter, UpdateEnvironment environment,
                             QObject* parent)
    : Updater(parent)
    , m_feedUrl(config.updateFeedUrl)
    , m_publicKey(config.updatePublicKey)
    , m_supportContact(config.supportContact)
    , m_errorLog(errorLog)
    , m_prompter(prompter)
    , m_environment(std::move(environment))
    , m_downloader(std::make_shared<postwick::updates::UpdateDownloader>(transport))
    , m_cancel(std::make_shared<platform::CancellationToken>())
{
    // An empty version becomes "0", so isNewer and the messages are always given a non-empty
    // current version.
    if (m_environment.currentVersion.empty()) {
        m_environment.currentVersion = "0";
    }
    // The poller only runs between its start and stop in install; each tick reads the size of the
    // partial archive.
    m_poller.setInterval(m_environment.pollInterval);
    connect(&m_poller, &QTimer::timeout, this, &UpdateChecker::pollDownload);
}

UpdateChecker::~UpdateChecker()
{
    // A download still running stops at its next block; its task finds the checker gone.
    m_cancel->cancel();
}

bool UpdateChecker::isConfigured() const
{
    // All three must hold: a non-empty feed URL, no "REPLACE-WITH" text in it, and a key that
    // UpdateSignature accepts as a public key.
    return !m_feedUrl.empty() && m_feedUrl.find("REPLACE-WITH") == std::string::npos &&
           postwick::updates::UpdateSignature::isPublicKey(m_publicKey);
}

void UpdateChecker::checkOnLaunch()
{
    // A launch check passes announce as false, so only a newer version shows up, through
    // setAvailable; failures and up-to-date results stay silent.
    if (isConfigured()) {
        (void)check(false);
    }
}

void UpdateChecker::checkNow()
{
    // Unlike checkOnLaunch, a manual check on an unconfigured build tells the user whom to
    // contact.
    if (!isConfigured()) {
        m_prompter.show({platform::AlertStyle::Warning,
                         "Updates Not Configured",
                         "This build doesn’t have an update feed set — contact " + m_supportContact + ".",
                         {"OK"}});
        return;
    }
    (void)check(true);
}

void UpdateChecker::dismissAvailable()
{
    setAvailable(std::nullopt);
}

QWidget* UpdateChecker::createPrompt(QWidget* parent)
{
    // With no offer there is nothing to show, and the caller gets nullptr.
    if (!m_available) {
        return nullptr;
    }
    return new UpdatePromptView(*this, parent);
}

QCoro::Task<> UpdateChecker::check(bool announce)
{
    // Only one check or install runs at a time; a second call while busy returns at once with no
    // alert.
    if (m_busy) {
        co_return;
    }
    setBusy(true);
    // The QPointer becomes null if the checker is destroyed while this coroutine is suspended;
    // each resume tests it before touching a member.
    QPointer<UpdateChecker> self(this);
    const AsyncPrompter prompter(m_prompter);

    std::optional<platform::Alert> alert;
    std::optional<UpdateInfo> found;
    try {
        const auto downloader = m_downloader;
        // The lambda holds copies of the downloader, the URL and the token, never this, so the
        // background fetch stays valid even after the checker is gone.
        auto fetch = [downloader, url = m_feedUrl, cancel = m_cancel] {
            return downloader->fetchFeed(url, cancel.get());
        };
        const std::string bytes = co_await inBackground(fetch);
        if (!self) {
            co_return;
        }
        // parseUpdateFeed yields nothing for a feed it can't read, and that case becomes the
        // "couldn't be read" alert.
        found = postwick::updates::parseUpdateFeed(bytes);
        if (!found) {
            alert = platform::Alert{platform::AlertStyle::Warning,
                                    "Update Check Failed",
                                    "The update feed couldn't be read. Try again in a few minutes, or contact " +
                                        m_supportContact + ".",
                                    {"OK"}};
        }
        else if (!postwick::updates::isNewer(found->version, currentVersion())) {
            // Such an alert is only shown when announce is true; a launch check drops it.
            alert = platform::Alert{platform::AlertStyle::Informational,
                                    "You're Up to Date",
                                    "Postwick " + currentVersion() + " is the latest version.",
                                    {"OK"}};
        }
    }
    catch (const CancelledError&) {
        co_return; // the checker is going away
    }
    catch (const std::exception& error) {
        // Any other exception from the fetch or the parse becomes a warning that carries its
        // message.
        alert = platform::Alert{platform::AlertStyle::Warning,
                                "Update Check Failed",
                                std::string("Couldn't reach the update server: ") + error.what(),
                                {"OK"}};
    }
    // A request that failed resumed this too, past the check above.
    if (!self) {
        co_return;
    }
    if (found && postwick::updates::isNewer(found->version, currentVersion())) {
        // A stage of another version would be offered under this one's name: it goes first.
        if (m_phase == Phase::Ready && m_stagedVersion != found->version) {
            dropStage();
            // Going back to Idle matters because installUpdate refuses in the Ready phase; the new
            // version could not be downloaded otherwise.
            setPhase(Phase::Idle);
            setProgress(std::nullopt);
            setStatus({});
        }
        // setAvailable emits only when the new optional differs from the old one, so a repeat
        // check that finds the same version raises no signal.
        setAvailable(found);
    }
    else if (alert && announce) {
        (void)co_await prompter.ask(*alert);
        // The checker may have been destroyed while the alert was open.
        if (!self) {
            co_return;
        }
    }
    // Busy clears only after the alert is answered, so no second check can start while it is open.
    setBusy(false);
}

void UpdateChecker::installUpdate()
{
    // Nothing happens with no offer, while a check or download runs, or when an update is already
    // staged; relaunchNow takes over from the Ready phase.
    if (!m_available || m_busy || m_phase == Phase::Ready) {
        return;
    }
    // The offer is copied because dismissAvailable may clear m_available while the download runs.
    const UpdateInfo info = *m_available;
    setBusy(true);
    setPhase(Phase::Downloading);
    // An empty progress shows an indeterminate bar until the poller can compute a fraction.
    setProgress(std::nullopt);
    setStatus(qs("Downloading v" + info.version + "…"));
    (void)install(info);
}

QCoro::Task<> UpdateChecker::install(UpdateInfo info)
{
    QPointer<UpdateChecker> self(this);
    std::exception_ptr failure;
    try {
        const fs::path installation = m_environment.installation;
        // A missing isReplaceable function counts as not replaceable; the message names the
        // installation and the support contact.
        if (!m_environment.isReplaceable || !m_environment.isReplaceable(installation)) {
            throw PostwickError(notReplaceable, "Postwick is installed in " + installation.string() +
                                                    ", which this account can't change — ask " + m_supportContact +
                                                    " to install v" + info.version + ".");
        }
        auto makeStage = [installation] { return postwick::updates::UpdateStaging::create(installation); };
        const fs::path stage = co_await inBackground(makeStage);
        if (!self) {
            co_return;
        }
        // The stage is recorded before the download, so fail() can remove the folder through
        // dropStage if any later step throws.
        m_stage = stage;
        const fs::path zip = stage / "update.zip";

        const auto downloader = m_downloader;
        // The feed's size is used when it has one; otherwise the probe's answer becomes the size
        // that pollDownload divides by.
        std::optional<std::int64_t> expected = info.size;
        if (!expected) {
            auto probe = [downloader, url = info.url, cancel = m_cancel] {
                return downloader->probeSize(url, cancel.get());
            };
            expected = co_await inBackground(probe);
            if (!self) {
                co_return;
            }
        }
        m_expectedSize = expected;
        m_pollFile = zip;
        // Progress comes from polling the zip's size every pollInterval while downloadArchive
        // writes it on another thread.
        m_poller.start();
        auto download = [downloader, url = info.url, zip, cancel = m_cancel] {
            downloader->downloadArchive(url, zip, cancel.get());
        };
        co_await inBackground(download);
        if (!self) {
            co_return;
        }
        // The poller stops before progress is set to 1.0, so a late tick can't overwrite it; on
        // failure fail() stops it instead.
        m_poller.stop();
        setProgress(1.0);

        auto fetchSignature = [downloader, url = info.url, cancel = m_cancel] {
            return downloader->fetchSignature(url, cancel.get());
        };
        std::string signature = co_await inBackground(fetchSignature);
        if (!self) {
            co_return;
        }
        // The request copies every value the background step needs, so the lambda touches no
        // member of the checker.
        const postwick::updates::StageRequest request{stage,       zip,          std::move(signature),
                                                      m_publicKey, info.version, installation};
        auto unpack = [request] { return postwick::updates::UpdateStaging::stage(request); };
        const postwick::updates::StagedUpdate staged = co_await inBackground(unpack);
        if (!self) {
            co_return;
        }
        m_stagedVersion = info.version;
        m_stagedHelper = staged.script;
        // These are the helper's arguments after its script path: this process id, the
        // installation, the staged app and the stage folder, each as a decoded path.
        m_stagedArgs = {QString::number(m_environment.processId), path(installation), path(staged.app), path(stage)};
        // Busy clears together with the Ready phase, so the prompt switches to relaunch and
        // installUpdate refuses a second download.
        setBusy(false);
        setPhase(Phase::Ready);
        setStatus(qs("v" + info.version + " downloaded and ready to install."));
        co_return;
    }
    catch (...) {
        // Each exception is kept and only handled once self is known to be alive.
        failure = std::current_exception();
    }
    if (self) {
        fail(failure);
    }
}

void UpdateChecker::fail(const std::exception_ptr& failure)
{
    // The poller stops and the stage is dropped, and the phase returns to Idle with no progress,
    // so the offer can be tried again.
    m_poller.stop();
    dropStage();
    setBusy(false);
    setPhase(Phase::Idle);
    setProgress(std::nullopt);
    try {
        // The exception is rethrown to reach its message for the status line and the error log.
        std::rethrow_exception(failure);
    }
    catch (const std::exception& error) {
        setStatus(QStringLiteral("Update failed: ") + QString::fromStdString(error.what()));
        m_errorLog.record("Self-Update", error, true);
    }
}

void UpdateChecker::relaunchNow()
{
    // Relaunch needs both the Ready phase and a staged helper; otherwise a click does nothing.
    if (m_phase != Phase::Ready || m_stagedHelper.empty()) {
        return;
    }
    setStatus(QStringLiteral("Relaunching…"));
    // The quit finishes the labels being bought first: the helper starts, and the forced exit
    // is armed, only once none is left, so that neither cuts a paid label short.
    QPointer<UpdateChecker> self(this);
    // quit calls the lambda with whether it had to wait; if the checker is gone, the lambda
    // answers false.
    m_environment.quit([self](bool waited) { return self && self->startHelper(waited); });
}

bool UpdateChecker::startHelper(bool quitting)
{
    // Runs as /bin/sh followed by the script path and then the staged arguments.
    const QString error =
        m_environment.startDetached(QStringLiteral("/bin/sh"), QStringList{path(m_stagedHelper)} + m_stagedArgs);
    if (!error.isEmpty()) {
        setStatus(QStringLiteral("Couldn't start the update helper: ") + error);
        // Once the windows have closed no alert may open: the entry stays in the error log.
        m_errorLog.record("Self-Update Relaunch", SystemError(error.toStdString()), !quitting);
        return false;
    }
    // The forced exit is armed only after the helper has started; beforeExit runs first, on the
    // exit's own thread.
    m_environment.exitSoon(m_environment.beforeExit);
    return true;
}

void UpdateChecker::pollDownload()
{
    std::error_code error;
    // The error_code overload makes a file that doesn't exist yet a silent skip until the next
    // tick.
    const auto size = fs::file_size(m_pollFile, error);
    if (error) {
        return;
    }
    // When downloadFraction yields nothing, the progress is left as it was.
    if (const auto fraction = postwick::updates::downloadFraction(m_expectedSize, static_cast<std::int64_t>(size))) {
        setProgress(fraction);
    }
}

void UpdateChecker::dropStage()
{
    // The staged fields are cleared even when there is no folder, so relaunchNow finds no helper
    // afterwards.
    if (!m_stage.empty()) {
        postwick::updates::UpdateStaging::remove(m_stage);
        m_stage.clear();
    }
    m_stagedVersion.clear();
    m_stagedHelper.clear();
    m_stagedArgs.clear();
}

void UpdateChecker::setAvailable(std::optional<UpdateInfo> info)
{
    // Like the other setters, it emits only on a real change, so the view doesn't refresh for
    // repeats.
    if (m_available == info) {
        return;
    }
    m_available = std::move(info);
    Q_EMIT availableChanged();
}

void UpdateChecker::setBusy(bool busy)
{
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

void UpdateChecker::setStatus(const QString& status)
{
    if (m_status != status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
}

void UpdateChecker::setPhase(Phase phase)
{
    if (m_phase != phase) {
        m_phase = phase;
        Q_EMIT phaseChanged();
    }
}

void UpdateChecker::setProgress(std::optional<double> progress)
{
    if (m_progress != progress) {
        m_progress = progress;
        Q_EMIT progressChanged();
    }
}

} // namespace postwick::gui::updates
