#pragma once

#include <functional>

#include <QWebEnginePage>

class QWebEngineCertificateError;

namespace postwick::gui::portal {

// The hidden portal page: asks its owner about every navigation and a certificate the
// engine could not verify, and answers every other request of the page (dialogs, sign-in
// prompts, new windows, permissions, file choosers) silently with "no".
class PortalPage final : public QWebEnginePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortalPage)
public:
    using NavigationDecision = std::function<bool(const QUrl& url, NavigationType type, bool isMainFrame)>;
    using CertificateDecision = std::function<bool(const QWebEngineCertificateError& error)>;

    PortalPage(QWebEngineProfile* profile, NavigationDecision navigation, CertificateDecision certificate,
               QObject* parent = nullptr);
    ~PortalPage() override;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceID) override;

private:
    NavigationDecision m_navigation;
    CertificateDecision m_certificate;
};

} // namespace postwick::gui::portal
