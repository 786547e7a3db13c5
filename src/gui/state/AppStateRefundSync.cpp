// Bringing the refund statuses of the mailing log up to date with the carrier API.
#include <algorithm>
#include <exception>
#include <vector>

#include <QPointer>

#include "core/platform/CancellationToken.h"
#include "core/platform/Clock.h"
#include "core/shipping/ShippoClient.h"
#include "core/stores/ShipmentLog.h"
#include "core/text/Case.h"
#include "core/text/Dates.h"
#include "gui/common/Background.h"
#include "gui/state/AppState.h"
#include "gui/state/AppStateDetail.h"

namespace postwick::gui::state {

using namespace detail;

QCoro::Task<> AppState::syncRefundStatuses()
{
    const platform::TimePoint now = m_services.clock.now();
    // A clock set back does not hold the synchronisation off.
    if (m_lastRefundSync && now >= *m_lastRefundSync && now - *m_lastRefundSync <= m_timings.refundThrottle) {
        co_return;
    }
    m_lastRefundSync = now;

    struct Pending {
        std::int64_t id;
        std::string transactionID;
    };
    std::vector<Pending> pending;
    for (const stores::ShipmentRecord& record : m_services.log.records()) {
        if (pending.size() == refundBatch) {
            break;
        }
        if ((record.status == "REFUND_PENDING" || record.status == "REFUND_REQUESTED") &&
            !record.transactionID.empty()) {
            pending.push_back({record.id, record.transactionID});
        }
    }

    QPointer<AppState> self(this);
    shipping::ShippoClient* client = &m_services.shippo;
    const auto cancel = m_cancel;
    for (const Pending& record : pending) {
        const std::string transactionID = record.transactionID;
        auto read = [client, cancel, transactionID] { return client->transaction(transactionID, cancel.get()); };
        std::optional<shipping::ShippoTransaction> transaction;
        try {
            transaction = co_await inBackground(read);
        }
        catch (const std::exception&) {
            // Silent: the record stays pending and is asked again on a later run.
        }
        if (!self || cancel->isCancelled()) {
            co_return;
        }
        if (!transaction || text::upper(transaction->status) != "REFUNDED") {
            continue;
        }
        try {
            m_services.log.updateStatus(record.id, stores::ShipmentRecord::statusRefunded);
        }
        catch (const std::exception&) {
            // Silent as well: the row stays pending and is asked again.
        }
    }
}

} // namespace postwick::gui::state
