/*
 * A web page that refuses what a page asks of its host: new windows, file choosers, dialogs,
 * logins, feature permissions, full screen, storage quota, protocol handlers, file-system access
 * and client certificates. Only two decisions go to the callbacks given at construction: whether a
 * navigation goes ahead and whether a certificate error is accepted.
 */
#include "gui/portal/PortalPage.h"

#include <QAuthenticator>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

namespace postwick::gui::portal {

PortalPage::PortalPage(QWebEngineProfile* profile, NavigationDecision navigation, CertificateDecision certificate,
                       QObject* parent)
    : QWebEnginePage(profile, parent)
    , m_navigation(std::move(navigation))
    , m_certificate(std::move(certificate))
{
    // The error is copied and deferred before the callback runs, and the callback's answer alone
    // decides between accept and reject.
    connect(this, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError& error) {
        auto answer = error;
        answer.defer();
        if (m_certificate(answer)) {
            answer.acceptCertificate();
        }
        else {
            answer.rejectCertificate();
        }
    });
    // An empty authenticator cancels the prompt.
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator) { *authenticator = QAuthenticator(); });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [](const QUrl&, QAuthenticator* authenticator, const QString&) { *authenticator = QAuthenticator(); });
    // Every feature permission is answered as denied by the user, with no prompt shown.
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested, this, [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    // Choosing no certificate lets the connection go on without one.
    connect(this, &QWebEnginePage::selectClientCertificate, this,
            [](QWebEngineClientCertificateSelection selection) { selection.selectNone(); });
}

PortalPage::~PortalPage() = default;

bool PortalPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Every navigation, of any frame and type, is decided by the navigation callback.
    return m_navigation(url, type, isMainFrame);
}

QWebEnginePage* PortalPage::createWindow(WebWindowType)
{
    // Returning no page means a request for a new window or tab opens nothing.
    return nullptr;
}

QStringList PortalPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    // An empty list cancels the file dialog, so no local file is chosen.
    return {};
}

void PortalPage::javaScriptAlert(const QUrl&, const QString&) {}

bool PortalPage::javaScriptConfirm(const QUrl&, const QString&)
{
    // A confirm dialog is answered as cancelled without being shown, and so is a prompt below.
    return false;
}

bool PortalPage::javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*)
{
    return false;
}

// Page messages may carry anything the page holds; they are not written anywhere.
void PortalPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) {}

} // namespace postwick::gui::portal
