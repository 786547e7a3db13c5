#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>

#include "core/shipping/MasterEntry.h"

class QWidget;

namespace postwick::platform {
class CancellationToken;
}

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::masterlog {

// The Master Log screen's state and actions: the carrier account's labels for a range of days,
// fetched on request (and once by itself, the first time the tab is chosen with a key), copied
// from, opened in the browser and exported. Main thread only.
class MasterLogModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MasterLogModel)
    Q_PROPERTY(std::chrono::system_clock::time_point fromDate READ fromDate WRITE setFromDate NOTIFY fromDateChanged)
    Q_PROPERTY(std::chrono::system_clock::time_point toDate READ toDate WRITE setToDate NOTIFY toDateChanged)
    Q_PROPERTY(std::vector<postwick::shipping::MasterEntry> entries READ entries NOTIFY entriesChanged)
    Q_PROPERTY(bool truncated READ truncated NOTIFY entriesChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(std::optional<std::string> selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(bool loadedOnce READ loadedOnce NOTIFY loadedOnceChanged)
    Q_PROPERTY(bool keyPresent READ keyPresent NOTIFY keyPresentChanged)

public:
    using TimePoint = std::chrono::system_clock::time_point;

    // The range starts as the last 15 days, up to this moment on the state's clock.
    explicit MasterLogModel(state::AppState& state, QObject* parent = nullptr);
    // Cancels a load in flight; its answer is dropped.
    ~MasterLogModel() override;

    [[nodiscard]] TimePoint fromDate() const noexcept { return m_fromDate; }
    void setFromDate(TimePoint date);
    [[nodiscard]] TimePoint toDate() const noexcept { return m_toDate; }
    void setToDate(TimePoint date);
    [[nodiscard]] const std::vector<shipping::MasterEntry>& entries() const noexcept { return m_entries; }
    // The shown list may lack labels of the range (the carrier's lists were cut).
    [[nodiscard]] bool truncated() const noexcept { return m_truncated; }
    [[nodiscard]] bool busy() const noexcept { return m_busy; }
    [[nodiscard]] const QString& status() const noexcept { return m_status; }
    [[nodiscard]] const std::optional<std::string>& selection() const noexcept { return m_selection; }
    void setSelection(const std::optional<std::string>& id);
    [[nodiscard]] bool loadedOnce() const noexcept { return m_loadedOnce; }
    // An active key exists, as last read: on show, on each tab change and on the state's notice.
    [[nodiscard]] bool keyPresent() const noexcept { return m_keyPresent; }

    // Derived values.
    [[nodiscard]] const shipping::MasterEntry* selectedEntry() const;
    [[nodiscard]] QString summaryLine() const;
    [[nodiscard]] bool canLoad() const noexcept { return !m_busy && m_keyPresent; }
    [[nodiscard]] bool canCopyTracking() const;
    [[nodiscard]] bool canTrackOnline() const;
    [[nodiscard]] bool canExport() const noexcept { return !m_entries.empty(); }

    // The screen is shown (once, when the main content is built): the first automatic load
    // when the Master Log tab is the selected one.
    void onShown();

    // busy, status and loadedOnce change before this returns; the rows follow when the
    // carrier answers.
    QCoro::Task<> load();
    QCoro::Task<> lastFifteenDays();
    void copyTracking();
    void trackOnline();
    // Asks for a file through the save chooser and writes the rows as CSV.
    QCoro::Task<> exportCSV(QWidget* parent = nullptr);

Q_SIGNALS:
    void fromDateChanged();
    void toDateChanged();
    void entriesChanged();
    void busyChanged();
    void statusChanged();
    void selectionChanged();
    void loadedOnceChanged();
    void keyPresentChanged();

private:
    void readKeyPresent();
    void loadWhenDue();
    void setBusy(bool busy);
    void setStatus(const QString& status);
    void setLoadedOnce(bool loaded);

    state::AppState& m_state;
    std::shared_ptr<platform::CancellationToken> m_cancel;
    TimePoint m_fromDate;
    TimePoint m_toDate;
    std::vector<shipping::MasterEntry> m_entries;
    bool m_truncated = false;
    bool m_busy = false;
    QString m_status;
    std::optional<std::string> m_selection;
    bool m_loadedOnce = false;
    bool m_keyPresent = false;
};

} // namespace postwick::gui::masterlog
