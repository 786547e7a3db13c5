// The purchase's entry in the kept-label journal, the look-ups of a purchase whose answer was
// lost, the FedEx invoice that reaches the row after it was stored, and the labels the look-ups
// found.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QStringList>

#include "core/Error.h"
#include "core/label/PurchaseWords.h"
#include "core/label/RequestedPurchase.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/PendingLabelJournal.h"
#include "core/stores/PendingLabelRetry.h"
#include "core/stores/ShipmentLog.h"
#include "gui/common/Background.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/state/AppState.h"
#include "gui/state/LabelRecovery.h"

namespace postwick::gui::newlabel {

QCoro::Task<NewLabelModel::Requested> NewLabelModel::checkLostAnswer(label::PurchaseSnapshot order,
                                                                     state::LabelPurchases::Ticket& ticket)
{
    using Check = state::LabelRecovery::Check;
    using Outcome = state::LabelPurchases::Outcome;
    // The rate is spent: it is not offered again, whatever the carrier says.
    withdrawRate(order.rate.objectId);
    const std::string name = state::LabelPurchases::nameOf(order).toStdString();
    const std::string checkingText = label::RequestedPurchase::checkingText(name);
    setBanner(Banner{checkingText, false});

    const stores::RequestedLabel entry = m_state.labelPurchases().entry(ticket);
    // The check may take a minute: meanwhile the clerk validates and rates the next parcel.
    m_checking = CheckedPurchase{name, order.rate.objectId};
    Q_EMIT checkingLostAnswerChanged();
    publishBusy();
    const Check checked = co_await m_state.labelRecovery().check(entry);
    m_checking.reset();
    Q_EMIT checkingLostAnswerChanged();
    publishBusy();
    Requested requested;
    requested.lostAnswer = true;
    switch (checked.kind) {
    case Check::Kind::Bought:
        if (!unattended() && m_state.draftTo() == order.recipient) {
            requested.transaction = checked.transaction;
            co_return requested;
        }
        // The page has moved on: the look-up records it, says where to print it and takes its
        // parcel off the page; what the page said meanwhile of the next parcel stays.
        if (m_banner && m_banner->text == checkingText) {
            setBanner(std::nullopt);
        }
        m_state.labelPurchases().conclude(ticket, Outcome::Unknown);
        (void)m_state.labelRecovery().lookUp();
        co_return requested;
    case Check::Kind::Refused:
        requested.outcome = Outcome::Refused;
        tellEnd(order, requested.outcome, checked.message);
        co_return requested;
    case Check::Kind::NotBoughtYet:
        // Said now, and looked up until the carrier's list has settled: a label listed later is
        // recorded and said.
        requested.outcome = Outcome::NotBoughtYet;
        tellEnd(order, requested.outcome);
        if (m_state.labelPurchases().quitting()) {
            m_state.errorLog().record("Buy & Print", Error(label::RequestedPurchase::stoppedAtQuitText(entry, true)),
                                      false);
        }
        co_return requested;
    case Check::Kind::Stopped:
        // The quit stopped the check: what it learned lasts in the error log.
        m_state.errorLog().record(
            "Buy & Print", Error(label::RequestedPurchase::stoppedAtQuitText(entry, checked.listedNothing)), false);
        requested.outcome = Outcome::Unknown;
        setBanner(Banner{label::PurchaseWords::told(requested.outcome, name).text, false});
        co_return requested;
    case Check::Kind::Unknown:
        break;
    }
    requested.outcome = Outcome::Unknown;
    tellEnd(order, requested.outcome);
    co_return requested;
}

QCoro::Task<> NewLabelModel::addCustomsDocument(stores::ShipmentRecord row, std::string pdf)
{
    stores::PendingLabelRetry& kept = m_state.pendingLabels();
    // A row kept while the log was busy takes the document where it waits.
    std::optional<std::string> notStored;
    if (!std::filesystem::exists(kept.journal().fileOf(row))) {
        try {
            if (m_state.log().storeCustomsPDFOfTransaction(row.transactionID, pdf)) {
                co_return;
            }
            notStored = "The label's row is not in My Mailing Log to take its commercial invoice.";
        }
        catch (const std::exception& error) {
            notStored = error.what();
        }
    }
    // The row kept with its document: the retry stores it, or adds the document to the row
    // stored meanwhile. On the disk before anything counts on it, waited for off the GUI thread.
    row.customsPDF = std::move(pdf);
    try {
        const stores::PendingLabelJournal& journal = kept.journal();
        auto keep = [&journal, row] { journal.keep(row); };
        co_await inBackground(keep);
        kept.retryKept();
    }
    catch (const std::exception& error) {
        if (notStored) {
            m_state.errorLog().record("FedEx Commercial Invoice", DatabaseError(*notStored), false);
        }
        m_state.errorLog().record("FedEx Commercial Invoice", error, false);
    }
}

void NewLabelModel::onLabelFound(const stores::RequestedLabel& entry)
{
    // The parcel is bought: as after its own purchase, nothing on this page offers it again.
    const std::string recipientLine = label::Purchase::recipientLine(m_state.draftTo());
    if (!state::LabelPurchases::sameParcel(m_reference, recipientLine, entry)) {
        return;
    }
    clearRates();
    // What the page said of it (refused while the check ran, say) gives way to what was found,
    // which the desk's notices say.
    setBanner(std::nullopt);
    setValidationStatus("");
    setWeightLb("");
    setWeightOz("");
    setDescriptionText("");
    m_state.clearHandedOverDraft(m_state.draftTo(), m_reference);
    setReference("");
}

} // namespace postwick::gui::newlabel
