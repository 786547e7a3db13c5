// The purchase's entry in the kept-label journal, the FedEx invoice that reaches the row after
// it was stored, and the labels an earlier run left that the start-up look-up found.
#include <exception>
#include <filesystem>

#include <QStringList>

#include "core/Error.h"
#include "core/label/RequestedPurchase.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/PendingLabelJournal.h"
#include "core/stores/PendingLabelRetry.h"
#include "core/stores/ShipmentLog.h"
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

void NewLabelModel::addCustomsDocument(const stores::ShipmentRecord& row, const std::string& pdf)
{
    stores::PendingLabelRetry& kept = m_state.pendingLabels();
    try {
        // A row kept while the log was busy takes the document where it waits.
        if (std::filesystem::exists(kept.journal().fileOf(row))) {
            stores::ShipmentRecord withInvoice = row;
            withInvoice.customsPDF = pdf;
            kept.keep(withInvoice);
        }
        else if (!m_state.log().storeCustomsPDFOfTransaction(row.transactionID, pdf)) {
            throw DatabaseError("The label's row is not in My Mailing Log to take its commercial invoice.");
        }
    }
    catch (const std::exception& error) {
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
