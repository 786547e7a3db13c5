#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/contacts/OutcomeGate.h"
#include "core/contacts/SourceContact.h"
#include "core/stores/AddressProvider.h"

namespace postwick::platform {
class Clock;
class Executor;
class OneShotScheduler;
} // namespace postwick::platform

namespace postwick::stores {
class ErrorLog;
}

namespace postwick::contacts {

class ContactSource;

// Reads the desktop's contacts into address-book entries for the one-time import: the older
// address book first and, only when it yields nothing, the contact cards; every blocking read
// behind its limit (blockingWork). The full read sorts by name and leaves a copy in
// "contacts_cache.json", which nothing reads back. Main thread; callbacks come through the
// main queue and stop once the provider is gone.
class ContactsAddressProvider final : public stores::AddressProvider {
public:
    // Every limit the reads run under.
    struct Limits {
        std::chrono::steady_clock::duration allContacts = std::chrono::seconds(170);
        std::chrono::steady_clock::duration vcardFile = std::chrono::seconds(120);
        std::chrono::steady_clock::duration legacyOpen = std::chrono::seconds(20);
        std::chrono::steady_clock::duration legacyPeople = std::chrono::seconds(90);
        std::chrono::steady_clock::duration containers = std::chrono::seconds(20);
        std::chrono::steady_clock::duration rawFetch = std::chrono::seconds(45);
        std::chrono::steady_clock::duration unifiedFetch = std::chrono::seconds(45);
        // The diagnostics' status line; the import's access check runs under allContacts.
        std::chrono::steady_clock::duration authorization = std::chrono::seconds(20);
    };
    // Receives the number of entries scanned so far, on the main queue.
    using Progress = std::function<void(std::size_t scanned)>;

    // Progress steps: persons of the older book, cards of the newer layer.
    static constexpr std::size_t legacyProgressStep = 2000;
    static constexpr std::size_t cardProgressStep = 500;
    // The fetch probes of the diagnostics count this many cards at most.
    static constexpr std::size_t probeFetchLimit = 1000;

    ContactsAddressProvider(std::shared_ptr<ContactSource> source, platform::Executor& mainQueue,
                            platform::OneShotScheduler& scheduler, const platform::Clock& clock,
                            stores::ErrorLog& errorLog, std::filesystem::path cacheFile);
    ContactsAddressProvider(std::shared_ptr<ContactSource> source, platform::Executor& mainQueue,
                            platform::OneShotScheduler& scheduler, const platform::Clock& clock,
                            stores::ErrorLog& errorLog, std::filesystem::path cacheFile, Limits limits);
    ~ContactsAddressProvider() override;
    ContactsAddressProvider(const ContactsAddressProvider&) = delete;
    ContactsAddressProvider& operator=(const ContactsAddressProvider&) = delete;

    [[nodiscard]] std::string sourceName() const override { return "Apple Contacts"; }
    // The status is read in the background under the allContacts limit (it may touch a folder
    // on a hung mount). Callers that arrive while the user is being asked share that one
    // question and its answer.
    void requestAccess(std::function<void(AccessOutcome granted)> done) override;
    // Sorted by name (case ignored, stable); AddressLoadTimeout after the limit, the read's
    // own error otherwise. The progress callback is the one set when the read starts.
    void allContacts(std::function<void(ContactsOutcome)> done) override;
    // The entries of one contact card, one per postal address.
    [[nodiscard]] std::vector<stores::PostalContact> postalContacts(const SourceContact& contact) const;
    // Six lines: the authorisation and one timed probe per contacts layer, each read in the
    // background behind its own limit, one after the other. Also recorded in the error log
    // ("Contacts Diagnostics").
    void diagnostics(std::function<void(std::string report)> done) override;

    // The entries of one vCard file, read and converted in the background under the vCard
    // limit (the vCard import).
    void vcardFileContacts(std::filesystem::path file, std::function<void(ContactsOutcome)> done);

    void setOnProgress(Progress progress) { m_onProgress = std::move(progress); }
    [[nodiscard]] const Progress& onProgress() const noexcept { return m_onProgress; }
    // True while a question to the user is in flight.
    [[nodiscard]] bool accessRequestPending() const noexcept { return !m_accessWaiters.empty(); }
    [[nodiscard]] const Limits& limits() const noexcept { return m_limits; }

private:
    struct DiagnosticsRun;
    void askUser(std::function<void(AccessOutcome granted)> done);
    void runProbe(const std::shared_ptr<DiagnosticsRun>& run, std::size_t index);

    std::shared_ptr<ContactSource> m_source;
    platform::OneShotScheduler& m_scheduler;
    const platform::Clock& m_clock;
    stores::ErrorLog& m_errorLog;
    std::filesystem::path m_cacheFile;
    Limits m_limits;
    OutcomeGate m_gate;
    Progress m_onProgress;
    std::vector<std::function<void(AccessOutcome)>> m_accessWaiters;
};

} // namespace postwick::contacts
