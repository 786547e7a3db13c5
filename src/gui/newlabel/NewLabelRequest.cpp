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

void NewLabelModel::openRequest(const label::PurchaseSnapshot& order)
{
    m_request = m_state.labelRecovery().begin(
        label::RequestedPurchase::entry(order, m_state.activeKeyName().toStdString(), m_state.clock()));
}

void NewLabelModel::settleRequest(bool lookUpLater)
{
    if (m_request) {
        m_state.labelRecovery().end(*m_request, lookUpLater);
        m_request.reset();
    }
}

QCoro::Task<std::optional<shipping::ShippoTransaction>> NewLabelModel::checkLostAnswer(label::PurchaseSnapshot order)
{
    using Check = state::LabelRecovery::Check;
    // The rate may be bought: nothing here offers it again until the carrier has said.
    const std::vector<shipping::ShippoRate> listed = m_rates;
    const std::optional<std::string> selected = m_selectedRateID;
    withdrawRate(order.rate.objectId);
    const std::vector<shipping::ShippoRate> rest = m_rates;
    setBanner(Banner{std::string(label::RequestedPurchase::checkingText), false});

    const stores::RequestedLabel entry = *m_request;
    const Check checked = co_await m_state.labelRecovery().check(entry);
    const auto sameRates = [this](const std::vector<shipping::ShippoRate>& rates) {
        return std::equal(m_rates.begin(), m_rates.end(), rates.begin(), rates.end(),
                          [](const auto& a, const auto& b) { return a.objectId == b.objectId; });
    };
    switch (checked.kind) {
    case Check::Kind::Bought:
        if (!m_deleteWhenIdle && m_state.draftTo() == order.recipient) {
            co_return checked.transaction;
        }
        // The page has moved on: the look-up records it and says where to print it.
        settleRequest(true);
        setBanner(std::nullopt);
        (void)m_state.labelRecovery().lookUp();
        co_return std::nullopt;
    case Check::Kind::NotBought:
    case Check::Kind::Refused: {
        settleRequest(false);
        // Offered again, unless the rates were fetched anew meanwhile.
        if (sameRates(rest)) {
            setRates(listed);
            setSelectedRateID(selected);
        }
        std::string text(label::RequestedPurchase::notBoughtText);
        if (checked.kind == Check::Kind::Refused) {
            text = label::RequestedPurchase::refusedText(entry, checked.message);
            m_state.errorLog().record("Buy & Print", Error(text), false);
        }
        setBanner(Banner{text, false});
        co_return std::nullopt;
    }
    case Check::Kind::Unknown:
        break;
    }
    settleRequest(true);
    setBanner(Banner{std::string(label::RequestedPurchase::stillUnknownText), false});
    co_return std::nullopt;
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

void NewLabelModel::showRecoveredLabels()
{
    // A page handed over at Sign Out speaks to no one; a purchase's banner comes first.
    if (m_deleteWhenIdle || m_busy) {
        return;
    }
    const QStringList notices = m_state.labelRecovery().takeNotices();
    if (notices.isEmpty()) {
        return;
    }
    const std::string text = notices.join(QLatin1Char(' ')).toStdString();
    setBanner(m_banner ? Banner{m_banner->text + " " + text, m_banner->ok} : Banner{text, true});
}

} // namespace postwick::gui::newlabel
