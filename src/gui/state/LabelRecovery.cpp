#include "gui/state/LabelRecovery.h"

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QPointer>
#include <QThreadPool>

#include "core/Error.h"
#include "core/label/RequestedPurchase.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/Clock.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/PendingLabelJournal.h"
#include "core/stores/PendingLabelRetry.h"
#include "core/stores/ShipmentLog.h"
#include "gui/common/Background.h"
#include "gui/state/AppState.h"

namespace postwick::gui::state {

namespace {

namespace fs = std::filesystem;

// A label the carrier has for an entry, with its documents.
struct FoundLabel {
    shipping::ShippoTransaction transaction;
    std::optional<std::string> label;
    std::optional<std::string> customsPDF;
    std::optional<std::string> invoiceFailure;
};

// What the carrier said of an entry; nothing when it could not be asked.
struct CarrierAnswer {
    label::RequestedPurchase::Findings findings;
    std::vector<FoundLabel> labels;
};

} // namespace

LabelRecovery::LabelRecovery(AppState& state)
    : m_state(state)
{
    QMetaObject::invokeMethod(
        this, [this] { (void)lookUp(); }, Qt::QueuedConnection);
    // A sign-in may bring the key or the network an earlier look-up lacked.
    connect(&m_state, &AppState::flowChanged, this, [this] {
        if (m_state.flow() == AppFlow::Main) {
            (void)lookUp();
        }
    });
}

LabelRecovery::~LabelRecovery() = default;

stores::RequestedLabel LabelRecovery::begin(stores::RequestedLabel entry)
{
    stores::RequestedLabel opened = m_state.pendingLabels().journal().newRequest(std::move(entry));
    m_inFlight.insert(opened.file);
    return opened;
}

void LabelRecovery::end(const stores::RequestedLabel& entry, bool lookUpLater)
{
    m_inFlight.erase(entry.file);
    if (lookUpLater) {
        return;
    }
    // Off the main thread: the row is stored, so a look-up meanwhile finds it and drops the
    // entry itself, and one that outlives the program is dropped by the next.
    const stores::PendingLabelJournal& journal = m_state.pendingLabels().journal();
    QThreadPool::globalInstance()->start([&journal, entry] {
        try {
            journal.dropRequest(entry);
        }
        catch (const std::exception&) {
            // Dropped by the next look-up, as above.
        }
    });
}

QStringList LabelRecovery::takeNotices()
{
    return std::exchange(m_notices, {});
}

QCoro::Task<> LabelRecovery::lookUp()
{
    if (m_running) {
        m_again = true;
        co_return;
    }
    m_running = true;
    const QPointer<LabelRecovery> self(this);
    do {
        m_again = false;
        std::vector<fs::path> damaged;
        std::vector<stores::RequestedLabel> entries = m_state.pendingLabels().journal().requests(damaged);
        for (const fs::path& file : damaged) {
            m_state.errorLog().record(
                "Buy & Print",
                SystemError("A label purchase left unfinished when Postwick closed could not be read; "
                            "its record was moved aside to " +
                            file.string() + ". Look for its label in the carrier's label history."),
                true);
        }
        for (stores::RequestedLabel& entry : entries) {
            if (m_inFlight.count(entry.file) != 0) {
                continue;
            }
            co_await lookUpEntry(std::move(entry));
            if (!self) {
                co_return;
            }
        }
    } while (m_again);
    m_running = false;
    Q_EMIT lookedUp();
}

QCoro::Task<> LabelRecovery::lookUpEntry(stores::RequestedLabel entry)
{
    const QPointer<LabelRecovery> self(this);
    const shipping::ShippoClient& client = m_state.shippo();
    shipping::ShippoKeys& keys = m_state.keys();
    const auto cancel = m_state.cancellation();
    const platform::TimePoint now = m_state.clock().now();
    auto ask = [&client, &keys, cancel, entry, now]() -> std::optional<CarrierAnswer> {
        const std::optional<std::string> token = keys.tokenOfMode(entry.row.testMode, entry.keyName);
        if (!token) {
            return std::nullopt;
        }
        CarrierAnswer answer;
        const auto transactions = client.transactionsOfRate(entry.rateId, *token, cancel.get());
        answer.findings = label::RequestedPurchase::findings(entry, transactions, now);
        for (const shipping::ShippoTransaction& transaction : answer.findings.bought) {
            FoundLabel found{transaction, std::nullopt, std::nullopt, std::nullopt};
            if (transaction.labelUrl && !transaction.labelUrl->empty()) {
                found.label = client.downloadLabel(*transaction.labelUrl, cancel.get());
            }
            if (transaction.commercialInvoiceUrl && !transaction.commercialInvoiceUrl->empty()) {
                try {
                    found.customsPDF = client.downloadLabel(*transaction.commercialInvoiceUrl, cancel.get());
                }
                catch (const std::exception& error) {
                    found.invoiceFailure = error.what();
                }
            }
            answer.labels.push_back(std::move(found));
        }
        return answer;
    };
    std::optional<CarrierAnswer> answer;
    try {
        answer = co_await inBackground(ask);
    }
    catch (const std::exception&) {
        // No network, a refused key, a label that would not download: the entry waits.
    }
    if (!self || !answer) {
        co_return;
    }

    stores::PendingLabelRetry& kept = m_state.pendingLabels();
    bool complete = true;
    for (FoundLabel& found : answer->labels) {
        stores::ShipmentRecord record = label::RequestedPurchase::record(
            entry, found.transaction, std::move(found.label), std::move(found.customsPDF));
        bool recorded = false;
        // A row kept aside for the log already stands for this transaction.
        if (!fs::exists(kept.journal().fileOf(record))) {
            try {
                recorded = m_state.log().insertUnlessLogged(record, stores::PendingLabelRetry::busyWait);
            }
            catch (const std::exception&) {
                try {
                    kept.keep(record);
                    recorded = true;
                }
                catch (const std::exception& keepError) {
                    m_state.errorLog().record("Buy & Print", keepError, true);
                    complete = false;
                    continue;
                }
            }
        }
        if (found.invoiceFailure && recorded) {
            m_state.errorLog().record("FedEx Commercial Invoice", Error(*found.invoiceFailure), false);
        }
        if (recorded) {
            m_notices.append(QString::fromStdString(label::RequestedPurchase::foundNotice(entry.recipientName)));
            Q_EMIT noticesChanged();
        }
    }
    if (answer->findings.nothingBought) {
        m_state.errorLog().record("Buy & Print", Error(label::RequestedPurchase::nothingBoughtText(entry)), false);
    }
    if (complete && !answer->findings.askAgain) {
        try {
            m_state.pendingLabels().journal().dropRequest(entry);
        }
        catch (const std::exception&) {
            // Looked up again next time; its labels are in the log by then.
        }
    }
}

} // namespace postwick::gui::state
