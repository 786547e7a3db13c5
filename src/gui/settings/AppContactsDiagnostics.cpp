/*
 * Adapts the contacts address provider and the settings to the interface the diagnostics section
 * uses. run wraps the provider's callback-style diagnostics in a starter function for awaitOutcome
 * and returns the report as a QString. folderInUse reads the folder setting and falls back to a
 * fixed folder under the data root.
 */
#include "gui/settings/AppContactsDiagnostics.h"

#include <functional>
#include <string>

#include "core/contacts/ContactsAddressProvider.h"
#include "core/contacts/VCardFolderSource.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Settings.h"
#include "core/platform/WorkOutcome.h"
#include "gui/common/Outcome.h"

namespace postwick::gui::settings {

AppContactsDiagnostics::AppContactsDiagnostics(contacts::ContactsAddressProvider& provider,
                                               const platform::Settings& settings)
    : m_provider(provider)
    , m_settings(settings)
{
}

QCoro::Task<QString> AppContactsDiagnostics::run()
{
    // The page (and this object with it) may be gone when the report arrives: nothing of
    // this object is touched after the first suspension.
    auto* provider = &m_provider;
    // The starter receives the completion callback and hands it to the provider. Every report is
    // wrapped as a successful outcome, so the await always yields the report text.
    auto start = [provider](std::function<void(platform::WorkOutcome<std::string>)> done) {
        provider->diagnostics([done = std::move(done)](std::string report) {
            done(platform::WorkOutcome<std::string>(std::move(report)));
        });
    };
    const std::string report = co_await awaitOutcome<std::string>(start);
    co_return QString::fromStdString(report);
}

QString AppContactsDiagnostics::folderInUse() const
{
    // A missing setting and an empty string both fall through to the default folder.
    const std::string chosen = m_settings.stringValue(contacts::VCardFolderSource::folderKey).value_or(std::string{});
    if (!chosen.empty()) {
        return QString::fromStdString(chosen);
    }
    // With a data root R, this yields R/contacts.
    return QString::fromStdString((platform::AppPaths().dataRoot() / "contacts").string());
}

} // namespace postwick::gui::settings
