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
#include "core/platform/Sleeper.h"
#include "core/platform/TransportError.h"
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
using label::RequestedPurchase;

// A label the carrier has for an entry, with its documents.
struct FoundLabel {
    shipping::ShippoTransaction transaction;
    std::optional<std::string> label;
    // Why its label could not be had (its link no longer answers): the row goes without it.
    std::optional<std::string> labelFailure;
    std::optional<std::string> customsPDF;
    std::optional<std::string> invoiceFailure;
};

// What the carrier said of an entry; nothing when it could not be asked.
struct CarrierAnswer {
    RequestedPurchase::Findings findings;
    std::vector<FoundLabel> labels;
};

// The carrier's list of the entry's rate, and whether it was read with the token the entry was
// bought with.
struct Listing {
    shipping::ShippoClient::RateTransactions listed;
    bool buyingToken = false;
};

// Off the GUI thread. Asks with the buying token; failing that (its key deleted or replaced)
// with another key of its mode, whose list can show a label but cannot tell that none was
// bought. An entry of an older version names no token: its own key, or one of its mode, is
// taken as the buying one, as those versions did. Nothing when no key of the mode can be read.
std::optional<Listing> listRate(const shipping::ShippoClient& client, shipping::ShippoKeys& keys,
                                const stores::RequestedLabel& entry, const platform::CancellationToken* cancel)
{
    std::optional<std::string> token;
    bool buying = false;
    if (!entry.keyFingerprint.empty()) {
        token = keys.tokenOfFingerprint(entry.keyFingerprint);
        buying = token.has_value();
    }
    if (!token) {
        token = keys.tokenOfMode(entry.row.testMode, entry.keyName);
        buying = entry.keyFingerprint.empty();
    }
    if (!token) {
        return std::nullopt;
    }
    return Listing{client.transactionsOfRate(entry.rateId, *token, cancel), buying};
}

// A document host's refusal (gone, forbidden) rather than a network that is down, or a quit.
bool linkNoLongerAnswers(const std::exception& error)
{
    return dynamic_cast<const platform::TransportError*>(&error) == nullptr &&
           dynamic_cast<const CancelledError*>(&error) == nullptr;
}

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
    m_ratesInFlight.insert(opened.rateId);
    m_thisRun.insert(opened.file);
    return opened;
}

void LabelRecovery::end(const stores::RequestedLabel& entry, bool lookUpLater)
{
    if (m_inFlight.erase(entry.file) != 0) {
        m_ratesInFlight.erase(m_ratesInFlight.find(entry.rateId));
    }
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

void LabelRecovery::notice(const std::string& text)
{
    m_notices.append(QString::fromStdString(text));
    Q_EMIT noticesChanged();
}

void LabelRecovery::tellOnce(stores::RequestedLabel& entry, const std::string& text)
{
    if (entry.toldWaiting) {
        return;
    }
    m_state.errorLog().record("Buy & Print", Error(text), false);
    entry.toldWaiting = true;
    try {
        m_state.pendingLabels().journal().writeRequest(entry);
    }
    catch (const std::exception&) {
        // Said again at the next start rather than never.
    }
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
        std::vector<stores::PendingLabelJournal::DamagedRequest> damaged;
        std::vector<stores::RequestedLabel> entries;
        try {
            entries = m_state.pendingLabels().journal().requests(damaged);
        }
        catch (const std::exception& error) {
            if (!std::exchange(m_toldUnlisted, true)) {
                m_state.errorLog().record("Buy & Print", error, true);
            }
        }
        for (const auto& [file, movedAside] : damaged) {
            // One left where it is is met again by every look-up: told once.
            if (!movedAside && !m_toldDamaged.insert(file).second) {
                continue;
            }
            const std::string where =
                movedAside ? "its record was moved aside to " : "it could not be moved aside either, and stays at ";
            m_state.errorLog().record("Buy & Print",
                                      SystemError("A label purchase left unfinished when Postwick closed could not "
                                                  "be read; " +
                                                  where + file.string() +
                                                  ". Look for its label in the carrier's label history."),
                                      true);
        }
        for (stores::RequestedLabel& entry : entries) {
            if (m_inFlight.contains(entry.file) || m_ratesInFlight.contains(entry.rateId)) {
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
        const std::optional<Listing> listing = listRate(client, keys, entry, cancel.get());
        if (!listing) {
            return std::nullopt;
        }
        CarrierAnswer answer;
        answer.findings = RequestedPurchase::findings(entry, listing->listed.items, listing->listed.truncated,
                                                      RequestedPurchase::settled(entry, now), listing->buyingToken);
        for (const shipping::ShippoTransaction& transaction : answer.findings.bought) {
            FoundLabel found{transaction, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
            if (transaction.labelUrl && !transaction.labelUrl->empty()) {
                try {
                    found.label = client.downloadLabel(*transaction.labelUrl, cancel.get());
                }
                catch (const std::exception& error) {
                    // No network waits for the next look-up; a link that is gone stays gone.
                    if (!linkNoLongerAnswers(error)) {
                        throw;
                    }
                    found.labelFailure = error.what();
                }
            }
            else {
                found.labelFailure = "the carrier gave no label address";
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
        // No network, a refused key, a label host that does not answer: the entry waits.
    }
    if (!self || !answer) {
        co_return;
    }

    const bool earlierRun = !m_thisRun.contains(entry.file);
    stores::PendingLabelRetry& kept = m_state.pendingLabels();
    bool complete = true;
    for (FoundLabel& found : answer->labels) {
        const bool withLabel = found.label.has_value();
        stores::ShipmentRecord record =
            RequestedPurchase::record(entry, found.transaction, std::move(found.label), std::move(found.customsPDF));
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
        if (!recorded) {
            continue;
        }
        if (found.invoiceFailure) {
            m_state.errorLog().record("FedEx Commercial Invoice", Error(*found.invoiceFailure), false);
        }
        // Lasting: a notice waits in memory for a page that a close at the sign-in screen never shows.
        const std::optional<std::string> labelFailure = withLabel ? std::nullopt : found.labelFailure;
        m_state.errorLog().record(
            "Buy & Print", Error(RequestedPurchase::foundEntry(entry, found.transaction, earlierRun, labelFailure)),
            false);
        notice(RequestedPurchase::foundNotice(entry.recipientName, earlierRun));
    }
    const RequestedPurchase::Findings& findings = answer->findings;
    if (findings.refused) {
        const std::string text = RequestedPurchase::refusedText(entry, *findings.refused);
        m_state.errorLog().record("Buy & Print", Error(text), false);
        notice(text);
    }
    for (const shipping::ShippoTransaction& transaction : findings.notPrintable) {
        m_state.errorLog().record("Buy & Print", Error(RequestedPurchase::notPrintableText(entry, transaction)), false);
    }
    if (findings.nothingBought) {
        m_state.errorLog().record("Buy & Print", Error(RequestedPurchase::nothingBoughtText(entry, earlierRun)), false);
    }
    if (findings.stuck) {
        tellOnce(entry, RequestedPurchase::stuckText(entry));
    }
    else if (findings.unchecked) {
        tellOnce(entry, RequestedPurchase::uncheckedText(entry));
    }
    if (complete && !findings.askAgain) {
        try {
            m_state.pendingLabels().journal().dropRequest(entry);
        }
        catch (const std::exception&) {
            // Looked up again next time; its labels are in the log by then.
        }
    }
}

QCoro::Task<LabelRecovery::Check> LabelRecovery::check(stores::RequestedLabel entry)
{
    const shipping::ShippoClient& client = m_state.shippo();
    shipping::ShippoKeys& keys = m_state.keys();
    platform::Sleeper& sleeper = m_state.sleeper();
    const auto cancel = m_state.cancellation();
    auto look = [&client, &keys, &sleeper, cancel, entry]() -> Check {
        Check result;
        for (std::size_t i = 0; i < checkPauses.size(); ++i) {
            // The last look-up comes a minute after the failure, well past the purchase request's
            // own limit: a rate the buying key's list still shows nothing of was not bought.
            const bool last = i + 1 == checkPauses.size();
            std::optional<Listing> listing;
            try {
                sleeper.sleep(checkPauses.at(i), cancel.get());
                listing = listRate(client, keys, entry, cancel.get());
            }
            catch (const CancelledError&) {
                // Quitting: the next start looks it up.
                return result;
            }
            catch (const std::exception&) {
                continue;
            }
            if (!listing) {
                continue;
            }
            const RequestedPurchase::Findings found = RequestedPurchase::findings(
                entry, listing->listed.items, listing->listed.truncated, last, listing->buyingToken);
            if (!found.bought.empty()) {
                result.kind = Check::Kind::Bought;
                result.transaction = found.bought.front();
                return result;
            }
            if (found.refused) {
                result.kind = Check::Kind::Refused;
                result.message = *found.refused;
                return result;
            }
            if (found.nothingBought) {
                result.kind = Check::Kind::NotBought;
                return result;
            }
            if (!found.notPrintable.empty()) {
                return result;
            }
        }
        return result;
    };
    co_return co_await inBackground(look);
}

} // namespace postwick::gui::state
