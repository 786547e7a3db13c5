#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include <QString>
#include <QStringList>
#include <QTimer>

#include "core/updates/UpdateDownloader.h"
#include "core/updates/UpdateInfo.h"
#include "gui/common/Updater.h"
#include "gui/updates/UpdateEnvironment.h"

namespace postwick::platform {
class CancellationToken;
class HttpTransport;
class Prompter;
struct DeploymentConfig;
} // namespace postwick::platform

namespace postwick::stores {
class ErrorLog;
}

namespace postwick::gui::updates {

// The self-update: checks the feed, offers a newer version through `available`, downloads,
// verifies and stages it beside the installation, and hands over to the swap script.
// Built once by the composition root; main thread only.
class UpdateChecker final : public Updater {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateChecker)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)

public:
    enum class Phase { Idle, Downloading, Ready };
    Q_ENUM(Phase)

    UpdateChecker(const platform::DeploymentConfig& config, platform::HttpTransport& transport,
                  stores::ErrorLog& errorLog, platform::Prompter& prompter, UpdateEnvironment environment,
                  QObject* parent = nullptr);
    ~UpdateChecker() override;

    // Updater
    void checkOnLaunch() override;
    void checkNow() override;
    [[nodiscard]] bool hasAvailable() const override { return m_available.has_value(); }
    void dismissAvailable() override;
    [[nodiscard]] QWidget* createPrompt(QWidget* parent) override;

    [[nodiscard]] const std::optional<postwick::updates::UpdateInfo>& available() const noexcept { return m_available; }
    [[nodiscard]] bool busy() const noexcept { return m_busy; }
    [[nodiscard]] const QString& status() const noexcept { return m_status; }
    [[nodiscard]] Phase phase() const noexcept { return m_phase; }
    // The download's fraction from 0 to 1; nothing while none can be computed.
    [[nodiscard]] std::optional<double> progress() const noexcept { return m_progress; }
    [[nodiscard]] const std::string& currentVersion() const noexcept { return m_environment.currentVersion; }
    // Whether a feed address and a release key are configured.
    [[nodiscard]] bool isConfigured() const;

    // Downloads and stages the available version; nothing while busy, ready or without one.
    void installUpdate();
    // Quits and starts the swap script once no label purchase is in flight; only when an
    // update is staged.
    void relaunchNow();

Q_SIGNALS:
    void busyChanged();
    void statusChanged();
    void phaseChanged();
    void progressChanged();

private:
    QCoro::Task<> check(bool announce);
    QCoro::Task<> install(postwick::updates::UpdateInfo info);
    void fail(const std::exception_ptr& failure);
    void setAvailable(std::optional<postwick::updates::UpdateInfo> info);
    void setBusy(bool busy);
    void setStatus(const QString& status);
    void setPhase(Phase phase);
    void setProgress(std::optional<double> progress);
    // Starts the swap script and arms the exit; once quitting, a failure opens no alert.
    bool startHelper(bool quitting);
    void pollDownload();
    void dropStage();

    std::string m_feedUrl;
    std::string m_publicKey;
    std::string m_supportContact;
    stores::ErrorLog& m_errorLog;
    platform::Prompter& m_prompter;
    UpdateEnvironment m_environment;
    // Shared with the requests running in the background, which may outlive the checker.
    std::shared_ptr<const postwick::updates::UpdateDownloader> m_downloader;
    std::shared_ptr<platform::CancellationToken> m_cancel;

    std::optional<postwick::updates::UpdateInfo> m_available;
    bool m_busy = false;
    QString m_status;
    Phase m_phase = Phase::Idle;
    std::optional<double> m_progress;

    // The attempt running or staged.
    std::filesystem::path m_stage;
    std::string m_stagedVersion;
    std::filesystem::path m_stagedHelper;
    QStringList m_stagedArgs;

    QTimer m_poller;
    std::filesystem::path m_pollFile;
    std::optional<std::int64_t> m_expectedSize;
};

} // namespace postwick::gui::updates
