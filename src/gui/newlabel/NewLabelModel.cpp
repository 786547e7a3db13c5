/*
 * Holds the New Label page's form state and turns each edit into Qt signals. Setters store values
 * through publish, which signals only on a real change; edits that alter what a rate depends on
 * bump m_ratingInputEdits and clear the fetched rates. Values derived from several inputs (sender,
 * destination, box, weight, completeness) are recomputed by refreshDerived after input signals and
 * published the same way. The recipient lives in AppState and arrives through its signals, while
 * the sender, box, settings and desk-notice stores are watched through observer ids that the
 * destructor removes. writeRecipient flags its own writes so that they do not reset validation.
 */
#include "gui/newlabel/NewLabelModel.h"

#include <algorithm>
#include <exception>
#include <utility>

#include <QString>

#include "core/label/AlertTexts.h"
#include "core/label/FormRules.h"
#include "core/label/MailpieceMenu.h"
#include "core/label/ServiceMenu.h"
#include "core/label/Validation.h"
#include "core/label/Weights.h"
#include "core/platform/Clock.h"
#include "core/platform/DeploymentConfig.h"
#include "core/shipping/BuiltinBoxes.h"
#include "core/stores/BoxStore.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/LocalAddressStore.h"
#include "core/stores/SenderStore.h"
#include "gui/scale/USBScale.h"
#include "gui/state/AppState.h"
#include "gui/state/LabelRecovery.h"

namespace postwick::gui::newlabel {

using shipping::Carrier;
using shipping::ShippoAddress;

namespace {

// Keys into the shared settings store; the settings observer in the constructor compares each
// changed key against these same constants to choose which signal to emit.
const std::string zebraQueueKey = "printer.zebraQueue";
const std::string documentQueueKey = "printer.documentQueue";
const std::string sidebarKey = "ui.showAddressSidebar";
const std::string fallbackEmailKey = "sender.fallbackEmail";
const std::string fallbackPhoneKey = "sender.fallbackPhone";

// Compares only street, city, state, zip and country, so onDraftToChanged can tell a change to
// these lines (which resets validation) from a change to any other field (which only counts as
// rating input).
bool sameAddressLines(const ShippoAddress& a, const ShippoAddress& b)
{
    return a.street1 == b.street1 && a.street2 == b.street2 && a.city == b.city && a.state == b.state &&
           a.zip == b.zip && a.country == b.country;
}

} // namespace

NewLabelModel::NewLabelModel(state::AppState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_scale(state.scale())
    , m_prompts(state.prompter())
    , m_shipDate(state.clock().now())
    , m_drawInvoice([invoice = printing::CommercialInvoice(state.config())](
                        const printing::CommercialInvoice::Data& data) { return invoice.pdf(data); })
    , m_lastDraft(state.draftTo())
{
    // Seeded likewise, so onSenderInputsChanged reacts only to a sender address that differs from
    // the one at startup.
    m_lastSender = senderAddress();
    // Connected before the refreshDerived connection further down; Qt calls slots in the order
    // they were connected, so the reaction to a new recipient runs first and the derived values
    // are refreshed after it.
    connect(&m_state, &state::AppState::draftToChanged, this, &NewLabelModel::onDraftToChanged);
    connect(&m_state, &state::AppState::draftFillCountChanged, this, &NewLabelModel::onDraftFilled);
    connect(&m_state.labelPurchases(), &state::LabelPurchases::labelFound, this, &NewLabelModel::onLabelFound);
    // The desk store calls back on every change to its notices; onDeskNotices returns at once
    // unless a banner is waiting on a purchase.
    m_deskObserver = m_state.deskNotices().addObserver([this] { onDeskNotices(); });
    // All three scale signals are forwarded as one scaleChanged, so views re-read connection,
    // weight and device name together.
    for (auto signal :
         {&scale::USBScale::connectedChanged, &scale::USBScale::ouncesChanged, &scale::USBScale::deviceNameChanged}) {
        connect(&m_scale, signal, this, &NewLabelModel::scaleChanged);
    }
    // A change to the sender profiles both refreshes derived values (through sendersChanged) and,
    // when the resulting sender address differs, clears the rates.
    m_senderObserver = m_state.senders().addObserver([this] {
        Q_EMIT sendersChanged();
        onSenderInputsChanged();
    });
    m_boxObserver = m_state.boxes().addObserver([this] { Q_EMIT boxesChanged(); });
    // The settings of other screens are no concern of this one.
    m_settingsObserver = m_state.settings().addObserver([this](const std::string& key) {
        if (key == zebraQueueKey) {
            Q_EMIT zebraQueueChanged();
        }
        else if (key == documentQueueKey) {
            Q_EMIT documentQueueChanged();
        }
        else if (key == sidebarKey) {
            Q_EMIT showAddressSidebarChanged();
        }
        else if (key == fallbackEmailKey) {
            Q_EMIT fallbackEmailChanged();
            onSenderInputsChanged();
        }
        else if (key == fallbackPhoneKey) {
            Q_EMIT fallbackPhoneChanged();
            onSenderInputsChanged();
        }
    });
    for (auto signal :
         {&NewLabelModel::senderIDChanged, &NewLabelModel::carrierChanged, &NewLabelModel::mailpieceChanged,
          &NewLabelModel::weightLbChanged, &NewLabelModel::weightOzChanged, &NewLabelModel::customsChanged,
          &NewLabelModel::fallbackEmailChanged, &NewLabelModel::fallbackPhoneChanged, &NewLabelModel::sendersChanged,
          &NewLabelModel::boxesChanged}) {
        // None of the signals that refreshDerived itself emits are in this list, so a refresh
        // never triggers another.
        connect(this, signal, this, &NewLabelModel::refreshDerived);
    }
    connect(&m_state, &state::AppState::draftToChanged, this, &NewLabelModel::refreshDerived);
    // A page opened on a recipient abroad (one an earlier session left) offers that
    // destination's classes, as if the country had just been typed.
    if (isInternational()) {
        syncClassToDestination();
    }
    // Fills m_derived from the starting state.
    refreshDerived();
    connect(&m_state, &state::AppState::handedOverLabelChanged, this, &NewLabelModel::onHandedOverLabel);
    // A label handed over while nobody was signed in is news to this page.
    onHandedOverLabel();
}

NewLabelModel::~NewLabelModel()
{
    // Each store keeps its callback until it is removed here; the Qt connections are dropped on
    // their own when this object is destroyed.
    m_state.deskNotices().removeObserver(m_deskObserver);
    m_state.settings().removeObserver(m_settingsObserver);
    m_state.boxes().removeObserver(m_boxObserver);
    m_state.senders().removeObserver(m_senderObserver);
}

template <typename T, typename Signal>
bool NewLabelModel::publish(T& field, const T& value, Signal signal)
{
    if (field == value) {
        return false;
    }
    field = value;
    Q_EMIT(this->*signal)();
    return true;
}

// State setters -------------------------------------------------------------------------

void NewLabelModel::setSenderID(const std::optional<std::string>& id)
{
    if (publish(m_senderID, id, &NewLabelModel::senderIDChanged)) {
        onSenderInputsChanged();
    }
}

void NewLabelModel::setValidationStatus(const std::string& status)
{
    publish(m_validationStatus, status, &NewLabelModel::validationStatusChanged);
}

void NewLabelModel::setValidationOK(bool ok)
{
    publish(m_validationOK, ok, &NewLabelModel::validationOKChanged);
}

void NewLabelModel::setCarrier(Carrier carrier)
{
    // Only bumps the edit counter; rates are not cleared here, and switchCarrier clears them
    // itself after setting the defaults that go with the carrier.
    if (publish(m_carrier, carrier, &NewLabelModel::carrierChanged)) {
        ++m_ratingInputEdits;
    }
}

void NewLabelModel::setMailpiece(const shipping::MailpieceSelection& mailpiece)
{
    // packagingChanged copies the dimensions of a preset or saved box into the size fields and
    // clears rates.
    if (publish(m_mailpiece, mailpiece, &NewLabelModel::mailpieceChanged)) {
        packagingChanged();
    }
}

void NewLabelModel::setSvcClass(shipping::ServiceClass svcClass)
{
    publish(m_svcClass, svcClass, &NewLabelModel::svcClassChanged);
}

// Shared by the text fields that feed rating: any change both signals and clears rates.
// Description and reference use publish directly, so editing them keeps the rates.
void NewLabelModel::setText(std::string& field, const std::string& value, void (NewLabelModel::*signal)())
{
    if (publish(field, value, signal)) {
        ratingInputChanged();
    }
}

void NewLabelModel::setWeightLb(const std::string& text)
{
    setText(m_weightLb, text, &NewLabelModel::weightLbChanged);
}

void NewLabelModel::setWeightOz(const std::string& text)
{
    setText(m_weightOz, text, &NewLabelModel::weightOzChanged);
}

void NewLabelModel::setDimLength(const std::string& text)
{
    setText(m_dimLength, text, &NewLabelModel::dimLengthChanged);
}

void NewLabelModel::setDimWidth(const std::string& text)
{
    setText(m_dimWidth, text, &NewLabelModel::dimWidthChanged);
}

void NewLabelModel::setDimHeight(const std::string& text)
{
    setText(m_dimHeight, text, &NewLabelModel::dimHeightChanged);
}

void NewLabelModel::setService(shipping::ServiceOption service)
{
    if (publish(m_service, service, &NewLabelModel::serviceChanged)) {
        ratingInputChanged();
    }
}

void NewLabelModel::setInsuranceValue(const std::string& text)
{
    setText(m_insuranceValue, text, &NewLabelModel::insuranceValueChanged);
}

void NewLabelModel::setShipDate(TimePoint date)
{
    if (publish(m_shipDate, date, &NewLabelModel::shipDateChanged)) {
        ratingInputChanged();
    }
}

void NewLabelModel::setFedexResidential(bool residential)
{
    if (publish(m_fedexResidential, residential, &NewLabelModel::fedexResidentialChanged)) {
        ++m_ratingInputEdits;
        clearRates();
    }
}

void NewLabelModel::setCustoms(const shipping::CustomsInfo& customs)
{
    // Copied before publish overwrites m_customs, so the type and value can be compared
    // afterwards.
    const shipping::CustomsInfo old = m_customs;
    if (!publish(m_customs, customs, &NewLabelModel::customsChanged)) {
        return;
    }
    if (isInternational()) {
        ++m_ratingInputEdits;
    }
    const bool typeOrValue = old.itemType != customs.itemType || old.value != customs.value;
    // Quantity and signer go into the declaration too, so abroad they make rates stale as well.
    if (typeOrValue || isInternational()) {
        // invalidateIntlRates itself returns unless the recipient is abroad and rates are present.
        // A domestic change of item type therefore reaches it but clears nothing.
        invalidateIntlRates();
    }
}

void NewLabelModel::setShowIntlPaperwork(bool shown)
{
    publish(m_showIntlPaperwork, shown, &NewLabelModel::showIntlPaperworkChanged);
}

void NewLabelModel::setPrintInvoiceWithRates(bool print)
{
    publish(m_printInvoiceWithRates, print, &NewLabelModel::printInvoiceWithRatesChanged);
}

void NewLabelModel::setDescriptionText(const std::string& text)
{
    publish(m_descriptionText, text, &NewLabelModel::descriptionTextChanged);
}

void NewLabelModel::setReference(const std::string& text)
{
    publish(m_reference, text, &NewLabelModel::referenceChanged);
}

void NewLabelModel::setRates(const std::vector<shipping::ShippoRate>& rates)
{
    // Rates are compared by object id and amount joined with a newline. When the ids and amounts
    // are unchanged, the new list is stored without signalling, and two empty lists do nothing at
    // all, so calling clearRates repeatedly emits ratesChanged only once.
    const auto ids = [](const std::vector<shipping::ShippoRate>& list) {
        std::vector<std::string> out;
        for (const auto& rate : list) {
            out.push_back(rate.objectId + "\n" + rate.amount);
        }
        return out;
    };
    if (rates.empty() && m_rates.empty()) {
        return;
    }
    if (ids(rates) == ids(m_rates) && !rates.empty()) {
        m_rates = rates;
        return;
    }
    m_rates = rates;
    Q_EMIT ratesChanged();
}

void NewLabelModel::setSelectedRateID(const std::optional<std::string>& id)
{
    publish(m_selectedRateID, id, &NewLabelModel::selectedRateIDChanged);
}

// Busy has two independent sources, so each setter records its own flag, and publishBusy combines
// them rather than letting one source overwrite the other.
void NewLabelModel::setBusy(bool busy)
{
    m_working = busy;
    publishBusy();
}

void NewLabelModel::setPurchasing(bool purchasing)
{
    m_purchasing = purchasing;
    publishBusy();
}

void NewLabelModel::publishBusy()
{
    publish(m_busy, m_working || m_purchasing, &NewLabelModel::busyChanged);
    // held differs from busy: a purchase that is only being checked does not hold the form.
    publish(m_held, held(), &NewLabelModel::heldChanged);
}

bool NewLabelModel::held() const noexcept
{
    // With m_purchasing and m_checking true and m_working false this is false, so the rate, buy
    // and validate controls stay usable while a purchase is only being checked.
    return m_working || (m_purchasing && !m_checking);
}

void NewLabelModel::setBanner(const std::optional<Banner>& banner)
{
    // Any banner change, including the clear done by onDeskNotices, drops the purchase it was
    // waiting on, so awaitDeskWord must be called after the banner is set.
    m_bannerAwaits.reset();
    publish(m_banner, banner, &NewLabelModel::bannerChanged);
}

void NewLabelModel::awaitDeskWord(const std::string& purchase)
{
    if (purchase.empty()) {
        return;
    }
    // Records the desk's text for the purchase as it stands now, or an empty string when the desk
    // has no notice for it yet. onDeskNotices clears the banner once that purchase's notice text
    // differs. For example, if "Buying" is recorded and the notice later reads "Bought", the
    // banner is removed. An empty purchase key leaves nothing to wait for.
    const auto& notices = m_state.deskNotices().notices();
    const auto said = std::find_if(notices.begin(), notices.end(),
                                   [&](const stores::DeskNotice& notice) { return notice.key == purchase; });
    m_bannerAwaits = AwaitedWord{purchase, said != notices.end() ? said->text : std::string()};
}

void NewLabelModel::onDeskNotices()
{
    if (!m_bannerAwaits) {
        return;
    }
    const auto& notices = m_state.deskNotices().notices();
    const bool newer = std::any_of(notices.begin(), notices.end(), [this](const stores::DeskNotice& notice) {
        return notice.key == m_bannerAwaits->purchase && notice.text != m_bannerAwaits->said;
    });
    // What became of the purchase the banner said to wait for is on the desk's notices now.
    if (newer) {
        setBanner(std::nullopt);
    }
}

void NewLabelModel::setInvoiceOutcome(const std::optional<Banner>& outcome)
{
    publish(m_invoiceOutcome, outcome, &NewLabelModel::invoiceOutcomeChanged);
}

void NewLabelModel::refreshDerived()
{
    publish(m_derived.currentSender, currentSender(), &NewLabelModel::currentSenderChanged);
    publish(m_derived.senderAddress, senderAddress(), &NewLabelModel::senderAddressChanged);
    publish(m_derived.isInternational, isInternational(), &NewLabelModel::isInternationalChanged);
    publish(m_derived.currentBox, currentBox(), &NewLabelModel::currentBoxChanged);
    publish(m_derived.currentPreset, currentPreset(), &NewLabelModel::currentPresetChanged);
    publish(m_derived.flatRateLocked, flatRateLocked(), &NewLabelModel::flatRateLockedChanged);
    // A pound text of "nan" stays the same total: it must not signal on every refresh.
    const double pounds = totalPounds();
    // publish would otherwise see NaN != NaN and signal on every refresh. The skip applies only
    // when both totals are NaN, so a move between a number and NaN still signals.
    if (!(std::isnan(pounds) && std::isnan(m_derived.totalPounds))) {
        publish(m_derived.totalPounds, pounds, &NewLabelModel::totalPoundsChanged);
    }
    publish(m_derived.weightDisplay, weightDisplay(), &NewLabelModel::weightDisplayChanged);
    publish(m_derived.formComplete, formComplete(), &NewLabelModel::formCompleteChanged);
    publish(m_derived.defaultCustomsValue, defaultCustomsValue(), &NewLabelModel::defaultCustomsValueChanged);
}

// Settings -------------------------------------------------------------------------------

std::string NewLabelModel::zebraQueue() const
{
    // An unset queue reads as an empty string, and an unset sidebar setting reads as shown.
    return m_state.settings().stringValue(zebraQueueKey).value_or("");
}

void NewLabelModel::setZebraQueue(const std::string& queue)
{
    m_state.settings().setValue(zebraQueueKey, queue);
}

std::string NewLabelModel::documentQueue() const
{
    return m_state.settings().stringValue(documentQueueKey).value_or("");
}

void NewLabelModel::setDocumentQueue(const std::string& queue)
{
    m_state.settings().setValue(documentQueueKey, queue);
}

bool NewLabelModel::showAddressSidebar() const
{
    return m_state.settings().boolValue(sidebarKey).value_or(true);
}

void NewLabelModel::setShowAddressSidebar(bool shown)
{
    m_state.settings().setValue(sidebarKey, shown);
}

std::string NewLabelModel::fallbackEmail() const
{
    return m_state.settings().stringValue(fallbackEmailKey).value_or("");
}

void NewLabelModel::setFallbackEmail(const std::string& email)
{
    m_state.settings().setValue(fallbackEmailKey, email);
}

std::string NewLabelModel::fallbackPhone() const
{
    return m_state.settings().stringValue(fallbackPhoneKey).value_or("");
}

void NewLabelModel::setFallbackPhone(const std::string& phone)
{
    m_state.settings().setValue(fallbackPhoneKey, phone);
}

// Derived values -------------------------------------------------------------------------

std::optional<stores::SenderProfile> NewLabelModel::currentSender() const
{
    const stores::SenderStore& senders = m_state.senders();
    // An id that matches no stored profile (for example, one whose profile was deleted) falls back
    // to the default profile, which may itself be absent.
    if (m_senderID) {
        for (const stores::SenderProfile& profile : senders.profiles()) {
            if (profile.id == *m_senderID) {
                return profile;
            }
        }
    }
    return senders.defaultProfile();
}

ShippoAddress NewLabelModel::senderAddress() const
{
    const auto sender = currentSender();
    return label::senderAddress(sender ? std::optional(sender->address) : std::nullopt, fallbackEmail(),
                                fallbackPhone());
}

bool NewLabelModel::isInternational() const
{
    return label::isInternational(m_state.draftTo().country);
}

std::optional<shipping::BoxProfile> NewLabelModel::currentBox() const
{
    // A saved box whose id is no longer in the store yields no box; a found box is returned as a
    // copy.
    if (const auto id = m_mailpiece.customBoxId()) {
        if (const shipping::BoxProfile* box = m_state.boxes().find(*id)) {
            return *box;
        }
    }
    return std::nullopt;
}

const shipping::PresetBox* NewLabelModel::currentPreset() const
{
    const auto id = m_mailpiece.presetId();
    // Points into the built-in table, so the pointer does not depend on the box store's contents.
    return id ? shipping::BuiltinBoxes::find(*id) : nullptr;
}

bool NewLabelModel::flatRateLocked() const
{
    return label::flatRateLocked(m_carrier, m_mailpiece);
}

std::optional<shipping::PresetBox> NewLabelModel::currentPresetValue() const
{
    const shipping::PresetBox* preset = currentPreset();
    return preset ? std::optional(*preset) : std::nullopt;
}

double NewLabelModel::totalPounds() const
{
    return label::totalPounds(m_weightLb, m_weightOz);
}

std::string NewLabelModel::weightDisplay() const
{
    return label::weightDisplay(totalPounds());
}

bool NewLabelModel::formComplete() const
{
    const auto sender = currentSender();
    return label::formComplete(sender ? std::optional(sender->address) : std::nullopt, m_state.draftTo(),
                               totalPounds());
}

std::string NewLabelModel::defaultCustomsValue() const
{
    return label::defaultCustomsValue(m_customs.value);
}

// Section values -------------------------------------------------------------------------

std::string NewLabelModel::dhlBadge() const
{
    return label::dhlBadge(m_state.config().supportContact);
}

std::string NewLabelModel::dhlTooltip() const
{
    return m_state.config().supportContact;
}

std::vector<std::string> NewLabelModel::profileItems() const
{
    std::vector<std::string> items;
    for (const stores::SenderProfile& profile : m_state.senders().profiles()) {
        items.push_back(label::profileItemTitle(profile, m_state.senders().defaultID()));
    }
    return items;
}

std::optional<std::string> NewLabelModel::profileSelection() const
{
    return label::profilePickerSelection(m_state.senders().profiles(), m_senderID, m_state.senders().defaultID());
}

std::optional<std::pair<std::string, std::string>> NewLabelModel::senderSummary() const
{
    const auto sender = currentSender();
    if (!sender || sender->address.isEmpty()) {
        return std::nullopt;
    }
    return std::pair{sender->address.name, sender->address.oneLine()};
}

bool NewLabelModel::showsResidential() const
{
    return m_carrier == Carrier::Fedex;
}

std::string NewLabelModel::validateButtonTitle() const
{
    return label::validateButtonTitle(isInternational());
}

bool NewLabelModel::validateEnabled() const
{
    return label::validateEnabled(m_state.draftTo(), held());
}

bool NewLabelModel::saveToAddressBookEnabled() const
{
    return label::saveToAddressBookEnabled(m_state.draftTo());
}

std::string NewLabelModel::insuranceLabel() const
{
    return label::insuranceLabel(m_carrier);
}

label::DateRange NewLabelModel::shipDateRange() const
{
    return label::shipDateRange(m_state.clock().now(), m_shipDate);
}

bool NewLabelModel::showsIndirectSignatureWarning() const
{
    return label::showsIndirectSignatureWarning(m_carrier, m_service, m_svcClass);
}

const std::vector<shipping::ServiceClass>& NewLabelModel::classOptions() const
{
    return shipping::serviceClassesFor(m_carrier, isInternational());
}

bool NewLabelModel::weighEnabled() const
{
    return m_scale.connected();
}

label::StatusText NewLabelModel::scaleStatus() const
{
    return label::scaleStatus(m_scale.connected(), m_scale.deviceName().toStdString(), m_scale.display().toStdString());
}

bool NewLabelModel::showsSizeRow() const
{
    return !label::usesTemplate(m_mailpiece);
}

std::string NewLabelModel::sizeHint() const
{
    const auto box = currentBox();
    return label::sizeHint(currentPreset(), box ? &*box : nullptr);
}

label::PullDownMenu NewLabelModel::serviceMenu() const
{
    return label::ServiceMenu::build(m_service, m_carrier);
}

label::PullDownMenu NewLabelModel::mailpieceMenu() const
{
    return label::MailpieceMenu::build(m_mailpiece, m_carrier, m_state.boxes().profiles());
}

std::string NewLabelModel::rateButtonTitle() const
{
    return label::rateButtonTitle(m_carrier);
}

bool NewLabelModel::rateButtonEnabled() const
{
    return !held() && formComplete();
}

bool NewLabelModel::rateButtonSpinning() const
{
    // The spinner shows on whichever button started the work: while held with no rates the rate
    // button spins, and once rates exist the buy button spins instead.
    return held() && m_rates.empty();
}

std::optional<std::string> NewLabelModel::ratesHint() const
{
    // Shown only while there are no rates; the hint text depends on whether the form is complete.
    return m_rates.empty() ? std::optional(label::ratesHint(formComplete())) : std::nullopt;
}

bool NewLabelModel::buyEnabled() const
{
    return !held() && m_selectedRateID.has_value();
}

bool NewLabelModel::buySpinning() const
{
    return held() && !m_rates.empty();
}

std::string NewLabelModel::signerPlaceholder() const
{
    return label::signerPlaceholder(senderAddress());
}

std::string NewLabelModel::customsCaption() const
{
    return label::customsCaption(m_customs.itemType);
}

std::string NewLabelModel::paperworkExplanation() const
{
    return label::paperworkExplanation(m_state.draftTo().name);
}

std::string NewLabelModel::subtotalText() const
{
    return label::subtotalText(m_customs.value);
}

// Operations -----------------------------------------------------------------------------

void NewLabelModel::weigh()
{
    const std::optional<double> reading = m_scale.ounces();
    // With no reading (for example, no scale attached) the fields are left as they are.
    if (!reading) {
        return;
    }
    // A reading with no whole-pound form is ignored.
    if (const auto fields = label::weightFieldsFromOunces(*reading)) {
        // Both fields go through setText, so a weighing that changes either field clears the
        // rates.
        setWeightLb(fields->pounds);
        setWeightOz(fields->ounces);
    }
}

void NewLabelModel::switchCarrier(Carrier carrier)
{
    if (carrier == m_carrier) {
        return;
    }
    // The carrier is set first so that the derived values refreshed by the following signals, such
    // as flatRateLocked, see the new carrier. The packaging, class and service then move to that
    // carrier's defaults, and the banner and invoice outcome, which spoke of the old carrier, are
    // cleared.
    setCarrier(carrier);
    setMailpiece(label::defaultMailpiece(carrier));
    setSvcClass(label::defaultServiceClass(carrier, isInternational()));
    setService(label::defaultServiceOption(carrier));
    clearRates();
    setBanner(std::nullopt);
    setInvoiceOutcome(std::nullopt);
}

void NewLabelModel::syncClassToDestination()
{
    const bool international = isInternational();
    // Keeps the class when it fits the carrier and destination, as classForDestination decides.
    // Abroad, the customs value is passed through defaultCustomsValue, and the setCustoms call
    // that follows marks international rates stale if any are shown.
    setSvcClass(label::classForDestination(m_svcClass, m_carrier, international));
    if (international) {
        shipping::CustomsInfo customs = m_customs;
        customs.value = defaultCustomsValue();
        setCustoms(customs);
    }
}

void NewLabelModel::invalidateIntlRates()
{
    // Domestic labels carry no declaration, and with no rates there is nothing stale to warn
    // about.
    if (!isInternational() || m_rates.empty()) {
        return;
    }
    clearRates();
    setBanner(Banner{"Customs details changed — get rates again so the label matches.", false});
}

void NewLabelModel::onShown()
{
    // An empty draft reference leaves any reference the clerk typed.
    const std::string draftReference = m_state.draftReference().toStdString();
    if (!draftReference.empty()) {
        setReference(draftReference);
    }
}

void NewLabelModel::pickService(const std::string& code)
{
    if (const auto option = label::ServiceMenu::decode(code)) {
        setService(*option);
    }
}

void NewLabelModel::pickMailpiece(const std::string& code)
{
    if (const auto choice = label::MailpieceMenu::decode(code)) {
        setMailpiece(*choice);
    }
}

void NewLabelModel::cancelPaperwork()
{
    setShowIntlPaperwork(false);
}

void NewLabelModel::saveToAddressBook()
{
    // A failed save is reported in the banner and recorded in the error log, and the form is left
    // unchanged.
    const stores::PostalContact contact = label::contactFromRecipient(m_state.draftTo());
    try {
        m_state.addressBook().upsert(contact);
        setBanner(Banner{"Recipient saved to the address book.", true});
    }
    catch (const std::exception& error) {
        setBanner(Banner{"Could not save to the address book: " + std::string(error.what()), false});
        m_state.errorLog().record("Save to Address Book", error, false);
    }
}

// Reactions ------------------------------------------------------------------------------

void NewLabelModel::onDraftToChanged()
{
    const ShippoAddress now = m_state.draftTo();
    // m_lastDraft is updated before the early return, so the next change is compared against this
    // recipient.
    const ShippoAddress before = std::exchange(m_lastDraft, now);
    if (now == before) {
        return;
    }
    if (!sameAddressLines(now, before)) {
        ++m_addressEdits;
        // Set only while writeRecipient is writing, so an address the page wrote itself keeps its
        // validation result.
        if (!m_writingRecipient) {
            setValidationStatus("");
            setValidationOK(false);
        }
    }
    // Any change, including one to the name or other fields outside the address lines, counts as a
    // rating input.
    ratingInputChanged();
    if (now.country != before.country) {
        syncClassToDestination();
    }
}

void NewLabelModel::onDraftFilled()
{
    // A new draft handed over from elsewhere starts afresh: the invoice outcome, validation and
    // rates belonging to the previous recipient are cleared.
    ++m_handoffs;
    setInvoiceOutcome(std::nullopt);
    setValidationStatus("");
    setValidationOK(false);
    clearRates();
    const std::string draftReference = m_state.draftReference().toStdString();
    if (!draftReference.empty()) {
        setReference(draftReference);
    }
    // A scanned invoice can suggest the customs item type. Because rates were cleared just above,
    // the setCustoms call shows no stale-rates banner.
    if (const auto& invoice = m_state.scannedInvoice()) {
        if (const auto suggested = invoice->suggestedCustomsType()) {
            shipping::CustomsInfo customs = m_customs;
            customs.itemType = *suggested;
            setCustoms(customs);
        }
    }
    // Runs on every handoff, not only when the country changed, so the class and customs value
    // match the new recipient.
    syncClassToDestination();
}

void NewLabelModel::onHandedOverLabel()
{
    const std::optional<state::HandedOverLabel>& label = m_state.handedOverLabel();
    // The bought label's reference is not offered for another; one typed since stays. What
    // became of the purchase is on the desk's notices.
    if (label && !label->reference.empty() && m_reference == label->reference) {
        setReference("");
    }
}

void NewLabelModel::onSenderInputsChanged()
{
    // Compared with the last sender address seen, so a profile edit that leaves the address the
    // same does not clear rates.
    const ShippoAddress now = senderAddress();
    if (now != m_lastSender) {
        m_lastSender = now;
        ratingInputChanged();
    }
}

void NewLabelModel::packagingChanged()
{
    ++m_ratingInputEdits;
    if (const auto presetId = m_mailpiece.presetId()) {
        if (const shipping::PresetBox* preset = shipping::BuiltinBoxes::find(*presetId)) {
            setDimLength(preset->length);
            setDimWidth(preset->width);
            setDimHeight(preset->height);
        }
    }
    else if (const auto boxId = m_mailpiece.customBoxId()) {
        if (const shipping::BoxProfile* box = m_state.boxes().find(*boxId)) {
            // Copied before the setters run, because each setter emits signals; the copy keeps the
            // three values valid even if a slot reached by those signals alters the box store.
            const shipping::BoxProfile copy = *box;
            setDimLength(copy.length);
            setDimWidth(copy.width);
            setDimHeight(copy.height);
        }
    }
    else if (label::isFlatRatePiece(m_mailpiece)) {
        // Flat-rate pieces have no size fields to fill and are moved to Priority.
        setSvcClass(shipping::ServiceClass::Priority);
    }
    // Each dimension setter has already cleared the rates when its value changed; this clear
    // covers packaging changes that touch no dimension.
    clearRates();
}

void NewLabelModel::ratingInputChanged()
{
    ++m_ratingInputEdits;
    clearRates();
}

void NewLabelModel::clearRates()
{
    setRates({});
    setSelectedRateID(std::nullopt);
}

void NewLabelModel::writeRecipient(const ShippoAddress& address)
{
    // If draftToChanged is delivered while setDraftTo runs, onDraftToChanged sees this flag and
    // keeps the validation status; the flag is cleared right after, so edits made by the clerk
    // still reset it.
    m_writingRecipient = true;
    m_state.setDraftTo(address);
    m_writingRecipient = false;
}

// Workflows ------------------------------------------------------------------------------

} // namespace postwick::gui::newlabel
