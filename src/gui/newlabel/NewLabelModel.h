#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include <QObject>

#include "core/label/HandedOverPurchase.h"
#include "core/label/PullDownMenu.h"
#include "core/label/Purchase.h"
#include "core/label/PurchaseSnapshot.h"
#include "core/label/PurchaseSubject.h"
#include "core/label/RatingForm.h"
#include "core/label/SectionTexts.h"
#include "core/platform/Settings.h"
#include "core/printing/CommercialInvoice.h"
#include "core/shipping/BoxProfile.h"
#include "core/shipping/Carrier.h"
#include "core/shipping/CustomsInfo.h"
#include "core/shipping/MailpieceSelection.h"
#include "core/shipping/PresetBox.h"
#include "core/shipping/ServiceClass.h"
#include "core/shipping/ServiceOption.h"
#include "core/shipping/ShippoAddress.h"
#include "core/shipping/ShippoRate.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/stores/ChangeNotifier.h"
#include "core/stores/RequestedLabel.h"
#include "core/stores/SenderProfile.h"
#include "core/stores/ShipmentRecord.h"
#include "gui/common/AsyncPrompter.h"
#include "gui/state/LabelPurchases.h"

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::scale {
class USBScale;
}

namespace postwick::gui::newlabel {

// The status banner of the rates panel: ok is a success or notice (green), else an error (red).
struct Banner {
    std::string text;
    bool ok = false;

    friend bool operator==(const Banner&, const Banner&) = default;
};

// The New Label screen's state, settings, derived values and workflows. The recipient is the
// application state's draftTo itself. Every field changes through its setter, which signals a
// real change only and runs the field's hooks; answers that arrive after their inputs changed
// are dropped. Main thread only.
class NewLabelModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewLabelModel)
    // Screen state.
    Q_PROPERTY(std::optional<std::string> senderID READ senderID WRITE setSenderID NOTIFY senderIDChanged)
    Q_PROPERTY(std::string validationStatus READ validationStatus NOTIFY validationStatusChanged)
    Q_PROPERTY(bool validationOK READ validationOK NOTIFY validationOKChanged)
    Q_PROPERTY(postwick::shipping::Carrier carrier READ carrier NOTIFY carrierChanged)
    Q_PROPERTY(
        postwick::shipping::MailpieceSelection mailpiece READ mailpiece WRITE setMailpiece NOTIFY mailpieceChanged)
    Q_PROPERTY(postwick::shipping::ServiceClass svcClass READ svcClass WRITE setSvcClass NOTIFY svcClassChanged)
    Q_PROPERTY(std::string weightLb READ weightLb WRITE setWeightLb NOTIFY weightLbChanged)
    Q_PROPERTY(std::string weightOz READ weightOz WRITE setWeightOz NOTIFY weightOzChanged)
    Q_PROPERTY(std::string dimLength READ dimLength WRITE setDimLength NOTIFY dimLengthChanged)
    Q_PROPERTY(std::string dimWidth READ dimWidth WRITE setDimWidth NOTIFY dimWidthChanged)
    Q_PROPERTY(std::string dimHeight READ dimHeight WRITE setDimHeight NOTIFY dimHeightChanged)
    Q_PROPERTY(postwick::shipping::ServiceOption service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(std::string insuranceValue READ insuranceValue WRITE setInsuranceValue NOTIFY insuranceValueChanged)
    Q_PROPERTY(std::chrono::system_clock::time_point shipDate READ shipDate WRITE setShipDate NOTIFY shipDateChanged)
    Q_PROPERTY(bool fedexResidential READ fedexResidential WRITE setFedexResidential NOTIFY fedexResidentialChanged)
    Q_PROPERTY(postwick::shipping::CustomsInfo customs READ customs WRITE setCustoms NOTIFY customsChanged)
    Q_PROPERTY(bool showIntlPaperwork READ showIntlPaperwork WRITE setShowIntlPaperwork NOTIFY showIntlPaperworkChanged)
    Q_PROPERTY(bool printInvoiceWithRates READ printInvoiceWithRates WRITE setPrintInvoiceWithRates NOTIFY
                   printInvoiceWithRatesChanged)
    Q_PROPERTY(std::string descriptionText READ descriptionText WRITE setDescriptionText NOTIFY descriptionTextChanged)
    Q_PROPERTY(std::string reference READ reference WRITE setReference NOTIFY referenceChanged)
    Q_PROPERTY(std::vector<postwick::shipping::ShippoRate> rates READ rates NOTIFY ratesChanged)
    Q_PROPERTY(std::optional<std::string> selectedRateID READ selectedRateID WRITE setSelectedRateID NOTIFY
                   selectedRateIDChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // The answer to this page's last press was lost and the carrier is being asked what became
    // of it; the page is busy with that purchase, yet free to validate and rate the next parcel.
    Q_PROPERTY(bool checkingLostAnswer READ checkingLostAnswer NOTIFY checkingLostAnswerChanged)
    Q_PROPERTY(std::optional<postwick::gui::newlabel::Banner> banner READ banner NOTIFY bannerChanged)
    // What printing the commercial invoice from the paperwork sheet came to; shown under the banner.
    Q_PROPERTY(
        std::optional<postwick::gui::newlabel::Banner> invoiceOutcome READ invoiceOutcome NOTIFY invoiceOutcomeChanged)
    // Settings.
    Q_PROPERTY(std::string zebraQueue READ zebraQueue WRITE setZebraQueue NOTIFY zebraQueueChanged)
    Q_PROPERTY(std::string documentQueue READ documentQueue WRITE setDocumentQueue NOTIFY documentQueueChanged)
    Q_PROPERTY(
        bool showAddressSidebar READ showAddressSidebar WRITE setShowAddressSidebar NOTIFY showAddressSidebarChanged)
    Q_PROPERTY(std::string fallbackEmail READ fallbackEmail WRITE setFallbackEmail NOTIFY fallbackEmailChanged)
    Q_PROPERTY(std::string fallbackPhone READ fallbackPhone WRITE setFallbackPhone NOTIFY fallbackPhoneChanged)
    // Derived values.
    Q_PROPERTY(
        std::optional<postwick::stores::SenderProfile> currentSender READ currentSender NOTIFY currentSenderChanged)
    Q_PROPERTY(postwick::shipping::ShippoAddress senderAddress READ senderAddress NOTIFY senderAddressChanged)
    Q_PROPERTY(bool isInternational READ isInternational NOTIFY isInternationalChanged)
    Q_PROPERTY(std::optional<postwick::shipping::BoxProfile> currentBox READ currentBox NOTIFY currentBoxChanged)
    Q_PROPERTY(
        std::optional<postwick::shipping::PresetBox> currentPreset READ currentPresetValue NOTIFY currentPresetChanged)
    Q_PROPERTY(bool flatRateLocked READ flatRateLocked NOTIFY flatRateLockedChanged)
    Q_PROPERTY(double totalPounds READ totalPounds NOTIFY totalPoundsChanged)
    Q_PROPERTY(std::string weightDisplay READ weightDisplay NOTIFY weightDisplayChanged)
    Q_PROPERTY(bool formComplete READ formComplete NOTIFY formCompleteChanged)
    Q_PROPERTY(std::string defaultCustomsValue READ defaultCustomsValue NOTIFY defaultCustomsValueChanged)

public:
    using TimePoint = std::chrono::system_clock::time_point;
    // Draws a commercial invoice; nothing when it cannot be drawn.
    using InvoiceDrawer = std::function<std::optional<std::string>(const printing::CommercialInvoice::Data&)>;

    // The screen state is made now (its ship date is this moment on the state's clock).
    explicit NewLabelModel(state::AppState& state, QObject* parent = nullptr);
    ~NewLabelModel() override;

    // Screen state.
    [[nodiscard]] const std::optional<std::string>& senderID() const noexcept { return m_senderID; }
    void setSenderID(const std::optional<std::string>& id);
    [[nodiscard]] const std::string& validationStatus() const noexcept { return m_validationStatus; }
    [[nodiscard]] bool validationOK() const noexcept { return m_validationOK; }
    [[nodiscard]] shipping::Carrier carrier() const noexcept { return m_carrier; }
    [[nodiscard]] const shipping::MailpieceSelection& mailpiece() const noexcept { return m_mailpiece; }
    void setMailpiece(const shipping::MailpieceSelection& mailpiece);
    [[nodiscard]] shipping::ServiceClass svcClass() const noexcept { return m_svcClass; }
    void setSvcClass(shipping::ServiceClass svcClass);
    [[nodiscard]] const std::string& weightLb() const noexcept { return m_weightLb; }
    void setWeightLb(const std::string& text);
    [[nodiscard]] const std::string& weightOz() const noexcept { return m_weightOz; }
    void setWeightOz(const std::string& text);
    [[nodiscard]] const std::string& dimLength() const noexcept { return m_dimLength; }
    void setDimLength(const std::string& text);
    [[nodiscard]] const std::string& dimWidth() const noexcept { return m_dimWidth; }
    void setDimWidth(const std::string& text);
    [[nodiscard]] const std::string& dimHeight() const noexcept { return m_dimHeight; }
    void setDimHeight(const std::string& text);
    [[nodiscard]] shipping::ServiceOption service() const noexcept { return m_service; }
    void setService(shipping::ServiceOption service);
    [[nodiscard]] const std::string& insuranceValue() const noexcept { return m_insuranceValue; }
    void setInsuranceValue(const std::string& text);
    [[nodiscard]] TimePoint shipDate() const noexcept { return m_shipDate; }
    void setShipDate(TimePoint date);
    [[nodiscard]] bool fedexResidential() const noexcept { return m_fedexResidential; }
    void setFedexResidential(bool residential);
    [[nodiscard]] const shipping::CustomsInfo& customs() const noexcept { return m_customs; }
    void setCustoms(const shipping::CustomsInfo& customs);
    [[nodiscard]] bool showIntlPaperwork() const noexcept { return m_showIntlPaperwork; }
    void setShowIntlPaperwork(bool shown);
    [[nodiscard]] bool printInvoiceWithRates() const noexcept { return m_printInvoiceWithRates; }
    void setPrintInvoiceWithRates(bool print);
    [[nodiscard]] const std::string& descriptionText() const noexcept { return m_descriptionText; }
    void setDescriptionText(const std::string& text);
    [[nodiscard]] const std::string& reference() const noexcept { return m_reference; }
    void setReference(const std::string& text);
    [[nodiscard]] const std::vector<shipping::ShippoRate>& rates() const noexcept { return m_rates; }
    [[nodiscard]] const std::optional<std::string>& selectedRateID() const noexcept { return m_selectedRateID; }
    void setSelectedRateID(const std::optional<std::string>& id);
    [[nodiscard]] bool busy() const noexcept { return m_busy; }
    [[nodiscard]] bool checkingLostAnswer() const noexcept { return m_checking.has_value(); }
    [[nodiscard]] const std::optional<Banner>& banner() const noexcept { return m_banner; }
    [[nodiscard]] const std::optional<Banner>& invoiceOutcome() const noexcept { return m_invoiceOutcome; }

    // Settings, read from and written to the user settings at once.
    [[nodiscard]] std::string zebraQueue() const;
    void setZebraQueue(const std::string& queue);
    [[nodiscard]] std::string documentQueue() const;
    void setDocumentQueue(const std::string& queue);
    [[nodiscard]] bool showAddressSidebar() const;
    void setShowAddressSidebar(bool shown);
    [[nodiscard]] std::string fallbackEmail() const;
    void setFallbackEmail(const std::string& email);
    [[nodiscard]] std::string fallbackPhone() const;
    void setFallbackPhone(const std::string& phone);

    // Derived values.
    [[nodiscard]] std::optional<stores::SenderProfile> currentSender() const;
    [[nodiscard]] shipping::ShippoAddress senderAddress() const;
    [[nodiscard]] bool isInternational() const;
    [[nodiscard]] std::optional<shipping::BoxProfile> currentBox() const;
    [[nodiscard]] const shipping::PresetBox* currentPreset() const;
    // The same row by value, for the property.
    [[nodiscard]] std::optional<shipping::PresetBox> currentPresetValue() const;
    [[nodiscard]] bool flatRateLocked() const;
    [[nodiscard]] double totalPounds() const;
    [[nodiscard]] std::string weightDisplay() const;
    [[nodiscard]] bool formComplete() const;
    [[nodiscard]] std::string defaultCustomsValue() const;

    // Section values the widgets show.
    [[nodiscard]] std::string dhlBadge() const;
    [[nodiscard]] std::string dhlTooltip() const;
    [[nodiscard]] std::vector<std::string> profileItems() const;
    [[nodiscard]] std::optional<std::string> profileSelection() const;
    // The sender summary (name, one line), or nothing for the orange "no address" text.
    [[nodiscard]] std::optional<std::pair<std::string, std::string>> senderSummary() const;
    [[nodiscard]] bool showsResidential() const;
    [[nodiscard]] std::string validateButtonTitle() const;
    [[nodiscard]] bool validateEnabled() const;
    [[nodiscard]] bool saveToAddressBookEnabled() const;
    [[nodiscard]] std::string insuranceLabel() const;
    [[nodiscard]] label::DateRange shipDateRange() const;
    [[nodiscard]] bool showsIndirectSignatureWarning() const;
    [[nodiscard]] const std::vector<shipping::ServiceClass>& classOptions() const;
    [[nodiscard]] bool weighEnabled() const;
    [[nodiscard]] label::StatusText scaleStatus() const;
    [[nodiscard]] bool showsSizeRow() const;
    [[nodiscard]] std::string sizeHint() const;
    [[nodiscard]] label::PullDownMenu serviceMenu() const;
    [[nodiscard]] label::PullDownMenu mailpieceMenu() const;
    [[nodiscard]] std::string rateButtonTitle() const;
    [[nodiscard]] bool rateButtonEnabled() const;
    [[nodiscard]] bool rateButtonSpinning() const;
    // Nothing once a rate is listed.
    [[nodiscard]] std::optional<std::string> ratesHint() const;
    [[nodiscard]] bool buyEnabled() const;
    [[nodiscard]] bool buySpinning() const;
    [[nodiscard]] std::string signerPlaceholder() const;
    [[nodiscard]] std::string customsCaption() const;
    [[nodiscard]] std::string paperworkExplanation() const;
    [[nodiscard]] std::string subtotalText() const;

    // Operations.
    void weigh();
    void switchCarrier(shipping::Carrier carrier);
    void syncClassToDestination();
    void invalidateIntlRates();
    // The page comes into view (once, when the main window's content is first shown).
    void onShown();
    // Menu picks by row code; an unknown code changes nothing.
    void pickService(const std::string& code);
    void pickMailpiece(const std::string& code);
    // The paperwork sheet's Cancel, or its dismissal.
    void cancelPaperwork();
    // Save to Address Book.
    void saveToAddressBook();
    // Draws the commercial invoice of the declaration and prints it on the document printer
    // (or opens it in the viewer without one); the outcome goes to invoiceOutcome.
    QCoro::Task<> printIntlInvoice();
    // The page goes away (Sign Out): a purchase in flight still ends, records its label and
    // then deletes the model; without one the model is deleted at once. Takes the model from
    // its parent.
    void deleteWhenIdle();
    // The commercial invoice's drawing (tests replace it).
    void setInvoiceDrawer(InvoiceDrawer drawer) { m_drawInvoice = std::move(drawer); }

    // Workflows.
    QCoro::Task<> validate();
    QCoro::Task<> fetchRates(bool intlConfirmed);
    // The Weigh button: weighs, then rates when the form is ready and nothing is listed or running.
    QCoro::Task<> weighAndRate();
    // Buy & Print: buys the selected rate, records it in the mailing log as soon as the label
    // is downloaded, prints the label (and a FedEx invoice) off the main thread or through the
    // print dialog, and clears the form for the next parcel. Does nothing while busy.
    QCoro::Task<> buyAndPrint();
    // The paperwork sheet's Get Rates: closes the sheet, prints the invoice when asked, then rates.
    QCoro::Task<> paperworkGetRates();

Q_SIGNALS:
    void senderIDChanged();
    void validationStatusChanged();
    void validationOKChanged();
    void carrierChanged();
    void mailpieceChanged();
    void svcClassChanged();
    void weightLbChanged();
    void weightOzChanged();
    void dimLengthChanged();
    void dimWidthChanged();
    void dimHeightChanged();
    void serviceChanged();
    void insuranceValueChanged();
    void shipDateChanged();
    void fedexResidentialChanged();
    void customsChanged();
    void showIntlPaperworkChanged();
    void printInvoiceWithRatesChanged();
    void descriptionTextChanged();
    void referenceChanged();
    void ratesChanged();
    void selectedRateIDChanged();
    void busyChanged();
    void checkingLostAnswerChanged();
    // What the page's buttons offer changed: a workflow took or released them.
    void heldChanged();
    void bannerChanged();
    void invoiceOutcomeChanged();
    void zebraQueueChanged();
    void documentQueueChanged();
    void showAddressSidebarChanged();
    void fallbackEmailChanged();
    void fallbackPhoneChanged();
    void currentSenderChanged();
    void senderAddressChanged();
    void isInternationalChanged();
    void currentBoxChanged();
    void currentPresetChanged();
    void flatRateLockedChanged();
    void totalPoundsChanged();
    void weightDisplayChanged();
    void formCompleteChanged();
    void defaultCustomsValueChanged();
    // The sender profiles, the custom boxes or the scale changed: derived values may differ.
    void sendersChanged();
    void boxesChanged();
    void scaleChanged();

private:
    template <typename T, typename Signal>
    bool publish(T& field, const T& value, Signal signal);
    void setValidationStatus(const std::string& status);
    void setValidationOK(bool ok);
    void setCarrier(shipping::Carrier carrier);
    void setRates(const std::vector<shipping::ShippoRate>& rates);
    // Validation and rating.
    void setBusy(bool busy);
    // A press of Buy & Print, from the press until its outcome is known and told.
    void setPurchasing(bool purchasing);
    // A workflow holds the page's buttons: validation, rating, or a purchase, except while the
    // carrier is asked about its lost answer.
    [[nodiscard]] bool held() const noexcept;
    // Announces busy and held as they now are.
    void publishBusy();
    void setBanner(const std::optional<Banner>& banner);
    // The banner refuses a press while the purchase (its rate) is settled: the desk's next word
    // about it takes the banner's place.
    void awaitDeskWord(const std::string& purchase);
    void onDeskNotices();
    void setInvoiceOutcome(const std::optional<Banner>& outcome);
    void setText(std::string& field, const std::string& value, void (NewLabelModel::*signal)());
    // Signals each derived value that differs from the one last announced.
    void refreshDerived();

    // Reactions.
    void onDraftToChanged();
    void onDraftFilled();
    // A purchase handed over at Sign Out ended with a label: its reference is not offered again,
    // and the banner says what became of it (after the workflow running now, if one is).
    void onHandedOverLabel();
    void showHeldNotice();
    void onSenderInputsChanged();
    void packagingChanged();
    // Decision: a change of what rating sends empties the listed rates.
    void ratingInputChanged();
    void clearRates();
    // A rate that is bought, or may be, leaves the list and the selection.
    void withdrawRate(const std::string& rateId);
    // Writes the recipient from validation, which keeps its own status.
    void writeRecipient(const shipping::ShippoAddress& address);

    // After a wait: true when the validation's answer no longer belongs to the recipient.
    [[nodiscard]] bool validationDropped(std::uint64_t handoffs, std::uint64_t addressEdits);
    // After a wait: true when the rating's answer no longer belongs to the form.
    [[nodiscard]] bool ratingDropped(std::uint64_t handoffs, std::uint64_t inputEdits);
    [[nodiscard]] label::RatingForm ratingForm() const;

    // Purchase steps.
    [[nodiscard]] label::PurchaseSnapshot purchaseSnapshot(const shipping::ShippoRate& rate) const;
    // Writes the row; why it could not be written (logged), and whether it is kept on the disk
    // for a later try. Stored or kept, the press's journal entry goes.
    [[nodiscard]] QCoro::Task<std::optional<label::Purchase::NotSaved>>
    insertRecord(stores::ShipmentRecord record, const state::LabelPurchases::Ticket& ticket);
    // A bought label that cannot be printed now: recorded without its bytes, its rate taken away.
    // Recorded unprinted, or bought and not recorded (neither stored nor kept).
    QCoro::Task<state::LabelPurchases::Outcome> recordUnprintedLabel(label::PurchaseSnapshot order,
                                                                     shipping::ShippoTransaction transaction,
                                                                     std::exception_ptr failure,
                                                                     state::LabelPurchases::Ticket& ticket);
    // Clears what still holds the bought parcel's values.
    void resetAfterPurchase(const label::PurchaseSnapshot& order);
    // Nobody is at this page any more (Sign Out took it, or the application quits): no alert or
    // dialog may open for this purchase.
    [[nodiscard]] bool unattended() const;
    // Which of the two took the page away; a quit when both did.
    [[nodiscard]] label::HandedOverPurchase::Moment moment() const;
    // What became of a purchase nobody is at this page to see goes to the desk's notices (after
    // a quit, only what still needs doing). The reference of a label bought is not offered on
    // the next page again.
    // `subject`: how the notice names the purchase; `row`: the recorded row (its transaction)
    // whose print the notice asks for.
    void tellNextPage(const label::PurchaseSnapshot& order, const std::string& boughtReference,
                      const label::Purchase::Outcome& notice, const label::PurchaseSubject& subject,
                      const std::string& row = {});
    // A purchase that ended without a label is told by name: on this page (or the one that
    // follows it), and in the error log.
    void tellEnd(const label::PurchaseSnapshot& order, state::LabelPurchases::Outcome end,
                 const std::string& detail = {}, bool popup = false);
    // The pressed rate is spent: while the page still shows the parcel, rates are fetched
    // afresh, the clerk's service selected again where it is still offered. The banner stays.
    QCoro::Task<> offerFreshRates(label::PurchaseSnapshot order);
    // Get Rates; `keepBanner` leaves what the banner says of a purchase just ended.
    QCoro::Task<> rate(bool intlConfirmed, bool keepBanner);
    // The steps of Buy & Print, in the order of the road.
    // The order of the selected rate, unless a purchase runs here or nothing is selected.
    [[nodiscard]] std::optional<label::PurchaseSnapshot> chosenOrder() const;
    // What the request came to: the transaction to record and print, or the outcome already.
    struct Requested {
        std::optional<shipping::ShippoTransaction> transaction;
        state::LabelPurchases::Outcome outcome = state::LabelPurchases::Outcome::Unknown;
        // Found by the check of a lost answer.
        bool lostAnswer = false;
    };
    // Writes the entry, sends the request and, when its answer is lost, checks the carrier.
    QCoro::Task<Requested> requestLabel(label::PurchaseSnapshot order, state::LabelPurchases::Ticket& ticket);
    // The answer was lost after the carrier may have bought: its rate is withdrawn while the
    // carrier's list is looked up, and what it learned is said. The transaction to record and
    // print while the page still shows its parcel; otherwise the outcome (the look-up records a
    // label found once the page has moved on).
    QCoro::Task<Requested> checkLostAnswer(label::PurchaseSnapshot order, state::LabelPurchases::Ticket& ticket);
    // Downloads, records and prints a bought label; says how it ended.
    QCoro::Task<state::LabelPurchases::Outcome> recordAndPrint(label::PurchaseSnapshot order,
                                                               shipping::ShippoTransaction transaction, bool lostAnswer,
                                                               state::LabelPurchases::Ticket& ticket);
    // Prints the label (and a FedEx invoice); the notes of what did not go as it should.
    QCoro::Task<std::string> printLabel(label::PurchaseSnapshot order, shipping::ShippoTransaction transaction,
                                        std::string labelBytes, std::optional<std::string> customsPDF, bool inLog);
    // The press's outcome goes to the purchases' owner; the page is free again.
    void finishPurchase(state::LabelPurchases::Ticket& ticket, state::LabelPurchases::Outcome outcome);
    // A look-up found a label: its parcel leaves this page.
    void onLabelFound(const stores::RequestedLabel& entry);
    // A FedEx invoice downloaded after its label's row was stored: into that row in the log, or
    // kept with the row (beside it, or while the log cannot take it) for the retry to add.
    QCoro::Task<> addCustomsDocument(stores::ShipmentRecord row, std::string pdf);

    state::AppState& m_state;
    scale::USBScale& m_scale;
    AsyncPrompter m_prompts;

    std::optional<std::string> m_senderID;
    std::string m_validationStatus;
    bool m_validationOK = false;
    shipping::Carrier m_carrier = shipping::Carrier::Usps;
    shipping::MailpieceSelection m_mailpiece =
        shipping::MailpieceSelection::builtin(shipping::BuiltinMailpiece::Package);
    shipping::ServiceClass m_svcClass = shipping::ServiceClass::Priority;
    std::string m_weightLb;
    std::string m_weightOz;
    std::string m_dimLength;
    std::string m_dimWidth;
    std::string m_dimHeight;
    shipping::ServiceOption m_service = shipping::ServiceOption::Signature;
    std::string m_insuranceValue;
    TimePoint m_shipDate;
    bool m_fedexResidential = true;
    shipping::CustomsInfo m_customs;
    bool m_showIntlPaperwork = false;
    bool m_printInvoiceWithRates = true;
    std::string m_descriptionText;
    std::string m_reference;
    std::vector<shipping::ShippoRate> m_rates;
    std::optional<std::string> m_selectedRateID;
    // Validation, rating or a purchase runs.
    bool m_busy = false;
    bool m_working = false;
    // held() as last announced.
    bool m_held = false;
    std::optional<Banner> m_banner;
    std::optional<Banner> m_invoiceOutcome;
    struct AwaitedWord {
        std::string purchase;
        // What the desk's notices said of it when the banner went up.
        std::string said;
    };
    std::optional<AwaitedWord> m_bannerAwaits;

    // The purchase whose lost answer is being checked.
    struct CheckedPurchase {
        std::string name;
        std::string rateId;
    };
    std::optional<CheckedPurchase> m_checking;

    InvoiceDrawer m_drawInvoice;
    bool m_purchasing = false;
    bool m_deleteWhenIdle = false;

    // The derived values as last announced.
    struct Derived {
        std::optional<stores::SenderProfile> currentSender;
        shipping::ShippoAddress senderAddress;
        bool isInternational = false;
        std::optional<shipping::BoxProfile> currentBox;
        const shipping::PresetBox* currentPreset = nullptr;
        bool flatRateLocked = false;
        double totalPounds = 0;
        std::string weightDisplay;
        bool formComplete = false;
        std::string defaultCustomsValue;
    };
    Derived m_derived;

    // What the hooks compare against.
    shipping::ShippoAddress m_lastDraft;
    shipping::ShippoAddress m_lastSender;
    bool m_writingRecipient = false;
    // Counters that tell a workflow, after a wait, whether its inputs changed meanwhile.
    std::uint64_t m_handoffs = 0;
    std::uint64_t m_addressEdits = 0;
    std::uint64_t m_ratingInputEdits = 0;

    stores::ChangeNotifier::ObserverId m_senderObserver = 0;
    stores::ChangeNotifier::ObserverId m_boxObserver = 0;
    platform::Settings::ObserverId m_settingsObserver = 0;
    stores::ChangeNotifier::ObserverId m_deskObserver = 0;
};

} // namespace postwick::gui::newlabel
