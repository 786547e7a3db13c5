#include "gui/state/LabelRecovery.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroSignal>

#include <QPointer>
#include <QThreadPool>

#include "core/Error.h"
#include "core/label/PurchaseSubject.h"
#include "core/label/PurchaseWords.h"
#include "core/label/RequestedPurchase.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/Clock.h"
#include "core/platform/Sleeper.h"
#include "core/platform/TransportError.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoError.h"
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
    // The buying key's list held nothing of the rate.
    bool listedNothing = false;
};

// The carrier's list of the entry's rate, and whether it was read with the token the entry was
// bought with.
struct Listing {
    shipping::ShippoClient::RateTransactions listed;
    bool buyingToken = false;
    // Read with another key while the buying one may be a key the keyring cannot read.
    bool buyingUnread = false;
};

// Off the GUI thread. Asks with the buying token; failing that (its key deleted, replaced, or
// not readable now) with another key of its mode, whose list can show a label but cannot tell
// that none was bought. An entry of an older version names no token: its own key, or one of its
// mode, is taken as the buying one, as those versions did. Nothing when no key of the mode can
// be read.
std::optional<Listing> listRate(const shipping::ShippoClient& client, shipping::ShippoKeys& keys,
                                const stores::RequestedLabel& entry, const platform::CancellationToken* cancel)
{
    std::optional<std::string> token;
    bool buying = false;
    bool buyingUnread = false;
    if (!entry.keyFingerprint.empty()) {
        shipping::ShippoKeys::FingerprintToken buyingKey = keys.tokenOfFingerprint(entry.keyFingerprint);
        token = std::move(buyingKey.token);
        buying = token.has_value();
        buyingUnread = buyingKey.unreadable;
    }
    if (!token) {
        token = keys.tokenOfMode(entry.row.testMode, entry.keyName);
        buying = entry.keyFingerprint.empty();
    }
    if (!token) {
        return std::nullopt;
    }
    return Listing{client.transactionsOfRate(entry.rateId, *token, cancel), buying, buyingUnread};
}

// Off the GUI thread: what the listing says of the entry. A rate is bought by one press only,
// so all the carrier lists for it is the entry's; a label in the log already was recorded.
CarrierAnswer answerOf(const stores::RequestedLabel& entry, const Listing& listing, const stores::ShipmentLog& log,
                       bool settled)
{
    const auto logged = [&log](const std::string& transactionId) {
        try {
            return log.hasTransaction(transactionId);
        }
        catch (const std::exception&) {
            return false;
        }
    };
    CarrierAnswer answer;
    answer.findings = RequestedPurchase::findings(entry, listing.listed.items, listing.listed.truncated, settled,
                                                  listing.buyingToken, logged);
    answer.listedNothing = listing.buyingToken && listing.listed.items.empty();
    return answer;
}

// The journal as a look-up read it.
struct JournalRead {
    std::vector<stores::RequestedLabel> entries;
    std::vector<stores::PendingLabelJournal::DamagedRequest> damaged;
};

// What a look-up learned: the carrier's answer, or what the keys of the entry's mode allowed.
struct Asked {
    std::optional<CarrierAnswer> answer;
    shipping::ShippoKeys::ModeKeys keys = shipping::ShippoKeys::ModeKeys::Readable;
    // No answer because the buying key may be one that cannot be read (another key's list found
    // nothing of it).
    bool buyingUnread = false;
};

// The carrier refuses the list for good (a key it no longer takes, a request it never will),
// rather than for now (a time-out, a conflict, too many requests, a server failure, no network):
// only an answer that waiting cannot change lets a purchase go.
bool listRefusedForGood(const std::exception& error)
{
    const auto* carrier = dynamic_cast<const shipping::ShippoError*>(&error);
    if (carrier == nullptr || carrier->kind() != shipping::ShippoError::Kind::Validation) {
        return false;
    }
    constexpr std::array forGood{400, 401, 403, 404, 405, 410};
    return std::find(forGood.begin(), forGood.end(), carrier->status()) != forGood.end();
}

// How a look-up that has the carrier's final word settles its entry.
LabelPurchases::Outcome outcomeOf(bool foundAny, const RequestedPurchase::Findings& findings)
{
    using Outcome = LabelPurchases::Outcome;
    if (foundAny) {
        return Outcome::Found;
    }
    if (findings.refused) {
        return Outcome::Refused;
    }
    if (!findings.notPrintable.empty()) {
        return Outcome::Refunded;
    }
    return findings.recorded ? Outcome::AlreadyRecorded : Outcome::NotBought;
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
    // Entries that wait for the carrier's word are not left for the next start or sign-in.
    m_again.setSingleShot(true);
    m_again.setInterval(lookUpInterval);
    connect(&m_again, &QTimer::timeout, this, [this] { (void)lookUp(); });
    connect(&m_state.labelPurchases(), &LabelPurchases::changed, this, [this] {
        if (m_state.labelPurchases().waiting() && !m_again.isActive() && !m_running) {
            m_again.start();
        }
    });
}

LabelRecovery::~LabelRecovery() = default;

void LabelRecovery::setLookUpInterval(std::chrono::milliseconds interval)
{
    m_again.setInterval(interval);
}

void LabelRecovery::notice(const stores::RequestedLabel& entry, const label::Purchase::Outcome& outcome)
{
    m_state.deskNotices().say(label::PurchaseSubject::of(entry).notice(entry.rateId, outcome.text, outcome.ok));
}

void LabelRecovery::tellOnce(const stores::RequestedLabel& entry, const std::string& logText,
                             const std::string& pageText, bool checkable)
{
    // Said once, whichever run says it: the desk's notice lasts until the clerk closes it.
    if (checkable ? entry.toldWaiting : entry.toldUnchecked) {
        m_state.labelPurchases().told(entry, checkable);
        return;
    }
    if (!m_saying.insert({entry.file, checkable}).second) {
        return;
    }
    notice(entry, {pageText, false});
    // The entry says it was told only once the error log holds the line: a program that dies in
    // between says it again at its next start rather than never.
    const QPointer<LabelRecovery> self(this);
    m_state.errorLog().record("Buy & Print", Error(logText), false, [self, entry, checkable] {
        if (self) {
            self->m_saying.erase({entry.file, checkable});
            self->m_state.labelPurchases().told(entry, checkable);
            Q_EMIT self->wordMarked();
        }
    });
}

QCoro::Task<> LabelRecovery::lookUp()
{
    if (m_running) {
        m_goRound = true;
        co_return;
    }
    m_running = true;
    m_again.stop();
    const QPointer<LabelRecovery> self(this);
    // What a full disk did not take when it was said.
    m_state.labelPurchases().writeUnwritten();
    (void)m_state.deskNotices().saveUnsaved();
    do {
        m_goRound = false;
        std::vector<stores::PendingLabelJournal::DamagedRequest> damaged;
        std::vector<stores::RequestedLabel> entries;
        // Read off the main thread: a slow disk must not hold up the window (the first sign-in's
        // look-up runs while its page is being built).
        const stores::PendingLabelJournal& journal = m_state.pendingLabels().journal();
        auto read = [&journal] {
            JournalRead done;
            done.entries = journal.requests(done.damaged);
            return done;
        };
        try {
            JournalRead done = co_await inBackground(read);
            entries = std::move(done.entries);
            damaged = std::move(done.damaged);
        }
        catch (const std::exception& error) {
            if (self && !std::exchange(m_toldUnlisted, true)) {
                m_state.errorLog().record("Buy & Print", error, true);
            }
        }
        if (!self) {
            co_return;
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
        // Every entry is held before the carrier is asked about any: while one entry's list is
        // slow, the parcel of the next is not bought again.
        std::vector<stores::RequestedLabel> held;
        for (stores::RequestedLabel& entry : entries) {
            LabelPurchases& purchases = m_state.labelPurchases();
            if (!purchases.busyWith(entry)) {
                purchases.adopt(entry);
                held.push_back(std::move(entry));
            }
        }
        for (stores::RequestedLabel& entry : held) {
            LabelPurchases& purchases = m_state.labelPurchases();
            // Settled, or taken up by its own press, while an earlier entry was looked up.
            if (purchases.busyWith(entry)) {
                continue;
            }
            // What this run knows of it and could not write (a full disk).
            entry = purchases.known(std::move(entry));
            co_await lookUpEntry(std::move(entry));
            if (!self) {
                co_return;
            }
        }
        // A look-up is over once what it said is marked said in its entries.
        while (!m_saying.empty()) {
            // Limited, so that a look-up whose recovery goes away meanwhile still ends.
            (void)co_await qCoro(this, &LabelRecovery::wordMarked, std::chrono::seconds(1));
            if (!self) {
                co_return;
            }
        }
    } while (m_goRound);
    m_running = false;
    if (m_state.labelPurchases().waiting()) {
        m_again.start();
    }
    Q_EMIT lookedUp();
}

QCoro::Task<> LabelRecovery::lookUpEntry(stores::RequestedLabel entry)
{
    if (entry.recorded) {
        // Its row is stored, and the run that stored it ended before the spooler had the label:
        // nothing the carrier lists can tell whether it came out, so the desk is told to look,
        // unless the row was refunded meanwhile.
        if (!entry.printed) {
            // The row as My Mailing Log has it now; the entry's copy of a row kept aside for it.
            const stores::ShipmentRecord row = m_state.loggedRow(entry.row.transactionID).value_or(entry.row);
            if (stores::ShipmentRecord::refundAsked(row.status)) {
                m_state.errorLog().record("Buy & Print", Error(RequestedPurchase::printCutRefundedText(entry)), false);
            }
            else {
                m_state.errorLog().record("Buy & Print", Error(RequestedPurchase::printCutText(entry, row)), false);
                m_state.deskNotices().say(RequestedPurchase::printCutWord(entry, row));
            }
        }
        m_state.labelPurchases().conclude(entry, entry.printed ? LabelPurchases::Outcome::AlreadyRecorded
                                                               : LabelPurchases::Outcome::RecordedUnprinted);
        co_return;
    }
    const QPointer<LabelRecovery> self(this);
    const shipping::ShippoClient& client = m_state.shippo();
    shipping::ShippoKeys& keys = m_state.keys();
    const auto cancel = m_state.cancellation();
    const platform::TimePoint now = m_state.clock().now();
    const stores::ShipmentLog& log = m_state.log();
    auto ask = [&client, &keys, &log, cancel, entry, now]() -> Asked {
        const std::optional<Listing> listing = listRate(client, keys, entry, cancel.get());
        if (!listing) {
            return {std::nullopt, keys.keysOfMode(entry.row.testMode)};
        }
        CarrierAnswer answer = answerOf(entry, *listing, log, RequestedPurchase::settled(entry, now));
        // Another key's list that shows nothing of it settles nothing; with the buying key perhaps
        // only unreadable (a locked keyring), not gone, the entry waits as when no key of its mode
        // reads, rather than being let go.
        if (answer.findings.unchecked && listing->buyingUnread) {
            return {std::nullopt, shipping::ShippoKeys::ModeKeys::Unreadable, true};
        }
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
        return {std::move(answer)};
    };
    Asked asked;
    // Why the carrier could not be asked this time, in words; or that it never will be.
    std::string unasked = "Postwick cannot read a carrier-API key of its mode to ask with (is the keyring locked?)";
    std::optional<std::string> refusedForGood;
    try {
        asked = co_await inBackground(ask);
    }
    catch (const CancelledError&) {
        // The application quits: the next start asks.
        co_return;
    }
    catch (const std::exception& error) {
        // No network, a list refused, a label host that does not answer: the entry waits.
        unasked = RequestedPurchase::notAsked(label::PurchaseWords::failure(error));
        if (listRefusedForGood(error)) {
            refusedForGood = label::PurchaseWords::failure(error);
        }
    }
    if (asked.buyingUnread) {
        unasked = RequestedPurchase::buyingKeyUnread;
    }
    if (!self) {
        co_return;
    }
    LabelPurchases& purchases = m_state.labelPurchases();
    // While the carrier answered, the entry's own press may have taken it up again, or another
    // road settled it: the owner decides, not this answer.
    if (purchases.busyWith(entry)) {
        co_return;
    }
    if (!asked.answer) {
        // Nothing can ask the carrier about it any more: said, and its parcel let go. Otherwise
        // an earlier run's purchase is said once as not settled, and held (one said not bought
        // yet is not held, and was said: only its label found is said again; one let go is never
        // held again, and is looked up quietly: only a key that cannot be read is said, as such).
        const bool noKey = asked.keys == shipping::ShippoKeys::ModeKeys::None;
        if ((noKey || refusedForGood) && !entry.notBoughtYet) {
            const std::string why = noKey ? RequestedPurchase::noKeyOfMode(entry.row.testMode)
                                          : RequestedPurchase::listRefused(*refusedForGood);
            tellOnce(entry, RequestedPurchase::uncheckedText(entry, why),
                     RequestedPurchase::uncheckedNotice(entry, why), false);
        }
        else if (entry.toldUnchecked) {
            if (asked.keys == shipping::ShippoKeys::ModeKeys::Unreadable && !std::exchange(m_toldUnreadable, true)) {
                m_state.errorLog().record("Buy & Print", Error(std::string(RequestedPurchase::letGoUnread)), false);
            }
        }
        else if (!purchases.ofThisRun(entry) && !entry.notBoughtYet) {
            tellOnce(entry, RequestedPurchase::unsettledText(entry, unasked),
                     RequestedPurchase::unsettledNotice(entry, unasked), true);
        }
        co_return;
    }
    std::optional<CarrierAnswer>& answer = asked.answer;
    const bool earlierRun = !purchases.ofThisRun(entry);
    stores::PendingLabelRetry& kept = m_state.pendingLabels();
    bool complete = true;
    bool foundAny = false;
    // Said on the page once the outcome is set: a label found first takes its parcel off it.
    std::vector<stores::DeskNotice> said;
    const label::PurchaseSubject subject = label::PurchaseSubject::of(entry);
    for (FoundLabel& found : answer->labels) {
        const bool withLabel = found.label.has_value();
        stores::ShipmentRecord record =
            RequestedPurchase::record(entry, found.transaction, std::move(found.label), std::move(found.customsPDF));
        bool recorded = false;
        // A row kept aside for the log already stands for this transaction.
        if (!fs::exists(kept.journal().fileOf(record))) {
            bool notStored = false;
            try {
                // On the main thread, as a press stores its row: another connection's lock is
                // waited for only briefly.
                recorded = m_state.log().insertUnlessLogged(record, stores::PendingLabelRetry::busyWait);
            }
            catch (const std::exception&) {
                notStored = true;
            }
            if (notStored) {
                // Kept for the log once it is on the disk, which is waited for off the main thread.
                std::exception_ptr keepFailure;
                try {
                    const stores::PendingLabelJournal& journal = kept.journal();
                    auto keep = [&journal, record] { journal.keep(record); };
                    co_await inBackground(keep);
                }
                catch (const std::exception&) {
                    keepFailure = std::current_exception();
                }
                if (!self) {
                    co_return;
                }
                if (keepFailure) {
                    try {
                        std::rethrow_exception(keepFailure);
                    }
                    catch (const std::exception& keepError) {
                        m_state.errorLog().record("Buy & Print", keepError, true);
                    }
                    complete = false;
                    continue;
                }
                m_state.pendingLabels().retryKept();
                recorded = true;
            }
        }
        foundAny = true;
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
        said.push_back(RequestedPurchase::foundWord(entry, found.transaction.objectId, earlierRun, entry.printed));
    }
    const RequestedPurchase::Findings& findings = answer->findings;
    // Said not bought, its parcel may have been bought again since: only its label found is said.
    const bool saidNotBought = entry.notBoughtYet;
    if (findings.refused && !saidNotBought) {
        const label::Purchase::Outcome told =
            label::PurchaseWords::told(LabelPurchases::Outcome::Refused, subject.plain, *findings.refused);
        m_state.errorLog().record("Buy & Print", Error(told.text), false);
        said.push_back(subject.notice(entry.rateId, told.text, told.ok));
    }
    if (!saidNotBought) {
        for (const shipping::ShippoTransaction& transaction : findings.notPrintable) {
            m_state.errorLog().record("Buy & Print", Error(RequestedPurchase::notPrintableText(entry, transaction)),
                                      false);
            said.push_back(
                subject.notice(entry.rateId, RequestedPurchase::notPrintableNotice(entry, transaction), false));
        }
    }
    if (findings.nothingBought && !saidNotBought) {
        m_state.errorLog().record("Buy & Print", Error(RequestedPurchase::nothingBoughtText(entry, earlierRun)), false);
        said.push_back(subject.notice(entry.rateId, RequestedPurchase::nothingBoughtNotice(entry), false));
    }
    // A purchase let go stays let go: what cannot be settled of it is not said again.
    if (findings.stuck && !entry.toldUnchecked && !saidNotBought) {
        tellOnce(entry, RequestedPurchase::stuckText(entry), RequestedPurchase::stuckNotice(entry), true);
    }
    else if (findings.unchecked && !foundAny && !saidNotBought) {
        tellOnce(entry, RequestedPurchase::uncheckedText(entry), RequestedPurchase::uncheckedNotice(entry), false);
    }
    else if (findings.askAgain && !foundAny && earlierRun && !saidNotBought && !entry.toldUnchecked) {
        tellOnce(entry, RequestedPurchase::unsettledText(entry, findings.why()),
                 RequestedPurchase::unsettledNotice(entry, findings.why()), true);
    }
    if (complete && !findings.askAgain) {
        purchases.conclude(entry, outcomeOf(foundAny, findings));
        // Its row was stored before it was asked about: what the desk was told to wait for is over.
        // "Not bought, buy it again" waits for the clerk, whatever the carrier settles quietly.
        if (said.empty() && !saidNotBought) {
            m_state.deskNotices().close(entry.rateId);
        }
    }
    // One line per purchase: the last word is the one that stands, and the only one written.
    if (!said.empty()) {
        m_state.deskNotices().say(said.back());
    }
}

QCoro::Task<LabelRecovery::Check> LabelRecovery::check(stores::RequestedLabel entry)
{
    const QPointer<LabelRecovery> self(this);
    const shipping::ShippoClient& client = m_state.shippo();
    shipping::ShippoKeys& keys = m_state.keys();
    platform::Sleeper& sleeper = m_state.sleeper();
    const stores::ShipmentLog& log = m_state.log();
    // Stopped by the quit, not only at the end of the loop: a quit waits for no look-up.
    const auto cancel = m_state.labelPurchases().checkCancellation();
    Check result;
    for (std::size_t i = 0; i < checkPauses.size(); ++i) {
        // The last look-up comes a minute after the failure, well past the purchase request's
        // own limit: a rate the buying key's list still shows nothing of is said not bought,
        // until the carrier's list has settled.
        const bool last = i + 1 == checkPauses.size();
        const std::chrono::milliseconds pause = checkPauses.at(i);
        auto look = [&client, &keys, &sleeper, &log, cancel, entry, pause, last]() -> std::optional<CarrierAnswer> {
            sleeper.sleep(pause, cancel.get());
            const std::optional<Listing> listing = listRate(client, keys, entry, cancel.get());
            if (!listing) {
                return std::nullopt;
            }
            return answerOf(entry, *listing, log, last);
        };
        std::optional<CarrierAnswer> answer;
        try {
            answer = co_await inBackground(look);
        }
        catch (const CancelledError&) {
            result.kind = Check::Kind::Stopped;
            co_return result;
        }
        catch (const std::exception&) {
            continue;
        }
        if (!self) {
            co_return result;
        }
        if (!answer) {
            continue;
        }
        const RequestedPurchase::Findings& found = answer->findings;
        result.listedNothing = result.listedNothing || answer->listedNothing;
        if (!found.bought.empty()) {
            result.kind = Check::Kind::Bought;
            result.transaction = found.bought.front();
            co_return result;
        }
        if (found.refused) {
            result.kind = Check::Kind::Refused;
            result.message = *found.refused;
            co_return result;
        }
        if (found.nothingBought) {
            result.kind = Check::Kind::NotBoughtYet;
            co_return result;
        }
        if (!found.notPrintable.empty()) {
            co_return result;
        }
    }
    co_return result;
}

} // namespace postwick::gui::state
