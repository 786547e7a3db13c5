// The purchase's entry in the kept-label journal, the FedEx invoice that reaches the row after
// it was stored, and the labels an earlier run left that the start-up look-up found.
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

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
