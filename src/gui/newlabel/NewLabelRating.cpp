// The New Label workflows that ask the carrier for rates: Get Rates, Weigh & Rate and the
// paperwork sheet's rates.
#include <algorithm>
#include <exception>

#include <QPointer>

#include "core/label/AddressGuard.h"
#include "core/label/AlertTexts.h"
#include "core/label/Rating.h"
#include "core/shipping/ShippoClient.h"
#include "core/stores/ErrorLog.h"
#include "gui/common/Background.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/state/AppState.h"

namespace postwick::gui::newlabel {

using shipping::Carrier;
using shipping::ShippoAddress;

// Returns true when a finished rating must not be applied. A changed handoff count is checked
// first and only clears busy, so a model that was handed over shows no banner; a changed edit
// count (say 4 at the start, 5 now) clears the rates and asks for new ones.
bool NewLabelModel::ratingDropped(std::uint64_t handoffs, std::uint64_t inputEdits)
{
    if (handoffs != m_handoffs) {
        setBusy(false);
        return true;
    }
    if (inputEdits != m_ratingInputEdits) {
        clearRates();
        setBanner(Banner{"Details changed while rating — get rates again.", false});
        setBusy(false);
        return true;
    }
    return false;
}

label::RatingForm NewLabelModel::ratingForm() const
{
    label::RatingForm form;
    form.carrier = m_carrier;
    form.mailpiece = m_mailpiece;
    form.svcClass = m_svcClass;
    form.service = m_service;
    form.weightLb = m_weightLb;
    form.weightOz = m_weightOz;
    form.dimLength = m_dimLength;
    form.dimWidth = m_dimWidth;
    form.dimHeight = m_dimHeight;
    form.insuranceValue = m_insuranceValue;
    form.shipDate = m_shipDate;
    form.fedexResidential = m_fedexResidential;
    form.customs = m_customs;
    form.sender = senderAddress();
    form.recipient = m_state.draftTo();
    // The custom box name is filled only when currentBox returns a box; otherwise the form's
    // default stays.
    if (const auto box = currentBox()) {
        form.customBoxName = box->name;
    }
    return form;
}

QCoro::Task<> NewLabelModel::fetchRates(bool intlConfirmed)
{
    co_await rate(intlConfirmed, false);
}

// Runs after a purchase that gave no label. The spent rate is never offered again, and re-rating
// uses keepBanner so the purchase's banner stays on the page.
QCoro::Task<> NewLabelModel::offerFreshRates(label::PurchaseSnapshot order)
{
    // A page that has moved on to another parcel keeps its rates, but never the spent one.
    if (unattended() || m_busy || !(m_state.draftTo() == order.recipient)) {
        // Only the spent rate is withdrawn here; the other rates on a page that moved on stay
        // offered.
        if (std::any_of(m_rates.begin(), m_rates.end(),
                        [&](const shipping::ShippoRate& offered) { return offered.objectId == order.rate.objectId; })) {
            withdrawRate(order.rate.objectId);
        }
        co_return;
    }
    clearRates();
    // Only when nothing more is to be asked: the clerk presses Get Rates otherwise.
    if (label::Rating::check(ratingForm(), order.international).message) {
        co_return;
    }
    const QPointer<NewLabelModel> self(this);
    co_await rate(order.international, true);
    if (!self || m_rates.empty()) {
        co_return;
    }
    // The new quote is chosen by service-level token. A rate without a token never matches, so two
    // missing tokens don't count as the same service.
    const auto same = std::find_if(m_rates.begin(), m_rates.end(), [&](const shipping::ShippoRate& offered) {
        return offered.servicelevel.token && offered.servicelevel.token == order.rate.servicelevel.token;
    });
    if (same != m_rates.end()) {
        setSelectedRateID(same->objectId);
    }
}

// Checks the form first: a message goes to the banner and the paperwork sheet opens instead of
// rating. The handoff and edit counters are copied before the request, so ratingDropped can tell
// whether anything changed while it ran.
QCoro::Task<> NewLabelModel::rate(bool intlConfirmed, bool keepBanner)
{
    const label::RatingForm form = ratingForm();
    const label::RatingCheck check = label::Rating::check(form, intlConfirmed);
    if (check.message) {
        setBanner(Banner{*check.message, false});
        co_return;
    }
    if (check.openPaperwork) {
        setShowIntlPaperwork(true);
        co_return;
    }

    setBusy(true);
    if (!keepBanner) {
        setBanner(std::nullopt);
    }
    clearRates();
    const QPointer<NewLabelModel> self(this);
    const std::uint64_t handoffs = m_handoffs;
    const std::uint64_t inputEdits = m_ratingInputEdits;
    const Carrier carrier = form.carrier;
    const shipping::ShippoClient& client = m_state.shippo();
    const auto cancel = m_state.cancellation();
    const shipping::ShippoRatesRequest request = label::Rating::request(form);
    auto work = [&client, cancel, request] { return client.rates(request, cancel.get()); };

    std::optional<shipping::ShippoShipment> shipment;
    std::exception_ptr failure;
    try {
        shipment = co_await inBackground(work);
    }
    catch (...) {
        failure = std::current_exception();
    }
    // The model may be deleted, handed over or edited during the background call, so nothing is
    // applied until self and the counters are checked.
    if (!self || ratingDropped(handoffs, inputEdits)) {
        co_return;
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        }
        catch (const std::exception& error) {
            // What the banner says of the purchase stays; the error log says why no rates came.
            if (!keepBanner) {
                setBanner(Banner{error.what(), false});
            }
            // With keepBanner the error only goes to the log, with no popup, so the purchase's
            // outcome is still what the banner shows.
            m_state.errorLog().record("Get Rates", error, !keepBanner);
        }
        setBusy(false);
        co_return;
    }

    // The rates are set before the address comparison, so they are already shown while the dialog
    // waits.
    const std::vector<shipping::ShippoRate> kept = label::Rating::carrierRatesByPrice(shipment->rates, carrier);
    setRates(kept);
    if (shipment->addressTo && !kept.empty()) {
        const ShippoAddress typed = m_state.draftTo();
        const std::string finalStreet1 = shipment->addressTo->street1.value_or("");
        const std::string finalStreet2 = shipment->addressTo->street2.value_or("");
        // Compares the typed street lines with the carrier's version of the address. If any tokens
        // were dropped, the clerk is asked; only button 1 keeps the rates, and any other answer
        // clears them.
        const std::vector<std::string> lost =
            label::AddressGuard::lostTokens(typed.street1, typed.street2, finalStreet1, finalStreet2);
        if (!lost.empty()) {
            const platform::Alert alert =
                label::dropAlert(lost, typed.street1, typed.street2, finalStreet1, finalStreet2);
            const int button = co_await m_prompts.ask(alert);
            // The dialog waits on the event loop, so the same lifetime and edit checks are
            // repeated after it.
            if (!self || ratingDropped(handoffs, inputEdits)) {
                co_return;
            }
            if (button != 1) {
                clearRates();
                setBanner(Banner{"Rates cleared — adjust the address and validate again.", false});
                setBusy(false);
                co_return;
            }
        }
    }
    const label::RatePick pick = label::Rating::pick(kept, m_svcClass, carrier, shipment->messages);
    setSelectedRateID(pick.selectedRateID);
    // The pick's selection is applied in every case, but its banner text is shown only when
    // keepBanner is false.
    if (pick.banner && !keepBanner) {
        setBanner(Banner{*pick.banner, false});
    }
    setBusy(false);
}

QCoro::Task<> NewLabelModel::weighAndRate()
{
    weigh();
    // Rates are asked for only when the recipient is validated or the parcel is international, the
    // form is complete, no rates are shown and the page isn't held; with intlConfirmed false the
    // check may open the paperwork sheet instead.
    if ((m_validationOK || isInternational()) && formComplete() && m_rates.empty() && !held()) {
        co_await fetchRates(false);
    }
}

QCoro::Task<> NewLabelModel::paperworkGetRates()
{
    setShowIntlPaperwork(false);
    setInvoiceOutcome(std::nullopt);
    const QPointer<NewLabelModel> self(this);
    // The invoice is printed before rating, and a model deleted while printing stops there.
    if (m_printInvoiceWithRates) {
        co_await printIntlInvoice();
        if (!self) {
            co_return;
        }
    }
    co_await fetchRates(true);
}

} // namespace postwick::gui::newlabel
