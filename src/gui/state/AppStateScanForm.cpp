// The day's SCAN form: one per day and mode, asked of the carrier API until it is ready.
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include <QPointer>

#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/Clock.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoError.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/ShipmentLog.h"
#include "core/text/Case.h"
#include "core/text/Dates.h"
#include "gui/common/AsyncPrompter.h"
#include "gui/common/Background.h"
#include "gui/state/AppState.h"
#include "gui/state/AppStateDetail.h"

namespace postwick::gui::state {

using namespace detail;

QCoro::Task<> AppState::createScanForm(shipping::ShippoAddress from)
{
    // Two flags guard against double presses. m_scanFormStarting covers the mode read and the
    // no-labels alert; m_scanFormBusy covers the making of the form.
    if (m_scanFormBusy || m_scanFormStarting) {
        co_return;
    }
    m_scanFormStarting = true;
    QPointer<AppState> self(this);
    AsyncPrompter prompter(m_services.prompter);

    shipping::ShippoKeys* keys = &m_services.keys;
    auto readMode = [keys] { return keys->isTestMode(); };
    const bool testMode = co_await inBackground(readMode);
    if (!self) {
        co_return;
    }

    // Today is the span from the start of the local day up to, but not including, the start of the
    // next one. A label made at 23:59 counts; one made at 00:00 the next day does not.
    const platform::TimePoint now = m_services.clock.now();
    const platform::TimePoint today = text::startOfLocalDay(now);
    const platform::TimePoint tomorrow = text::addLocalDays(today, 1);
    const auto& records = m_services.log.records();
    // Only labels of the current mode that have a transaction ID count, so labels bought under the
    // other key leave the form empty.
    const bool anyToday = std::any_of(records.begin(), records.end(), [&](const stores::ShipmentRecord& record) {
        return record.createdAt >= today && record.createdAt < tomorrow && record.testMode == testMode &&
               !record.transactionID.empty();
    });
    if (!anyToday) {
        setScanFormStatus(QStringLiteral("No labels printed today — nothing to manifest."));
        platform::Alert alert{platform::AlertStyle::Warning,
                              "SCAN Form",
                              testMode ? "No TEST labels have been printed today, so there's nothing to put on a "
                                         "SCAN form. (You're on the test key — labels bought under a different "
                                         "key don't count.)"
                                       : "No labels have been printed today, so there's nothing to put on a SCAN "
                                         "form.",
                              {"OK"}};
        // Further presses wait until this alert is closed.
        (void)co_await prompter.ask(std::move(alert));
        // After the alert the object may be gone, so the flag is cleared only if it still exists.
        if (self) {
            m_scanFormStarting = false;
        }
        co_return;
    }
    // No co_await lies between clearing this flag and setting busy, so no press can slip in
    // between.
    m_scanFormStarting = false;

    setScanFormBusy(true);
    setScanFormStatus(QStringLiteral("Creating SCAN form for today's labels…"));

    std::exception_ptr failure;
    try {
        const shipping::ShippoManifest manifest = co_await obtainManifest(from, now, today, testMode);
        if (!self) {
            co_return;
        }
        // A form that comes back without documents is turned into an error, so the shared catch
        // below reports it.
        if (!manifest.documents || manifest.documents->empty()) {
            throw shipping::ShippoError::api("SCAN form created but no document came back.");
        }
        shipping::ShippoClient* client = &m_services.shippo;
        const auto cancel = m_cancel;
        // Only the first document is downloaded.
        const std::string url = manifest.documents->front();
        auto download = [client, cancel, url] { return client->downloadLabel(url, cancel.get()); };
        const std::string pdf = co_await inBackground(download);
        if (!self) {
            co_return;
        }
        setScanFormPDF(QByteArray(pdf.data(), static_cast<qsizetype>(pdf.size())));
        std::string count;
        // The count appears only when the transactions are listed: one gives "1 label — ", three
        // give "3 labels — ".
        if (manifest.transactions) {
            const std::size_t n = manifest.transactions->size();
            count = std::to_string(n) + " label" + (n == 1 ? "" : "s") + " — ";
        }
        setScanFormStatus(qs("SCAN form ready: " + count + "hand one printed copy to the carrier."));
        setScanFormOpenTick(m_scanFormOpenTick + 1);
        setScanFormBusy(false);
        co_return;
    }
    catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // A cancellation ends quietly, with no status text and no alert.
    if (isCancellation(failure)) {
        setScanFormBusy(false);
        co_return;
    }
    const std::string description = describe(failure);
    setScanFormStatus(qs(description));
    // It is logged without a popup because the alert below shows the same description.
    record(m_services.errorLog, "SCAN Form", failure, false);
    platform::Alert alert{platform::AlertStyle::Warning, "SCAN Form", description, {"OK"}};
    (void)co_await prompter.ask(std::move(alert));
    // Busy is cleared only after the alert is closed, so presses are ignored until then.
    if (self) {
        setScanFormBusy(false);
    }
}

QCoro::Task<shipping::ShippoManifest> AppState::obtainManifest(const shipping::ShippoAddress& from,
                                                               platform::TimePoint now, platform::TimePoint today,
                                                               bool testMode)
{
    QPointer<AppState> self(this);
    shipping::ShippoClient* client = &m_services.shippo;
    const auto cancel = m_cancel;

    // A pending form kept from another day or the other mode is dropped; only one that matches
    // today and the mode is read again.
    if (m_pendingManifest && (m_pendingManifest->day != today || m_pendingManifest->testMode != testMode)) {
        m_pendingManifest.reset();
    }
    if (m_pendingManifest) {
        const std::string id = m_pendingManifest->id;
        auto read = [client, cancel, id] { return client->manifest(id, cancel.get()); };
        std::optional<shipping::ShippoManifest> earlier;
        try {
            earlier = co_await inBackground(read);
        }
        catch (const CancelledError&) {
            throw;
        }
        catch (const std::exception&) {
            // Unreadable: forget it and ask anew.
        }
        // A destroyed AppState is reported as a cancellation, so the caller stops quietly.
        if (!self) {
            throw CancelledError();
        }
        const std::string status = earlier && earlier->status ? *earlier->status : std::string();
        if (status == "SUCCESS") {
            m_pendingManifest.reset();
            co_return *earlier;
        }
        // The pending form is kept and its ID goes into the error, so the next press reads the
        // same form instead of creating a second one.
        if (status == "QUEUED" || status == "WAITING") {
            throw shipping::ShippoError::api(
                "Shippo is still generating the SCAN form (status: " + status + "). Try again in a minute.", id);
        }
        // Any other status drops the pending form, and a new one is created below.
        m_pendingManifest.reset();
    }

    auto accounts = [client, cancel] { return client->carrierAccounts(cancel.get()); };
    const std::vector<shipping::ShippoCarrierAccount> list = co_await inBackground(accounts);
    if (!self) {
        throw CancelledError();
    }
    // The first USPS account is taken, matched by ASCII case-insensitive carrier name. An account
    // whose active field is missing counts as active.
    const auto usps = std::find_if(list.begin(), list.end(), [](const shipping::ShippoCarrierAccount& account) {
        return text::asciiLower(account.carrier) == "usps" && account.active.value_or(true);
    });
    if (usps == list.end()) {
        throw shipping::ShippoError::api("No USPS carrier account found on this Shippo account.");
    }
    const std::string accountId = usps->objectId;
    auto create = [client, cancel, accountId, from, now] {
        return client->createManifest(accountId, from, now, cancel.get());
    };
    try {
        co_return co_await inBackground(create);
    }
    catch (const shipping::ShippoError& error) {
        // An error that carries an object ID means the API made a form but had not finished it. It
        // is stored as pending for this day and mode, and the error is rethrown either way.
        if (self && !error.objectId().empty()) {
            m_pendingManifest = std::make_unique<PendingManifest>(PendingManifest{error.objectId(), today, testMode});
        }
        throw;
    }
}

} // namespace postwick::gui::state
