// The New Label workflow that checks the recipient's address with the carrier and offers
// its corrections.
#include <exception>

#include <QPointer>

#include "core/label/AddressGuard.h"
#include "core/label/AlertTexts.h"
#include "core/label/Validation.h"
#include "core/shipping/ShippoClient.h"
#include "core/stores/ErrorLog.h"
#include "gui/common/Background.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/scale/USBScale.h"
#include "gui/state/AppState.h"

namespace postwick::gui::newlabel {

using shipping::ShippoAddress;

// Returns true when the validation that captured these two counters before its await must stop,
// and clears busy in that case. The hand-off counter is checked first: a draft handed to the page
// meanwhile drops the answer without a word. Only when the same draft stays but its address was
// edited does the clerk see a message and lose the valid mark.
bool NewLabelModel::validationDropped(std::uint64_t handoffs, std::uint64_t addressEdits)
{
    if (handoffs != m_handoffs) {
        setBusy(false);
        return true;
    }
    if (addressEdits != m_addressEdits) {
        setValidationStatus("Address changed during validation — validate again.");
        setValidationOK(false);
        setBusy(false);
        return true;
    }
    return false;
}

// An international address is never sent to the carrier: it is marked valid and goes straight to
// rates or to a notice. A domestic one is checked off the GUI thread, then possibly rewritten to
// the USPS form, weighed and rated.
QCoro::Task<> NewLabelModel::validate()
{
    if (isInternational()) {
        setValidationOK(true);
        setValidationStatus("International — address not validated");
        if (formComplete()) {
            co_await fetchRates(false);
        }
        else {
            setBanner(Banner{label::Validation::internationalNotice(totalPounds()), true});
        }
        co_return;
    }

    setBusy(true);
    setValidationStatus("");
    // Goes null if the model is destroyed during an await, so each resume tests it before touching
    // a member.
    const QPointer<NewLabelModel> self(this);
    const std::uint64_t handoffs = m_handoffs;
    const std::uint64_t addressEdits = m_addressEdits;
    const shipping::ShippoClient& client = m_state.shippo();
    const auto cancel = m_state.cancellation();
    const ShippoAddress sent = m_state.draftTo();
    // The address and cancellation handle are copied into the work, so edits made while it runs do
    // not change what was sent.
    auto work = [&client, cancel, sent] { return client.validateAddress(sent, cancel.get()); };

    std::optional<shipping::ShippoValidatedAddress> answer;
    // The failure is held rather than reported in the handler, so the destroyed and dropped checks
    // below run before any status is written.
    std::exception_ptr failure;
    try {
        answer = co_await inBackground(work);
    }
    catch (...) {
        failure = std::current_exception();
    }
    if (!self || validationDropped(handoffs, addressEdits)) {
        co_return;
    }
    if (failure) {
        // Rethrown only to reach its message.
        try {
            std::rethrow_exception(failure);
        }
        catch (const std::exception& error) {
            setValidationOK(false);
            setValidationStatus(error.what());
            m_state.errorLog().record("Validate Address", error, true);
        }
        setBusy(false);
        co_return;
    }

    // An invalid answer leaves the draft untouched and fetches no rates.
    const bool valid = label::Validation::isValid(*answer);
    setValidationOK(valid);
    if (!valid) {
        setValidationStatus(label::Validation::invalidStatus(*answer));
        setBusy(false);
        co_return;
    }
    const ShippoAddress typed = m_state.draftTo();
    const ShippoAddress usps = label::Validation::uspsVersion(typed, *answer);
    // Nothing lost means the USPS form is written without asking.
    const std::vector<std::string> lost =
        label::AddressGuard::lostTokens(typed.street1, typed.street2, usps.street1, usps.street2);
    if (lost.empty()) {
        writeRecipient(usps);
        setValidationStatus("Valid ✓");
    }
    else {
        const platform::Alert alert =
            label::rewriteAlert(lost, typed.street1, typed.street2, usps.street1, usps.street2);
        const int button = co_await m_prompts.ask(alert);
        // Checked again because the alert can stay open while the page moves on or the address is
        // edited.
        if (!self || validationDropped(handoffs, addressEdits)) {
            co_return;
        }
        // Read again: a name or phone typed while the alert was open stays.
        const ShippoAddress current = m_state.draftTo();
        // Button 1 takes the USPS version; any other answer keeps the street as typed.
        if (button == 1) {
            writeRecipient(label::Validation::uspsVersion(current, *answer));
            setValidationStatus("Valid ✓ (USPS version)");
        }
        else {
            writeRecipient(label::Validation::keptAsTyped(current, *answer));
            setValidationStatus("Valid ✓ (kept as typed)");
        }
    }

    const std::optional<double> reading = m_scale.ounces();
    // Weighs only when no weight is entered and the scale shows a load: ounces times 0.0625 gives
    // pounds, so 0.01 oz (0.000625 lb) is ignored and 0.02 oz (0.00125 lb) is weighed.
    if (totalPounds() == 0 && m_scale.connected() && reading && *reading * 0.0625 > 0.001) {
        weigh();
    }
    if (formComplete()) {
        setBusy(false);
        co_await fetchRates(false);
        // The model may be gone after the rates.
        if (!self) {
            co_return;
        }
    }
    else {
        setBanner(Banner{label::Validation::incompleteNotice(totalPounds()), true});
    }
    setBusy(false);
}

} // namespace postwick::gui::newlabel
