#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include <QByteArray>
#include <QObject>
#include <QString>

#include "core/platform/Clock.h"
#include "core/platform/Settings.h"
#include "core/portal/QuillonInvoice.h"
#include "core/shipping/ShippoAddress.h"
#include "core/shipping/ShippoManifest.h"
#include "core/stores/ChangeNotifier.h"
#include "core/stores/DeskNotices.h"
#include "core/stores/ShipmentRecord.h"
#include "gui/state/AppFlow.h"
#include "gui/state/AppServices.h"
#include "gui/state/HandedOverLabel.h"
#include "gui/state/KeyMode.h"
#include "gui/state/LabelPurchases.h"
#include "gui/state/MainTab.h"

namespace postwick::platform {
class CancellationToken;
}

namespace postwick::stores {
struct PostalContact;
}

namespace postwick::gui::portal {
class ScanWedgeListener;
}

namespace postwick::gui::state {

class LabelRecovery;

// The one observable application state: the services the screens share, the fields through
// which they talk to each other, and the workflows of sign-in, SCAN form and refund
// synchronisation. Every published field has a property whose NOTIFY fires on a real change
// only; changed() follows every published change and every change of the mailing log.
// Main thread only.
class AppState final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppState)
    Q_PROPERTY(postwick::gui::state::AppFlow flow READ flow NOTIFY flowChanged)
    Q_PROPERTY(postwick::gui::state::MainTab tab READ tab WRITE setTab NOTIFY tabChanged)
    Q_PROPERTY(bool loginBusy READ loginBusy NOTIFY loginBusyChanged)
    Q_PROPERTY(std::optional<QString> loginError READ loginError NOTIFY loginErrorChanged)
    Q_PROPERTY(QString signedInUser READ signedInUser NOTIFY signedInUserChanged)
    Q_PROPERTY(QString lastShipmentSummary READ lastShipmentSummary WRITE setLastShipmentSummary NOTIFY
                   lastShipmentSummaryChanged)
    Q_PROPERTY(bool scanFormBusy READ scanFormBusy NOTIFY scanFormBusyChanged)
    Q_PROPERTY(QString scanFormStatus READ scanFormStatus NOTIFY scanFormStatusChanged)
    Q_PROPERTY(std::optional<QByteArray> scanFormPDF READ scanFormPDF NOTIFY scanFormPDFChanged)
    Q_PROPERTY(qint64 scanFormOpenTick READ scanFormOpenTick NOTIFY scanFormOpenTickChanged)
    Q_PROPERTY(postwick::shipping::ShippoAddress draftTo READ draftTo WRITE setDraftTo NOTIFY draftToChanged)
    Q_PROPERTY(qint64 draftFillCount READ draftFillCount NOTIFY draftFillCountChanged)
    Q_PROPERTY(QString draftReference READ draftReference NOTIFY draftReferenceChanged)
    Q_PROPERTY(std::optional<postwick::gui::state::HandedOverLabel> handedOverLabel READ handedOverLabel NOTIFY
                   handedOverLabelChanged)
    Q_PROPERTY(bool scanBusy READ scanBusy WRITE setScanBusy NOTIFY scanBusyChanged)
    Q_PROPERTY(QString scanStatus READ scanStatus WRITE setScanStatus NOTIFY scanStatusChanged)
    Q_PROPERTY(std::optional<postwick::portal::QuillonInvoice> scannedInvoice READ scannedInvoice WRITE
                   setScannedInvoice NOTIFY scannedInvoiceChanged)
    Q_PROPERTY(postwick::gui::state::KeyMode keyMode READ keyMode NOTIFY keyStateChanged)
    Q_PROPERTY(QString activeKeyName READ activeKeyName NOTIFY keyStateChanged)

public:
    // The limits of the workflows; tests shorten them.
    struct Timings {
        std::chrono::milliseconds reachTimeout{5000};      // the portal's reachability probe
        std::chrono::milliseconds loginPageTimeout{40000}; // the password field
        std::chrono::milliseconds signedInTimeout{40000};  // a signed-in page after submitting
        std::chrono::milliseconds pollInterval{300};
        std::chrono::milliseconds refundThrottle{60000};      // at most one refund run per this
        std::chrono::milliseconds invoiceReachTimeout{15000}; // the probe before an invoice look-up
        std::chrono::milliseconds invoicePageTimeout{45000};
        std::chrono::milliseconds customerPageTimeout{20000};
    };
    // Records one refund run asks about at most.
    static constexpr std::size_t refundBatch = 50;

    // Borrows the services; starts reading the key state in the background.
    explicit AppState(const AppServices& services, QObject* parent = nullptr);
    ~AppState() override;

    void setTimings(const Timings& timings) { m_timings = timings; }

    // Services.
    [[nodiscard]] const platform::DeploymentConfig& config() const noexcept { return m_services.config; }
    [[nodiscard]] platform::Settings& settings() const noexcept { return m_services.settings; }
    [[nodiscard]] platform::Prompter& prompter() const noexcept { return m_services.prompter; }
    [[nodiscard]] const platform::Clock& clock() const noexcept { return m_services.clock; }
    [[nodiscard]] stores::ErrorLog& errorLog() const noexcept { return m_services.errorLog; }
    [[nodiscard]] shipping::Keychain& keychain() const noexcept { return m_services.keychain; }
    [[nodiscard]] shipping::ShippoKeys& keys() const noexcept { return m_services.keys; }
    [[nodiscard]] portal::QuillonAuth& auth() const noexcept { return m_services.auth; }
    [[nodiscard]] gui::scale::USBScale& scale() const noexcept { return m_services.scale; }
    [[nodiscard]] shipping::ShippoClient& shippo() const noexcept { return m_services.shippo; }
    [[nodiscard]] stores::ShipmentLog& log() const noexcept { return m_services.log; }
    // The mailing log's row of that transaction as it stands (refunded since, say); nothing when
    // the log has none or cannot be read.
    [[nodiscard]] std::optional<stores::ShipmentRecord> loggedRow(const std::string& transaction) const;
    [[nodiscard]] stores::PendingLabelRetry& pendingLabels() const noexcept { return m_services.pendingLabels; }
    [[nodiscard]] stores::SenderStore& senders() const noexcept { return m_services.senders; }
    [[nodiscard]] stores::BoxStore& boxes() const noexcept { return m_services.boxes; }
    [[nodiscard]] stores::LocalAddressStore& addressBook() const noexcept { return m_services.addressBook; }
    [[nodiscard]] const printing::LabelPrinter& labelPrinter() const noexcept { return m_services.labelPrinter; }
    [[nodiscard]] contacts::ContactsAddressProvider& appleContacts() const noexcept { return m_services.appleContacts; }
    [[nodiscard]] const platform::AppPaths& paths() const noexcept { return m_services.paths; }
    [[nodiscard]] const gui::DesktopServices& desktop() const noexcept { return m_services.desktop; }
    [[nodiscard]] platform::Sleeper& sleeper() const noexcept { return m_services.sleeper; }
    // Finds the labels a purchase left unrecorded when the program died.
    [[nodiscard]] LabelRecovery& labelRecovery() const noexcept { return *m_labelRecovery; }
    // Cancelled when the application quits; workflows pass it to every client call.
    [[nodiscard]] const std::shared_ptr<platform::CancellationToken>& cancellation() const noexcept { return m_cancel; }
    // The owner of every label purchase whose outcome is not yet known and told.
    [[nodiscard]] LabelPurchases& labelPurchases() noexcept { return m_labelPurchases; }
    // What the desk is told about purchases, one line each, until the clerk closes it: kept on
    // the disk, so that neither Sign Out nor a close loses a word.
    [[nodiscard]] stores::DeskNotices& deskNotices() const noexcept { return *m_deskNotices; }

    // Published fields.
    [[nodiscard]] AppFlow flow() const noexcept { return m_flow; }
    [[nodiscard]] MainTab tab() const noexcept { return m_tab; }
    void setTab(MainTab tab);
    [[nodiscard]] bool loginBusy() const noexcept { return m_loginBusy; }
    [[nodiscard]] const std::optional<QString>& loginError() const noexcept { return m_loginError; }
    [[nodiscard]] const QString& signedInUser() const noexcept { return m_signedInUser; }
    [[nodiscard]] const QString& lastShipmentSummary() const noexcept { return m_lastShipmentSummary; }
    void setLastShipmentSummary(const QString& summary);
    [[nodiscard]] bool scanFormBusy() const noexcept { return m_scanFormBusy; }
    [[nodiscard]] const QString& scanFormStatus() const noexcept { return m_scanFormStatus; }
    [[nodiscard]] const std::optional<QByteArray>& scanFormPDF() const noexcept { return m_scanFormPDF; }
    [[nodiscard]] qint64 scanFormOpenTick() const noexcept { return m_scanFormOpenTick; }
    // The New Label screen's recipient; the screen edits it through setDraftTo.
    [[nodiscard]] const shipping::ShippoAddress& draftTo() const noexcept { return m_draftTo; }
    void setDraftTo(const shipping::ShippoAddress& address);
    [[nodiscard]] qint64 draftFillCount() const noexcept { return m_draftFillCount; }
    [[nodiscard]] const QString& draftReference() const noexcept { return m_draftReference; }
    // The last label bought by a purchase handed over at Sign Out; none again at the next Sign Out.
    [[nodiscard]] const std::optional<HandedOverLabel>& handedOverLabel() const noexcept { return m_handedOverLabel; }
    [[nodiscard]] bool scanBusy() const noexcept { return m_scanBusy; }
    void setScanBusy(bool busy);
    [[nodiscard]] const QString& scanStatus() const noexcept { return m_scanStatus; }
    void setScanStatus(const QString& status);
    [[nodiscard]] const std::optional<postwick::portal::QuillonInvoice>& scannedInvoice() const noexcept
    {
        return m_scannedInvoice;
    }
    void setScannedInvoice(const std::optional<postwick::portal::QuillonInvoice>& invoice);
    // The active carrier-API key as last read: none, test or live, and its name ("" for none).
    [[nodiscard]] KeyMode keyMode() const noexcept { return m_keyMode; }
    [[nodiscard]] const QString& activeKeyName() const noexcept { return m_activeKeyName; }

    // Not published: the one automatic sign-in of this run has been tried or suppressed.
    [[nodiscard]] bool autoLoginTried() const noexcept { return m_autoLoginTried; }

    // Sign-in. signIn sets loginBusy and clears loginError before it returns; the outcome
    // arrives through flow, signedInUser, loginBusy and loginError.
    QCoro::Task<> signIn(QString user, QString pass, bool remember);
    // The run's one automatic sign-in with the saved credentials, when they exist.
    QCoro::Task<> attemptAutoLogin();
    // "quillon.remember" is on and a non-empty password is saved.
    [[nodiscard]] QCoro::Task<bool> hasSavedCredentials();
    // Forgets the saved credentials, returns to the sign-in screen for good this run and
    // ends the portal session.
    void signOut();

    // SCAN form for today's labels under the active key's mode, from that return address.
    QCoro::Task<> createScanForm(shipping::ShippoAddress from);
    // Marks refunded the pending refunds the carrier reports as done (throttled).
    QCoro::Task<> syncRefundStatuses();

    // A scanned or typed code: loads its invoice from the portal and hands it to the New
    // Label screen. Ignored unless signed in and no look-up runs.
    void handleInvoiceScan(const QString& code);
    // The keyboard-wedge scanner listener, installed on the application at construction.
    [[nodiscard]] portal::ScanWedgeListener& scanListener() const noexcept { return *m_scanListener; }

    // Hand-offs to the New Label screen.
    void fillFromInvoice(const postwick::portal::QuillonInvoice& invoice);
    void fillRecipient(const stores::PostalContact& contact);
    // A label was bought for this recipient and reference: the draft fields that still hold them
    // are emptied, so that nobody is offered the same parcel again; what was put there since stays.
    void clearBoughtDraft(const shipping::ShippoAddress& recipient, const std::string& reference);
    // Sign Out hands over a purchase of this recipient and reference, or a look-up found its label:
    // besides the draft fields, the scanned invoice that holds them goes, so that the page opens
    // on an empty form rather than on the parcel bought.
    void clearHandedOverDraft(const shipping::ShippoAddress& recipient, const std::string& reference);
    // A purchase nobody was left at the page of (Sign Out took it, or the application quits)
    // has ended (its draft already cleared): its word goes to the desk's notices, and the
    // reference of a label bought is not offered again. Each report is news, even one like the last.
    void reportHandedOverLabel(const HandedOverLabel& label);
    // Where older versions kept the words for the next sign-in; taken into the desk's notices.
    static constexpr const char* nextSignInNoticesKey = "newLabel.nextSignInNotices";

    // Re-reads the key state and tells every observer that the state changed.
    void announceChange();
    // Cancels the client calls in flight (the application is quitting).
    void cancelClientCalls();

Q_SIGNALS:
    void changed();
    void flowChanged();
    void tabChanged();
    void loginBusyChanged();
    void loginErrorChanged();
    void signedInUserChanged();
    void lastShipmentSummaryChanged();
    void scanFormBusyChanged();
    void scanFormStatusChanged();
    void scanFormPDFChanged();
    void scanFormOpenTickChanged();
    void draftToChanged();
    void draftFillCountChanged();
    void draftReferenceChanged();
    void handedOverLabelChanged();
    void scanBusyChanged();
    void scanStatusChanged();
    void scannedInvoiceChanged();
    void keyStateChanged();
    // An invoice look-up has ended: done, failed, or stopped by Sign Out.
    void scanTaskEnded();

private:
    struct PendingManifest;
    struct CredentialWrites;

    void assertMainThread() const;
    template <typename T, typename Signal>
    void publish(T& field, const T& value, Signal signal);
    void setFlow(AppFlow flow);
    void setLoginBusy(bool busy);
    void setLoginError(const std::optional<QString>& error);
    void setSignedInUser(const QString& user);
    void setScanFormBusy(bool busy);
    void setScanFormStatus(const QString& status);
    void setScanFormPDF(const std::optional<QByteArray>& pdf);
    void setScanFormOpenTick(qint64 tick);
    void setDraftFillCount(qint64 count);
    void setDraftReference(const QString& reference);
    void forgetHandedOverLabel();

    QCoro::Task<> refreshKeyState();
    QCoro::Task<> saveCredentials(std::string user, std::string pass);
    QCoro::Task<> forgetSavedCredentials();
    QCoro::Task<> endPortalSession();
    QCoro::Task<> runInvoiceScan(std::string invoiceID);
    QCoro::Task<> invoiceAttentionAlert(postwick::portal::QuillonInvoice invoice);
    // The finished SCAN form for today: the one still being made from an earlier press when
    // it is done by now, else a new one.
    QCoro::Task<shipping::ShippoManifest> obtainManifest(const shipping::ShippoAddress& from, platform::TimePoint now,
                                                         platform::TimePoint today, bool testMode);

    AppServices m_services;
    Timings m_timings;
    std::shared_ptr<platform::CancellationToken> m_cancel;
    LabelPurchases m_labelPurchases;
    std::shared_ptr<CredentialWrites> m_credentialWrites;

    AppFlow m_flow = AppFlow::Login;
    MainTab m_tab = MainTab::NewLabel;
    bool m_loginBusy = false;
    std::optional<QString> m_loginError;
    QString m_signedInUser;
    bool m_autoLoginTried = false;
    bool m_autoLoginChecking = false;
    QString m_lastShipmentSummary;
    bool m_scanFormBusy = false;
    bool m_scanFormStarting = false;
    QString m_scanFormStatus;
    std::optional<QByteArray> m_scanFormPDF;
    qint64 m_scanFormOpenTick = 0;
    shipping::ShippoAddress m_draftTo;
    qint64 m_draftFillCount = 0;
    QString m_draftReference;
    std::optional<HandedOverLabel> m_handedOverLabel;
    std::unique_ptr<stores::DeskNotices> m_deskNotices;
    bool m_scanBusy = false;
    QString m_scanStatus;
    std::optional<postwick::portal::QuillonInvoice> m_scannedInvoice;
    KeyMode m_keyMode = KeyMode::None;
    QString m_activeKeyName;
    std::uint64_t m_keyReadGeneration = 0;
    // "Never" until the first run starts.
    std::optional<std::chrono::system_clock::time_point> m_lastRefundSync;
    std::unique_ptr<PendingManifest> m_pendingManifest;
    // The running look-up's cancellation (Sign Out) and whether its task still runs.
    std::shared_ptr<platform::CancellationToken> m_scanCancel;
    bool m_scanRunning = false;
    std::unique_ptr<portal::ScanWedgeListener> m_scanListener;
    std::unique_ptr<LabelRecovery> m_labelRecovery;

    stores::ChangeNotifier::ObserverId m_logObserver = 0;
    platform::Settings::ObserverId m_settingsObserver = 0;
};

} // namespace postwick::gui::state
