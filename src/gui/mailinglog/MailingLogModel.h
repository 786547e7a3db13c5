#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QCoro/QCoroTask>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include "core/logs/RecordActions.h"
#include "core/stores/ChangeNotifier.h"
#include "core/stores/ShipmentRecord.h"

namespace postwick::platform {
class CancellationToken;
}

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::mailinglog {

// The state and workflows of one mailing-log screen: its search text, selected record and
// status line over the application's one log. Each host (the tab page, the window) has its
// own. The actions are coroutines on the main thread; one still running when its screen is
// gone still writes the log, the spooler and the error log, and only skips its status line
// and any print dialog. Import and export run on a worker and are stopped when the screen goes
// (an import then stores nothing).
class MailingLogModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailingLogModel)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(std::optional<qint64> selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString actionStatus READ actionStatus NOTIFY actionStatusChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    static constexpr const char* zebraQueueKey = "printer.zebraQueue";
    static constexpr const char* documentQueueKey = "printer.documentQueue";

    explicit MailingLogModel(state::AppState& state, QObject* parent = nullptr);
    ~MailingLogModel() override;

    // The window the file choosers and the print dialog belong to.
    void setDialogParent(QWidget* parent) { m_dialogParent = parent; }

    [[nodiscard]] const QString& search() const noexcept { return m_search; }
    // Typing does not search; emptying the field lists every record at once.
    void setSearch(const QString& text);
    // Return in the search field: the query runs on a worker and its rows replace the list
    // unless a later reload or search was asked for meanwhile. A log that cannot be searched
    // empties the list, with the reason on the status line and in the error log.
    QCoro::Task<> submitSearch();

    [[nodiscard]] const std::optional<qint64>& selection() const noexcept { return m_selection; }
    void setSelection(const std::optional<qint64>& id);
    [[nodiscard]] const QString& actionStatus() const noexcept { return m_actionStatus; }
    // An import or export is under way; another does not start meanwhile.
    [[nodiscard]] bool busy() const noexcept { return m_busy; }
    // A reprint is on its way to the printer: Reprint and the customs documents wait for it.
    [[nodiscard]] bool printing() const noexcept { return m_printing; }

    // The log's rows as listed, and their dates as shown (formatted once per change).
    [[nodiscard]] const std::vector<stores::ShipmentRecord>& records() const;
    [[nodiscard]] const QStringList& dates() const noexcept { return m_dates; }
    // A date as the list shows it.
    [[nodiscard]] static QString formatDate(std::chrono::system_clock::time_point date);
    [[nodiscard]] int selectedRow() const;
    [[nodiscard]] std::optional<stores::ShipmentRecord> selectedRecord() const;
    [[nodiscard]] logs::RecordActions actions() const;
    [[nodiscard]] bool exportEnabled() const;
    [[nodiscard]] QString countText() const;

    // The host put the screen on screen: refund statuses are brought up to date.
    void onShown();

    void copyTracking();
    void trackOnline();
    QCoro::Task<> reprint();
    QCoro::Task<> reprintCustoms();
    QCoro::Task<> checkStatus();
    QCoro::Task<> refund();
    QCoro::Task<> importCSV();
    QCoro::Task<> exportCSV();

Q_SIGNALS:
    void searchChanged();
    void selectionChanged();
    void actionStatusChanged();
    void busyChanged();
    // The log published new rows (and dates).
    void recordsChanged();

private:
    // A print's status line, and whether the document went to the printer (or the viewer).
    struct Printed {
        QString status;
        bool printed = false;
    };
    // Printing: a PDF through the print dialog (none when the screen is gone), other bytes to
    // the label printer with the queues as set now (its errors thrown).
    static QCoro::Task<std::optional<Printed>> printPdf(state::AppState& state, QPointer<MailingLogModel> self,
                                                        std::string bytes, std::string_view printed);
    static QCoro::Task<std::optional<Printed>> printStored(state::AppState& state, QPointer<MailingLogModel> self,
                                                           std::string bytes, std::string jobName);
    // A document of the row was printed: the desk's words that asked for it are done.
    enum class Document { Label, Customs };
    static void documentPrinted(state::AppState& state, const stores::ShipmentRecord& record, const Printed& printed,
                                Document document);
    // The status line of a screen that may be gone by now.
    static void showIfAlive(const QPointer<MailingLogModel>& self, const QString& status);
    // An action's status write; false, and reported, when the log refused it.
    static bool writeStatus(state::AppState& state, const QPointer<MailingLogModel>& self, std::int64_t id,
                            std::string_view status, const char* context);
    void setActionStatus(const QString& status);
    // False when a print is on its way already; otherwise the window shows it until endPrinting.
    bool beginPrinting();
    void endPrinting();
    void refreshRecords();
    // An import or export begins: busy, and once it has run half a second its share done
    // (written by the worker) in the status line. endWork() ends both; the outcome follows.
    void beginWork(const char* doing, std::shared_ptr<std::atomic<double>> done);
    void endWork();
    void showProgress();

    state::AppState& m_state;
    QPointer<QWidget> m_dialogParent;
    QString m_search;
    std::optional<qint64> m_selection;
    QString m_actionStatus;
    QStringList m_dates;
    bool m_busy = false;
    bool m_printing = false;
    // Cancelled when the screen goes: a running import or export stops there.
    std::shared_ptr<platform::CancellationToken> m_cancel;
    QTimer m_progressTimer;
    const char* m_doing = "";
    std::shared_ptr<std::atomic<double>> m_done;
    stores::ChangeNotifier::ObserverId m_logObserver = 0;
};

} // namespace postwick::gui::mailinglog
