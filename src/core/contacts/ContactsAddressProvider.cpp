/*
 * Loads the desktop's contacts for import and runs a timed diagnostics chain. Every blocking call
 * is sent through blockingWork under one of the Limits, and its outcome comes back through m_gate.
 * The background lambdas capture copies (the shared source, the gate, the progress callback, the
 * cache path) rather than the provider. The completion callbacks, which do use this, are handed
 * the gate that the destructor closes. Access is checked in the background and, when still
 * undetermined, asked once for all waiting callers. Diagnostics chain one probe after another
 * through runProbe, appending to a shared DiagnosticsRun until the last probe reports.
 */
#include "core/contacts/ContactsAddressProvider.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <nlohmann/json.hpp>

#include "core/Error.h"
#include "core/contacts/AddressLoadTimeout.h"
#include "core/contacts/BlockingWork.h"
#include "core/contacts/ContactConversion.h"
#include "core/contacts/ContactSource.h"
#include "core/contacts/VCardParser.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/stores/ErrorLog.h"
#include "core/text/Unicode.h"

namespace postwick::contacts {

namespace {

using Progress = ContactsAddressProvider::Progress;

// Hands a progress count to the main queue; progress and count are captured by value because the
// reading thread moves on.
void report(const OutcomeGate& gate, const Progress& progress, std::size_t count)
{
    gate.post([progress, count] { progress(count); });
}

std::vector<stores::PostalContact> legacyRead(ContactSource& source, const OutcomeGate& gate, const Progress& progress)
{
    std::vector<stores::PostalContact> result;
    // No records means the older book gave no access; the empty result then makes allContacts fall
    // back to the cards.
    const auto records = source.legacyRecords();
    if (!records) {
        return result;
    }
    std::size_t persons = 0;
    for (const auto& record : *records) {
        // Only persons count towards progress. With a step of 2000 the callback fires at the
        // 2000th and 4000th person and so on, and never when no callback was set.
        if (!record.isPerson) {
            continue;
        }
        ++persons;
        if (persons % ContactsAddressProvider::legacyProgressStep == 0 && progress) {
            report(gate, progress, persons);
        }
        for (auto& entry : toPostalContacts(record)) {
            result.push_back(std::move(entry));
        }
    }
    return result;
}

std::vector<stores::PostalContact> cardRead(ContactSource& source, const OutcomeGate& gate, const Progress& progress)
{
    std::vector<stores::PostalContact> result;
    std::size_t cards = 0;
    // Linked cards come separately (unify false); returning true keeps the enumeration going to
    // the last card.
    source.enumerateContacts(false, [&](const SourceContact& contact) {
        for (auto& entry : toPostalContacts(contact)) {
            result.push_back(std::move(entry));
        }
        ++cards;
        if (cards % ContactsAddressProvider::cardProgressStep == 0 && progress) {
            report(gate, progress, cards);
        }
        return true;
    });
    return result;
}

void writeCache(const std::filesystem::path& file, const std::vector<stores::PostalContact>& contacts)
{
    try {
        // The folder is created before the JSON text is written.
        platform::AppPaths::createPrivateFolder(file.parent_path());
        platform::AppPaths::writeAtomically(file, nlohmann::json(contacts).dump());
    }
    catch (const std::exception&) {
        // The cache is a courtesy copy that nothing reads: the entries are returned all the same.
    }
}

std::size_t countCards(ContactSource& source, bool unify)
{
    std::size_t count = 0;
    source.enumerateContacts(unify, [&](const SourceContact&) {
        ++count;
        // Returning false once 1000 cards were seen ends the enumeration, so a book of 2500 cards
        // reports 1000.
        return count < ContactsAddressProvider::probeFetchLimit;
    });
    return count;
}

// Seconds with one decimal and a full stop, whatever the process's locale.
std::string seconds(std::chrono::system_clock::duration elapsed)
{
    // Negative spans are clamped to zero; two seconds print as 2.0.
    const double value = std::max(0.0, std::chrono::duration<double>(elapsed).count());
    std::array<char, 32> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    // to_chars ignores the locale; should the buffer be too small, the text becomes "?".
    return error == std::errc{} ? std::string(buffer.data(), end) : std::string("?");
}

std::string failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    }
    catch (const AddressLoadTimeout&) {
        return "TIMED OUT";
    }
    catch (const std::exception& other) {
        return other.what();
    }
    catch (...) {
        return "Unknown error.";
    }
}

// One diagnostics step: its report label, a pointer to the Limits member it runs under, and a
// captureless function that does the blocking read and describes the result.
struct Probe {
    const char* name;
    std::chrono::steady_clock::duration ContactsAddressProvider::Limits::*limit;
    std::string (*work)(ContactSource& source);
};

// runProbe runs these in this order; together with the status line they make the six report lines.
const std::array<Probe, 5> kProbes{{
    {"Legacy AB open", &ContactsAddressProvider::Limits::legacyOpen,
     [](ContactSource& source) { return std::string(source.legacyBookOpens() ? "ok" : "nil — no access"); }},
    {"Legacy AB people()", &ContactsAddressProvider::Limits::legacyPeople,
     [](ContactSource& source) {
         const auto records = source.legacyRecords();
         return records ? std::to_string(records->size()) + " people" : std::string("no access");
     }},
    {"CN containers", &ContactsAddressProvider::Limits::containers,
     [](ContactSource& source) { return std::to_string(source.containerCount()) + " containers"; }},
    {"CN raw fetch, first 1000, no unify", &ContactsAddressProvider::Limits::rawFetch,
     [](ContactSource& source) { return std::to_string(countCards(source, false)) + " contacts"; }},
    {"CN unified fetch, first 1000", &ContactsAddressProvider::Limits::unifiedFetch,
     [](ContactSource& source) { return std::to_string(countCards(source, true)) + " contacts"; }},
}};

} // namespace

// Shared by the chained callbacks of one diagnostics run, so the lines collected so far survive
// from probe to probe.
struct ContactsAddressProvider::DiagnosticsRun {
    std::vector<std::string> lines;
    std::function<void(std::string)> done;
};

ContactsAddressProvider::ContactsAddressProvider(std::shared_ptr<ContactSource> source, platform::Executor& mainQueue,
                                                 platform::OneShotScheduler& scheduler, const platform::Clock& clock,
                                                 stores::ErrorLog& errorLog, std::filesystem::path cacheFile)
    : ContactsAddressProvider(std::move(source), mainQueue, scheduler, clock, errorLog, std::move(cacheFile), Limits{})
{
}

ContactsAddressProvider::ContactsAddressProvider(std::shared_ptr<ContactSource> source, platform::Executor& mainQueue,
                                                 platform::OneShotScheduler& scheduler, const platform::Clock& clock,
                                                 stores::ErrorLog& errorLog, std::filesystem::path cacheFile,
                                                 Limits limits)
    : m_source(std::move(source))
    , m_scheduler(scheduler)
    , m_clock(clock)
    , m_errorLog(errorLog)
    , m_cacheFile(std::move(cacheFile))
    , m_limits(limits)
    , m_gate(mainQueue)
{
}

ContactsAddressProvider::~ContactsAddressProvider()
{
    // Reads still running may end later; what they deliver goes nowhere.
    m_gate.close();
}

void ContactsAddressProvider::requestAccess(std::function<void(AccessOutcome granted)> done)
{
    // The status read gets its own copy of the shared source.
    auto work = [source = m_source] { return source->authorizationStatus(); };
    blockingWork(m_scheduler, m_gate, m_limits.allContacts, std::move(work),
                 std::function<void(platform::WorkOutcome<int>)>([this, done = std::move(done)](
                                                                     platform::WorkOutcome<int> outcome) {
                     if (!outcome.hasValue()) {
                         done(AccessOutcome(outcome.error()));
                         return;
                     }
                     const int status = outcome.take();
                     // Only Authorized (3) and Limited (4) count as granted; Restricted and Denied
                     // answer false without asking.
                     if (status != ContactSource::NotDetermined) {
                         done(AccessOutcome(status == ContactSource::Authorized || status == ContactSource::Limited));
                         return;
                     }
                     askUser(done);
                 }));
}

void ContactsAddressProvider::askUser(std::function<void(AccessOutcome granted)> done)
{
    // Every caller is queued, but only the first starts the question; later ones wait for the same
    // answer.
    m_accessWaiters.push_back(std::move(done));
    if (m_accessWaiters.size() > 1) {
        return;
    }
    // The answer can arrive on any thread, so it is posted to the main queue before the waiters
    // are touched.
    const auto answer = [this, gate = m_gate](bool granted) {
        gate.post([this, granted] {
            // The list is taken and emptied before the callbacks run, so a waiter that asks again
            // starts a new question.
            const auto waiters = std::move(m_accessWaiters);
            m_accessWaiters.clear();
            for (const auto& waiter : waiters) {
                waiter(AccessOutcome(granted));
            }
        });
    };
    try {
        m_source->requestAccess(answer);
    }
    catch (const std::exception&) {
        // A throwing source is answered as a refusal through the same path, so the waiters are
        // still released.
        answer(false);
    }
}

void ContactsAddressProvider::allContacts(std::function<void(ContactsOutcome)> done)
{
    // The progress callback is copied here, so one set later does not affect a read already
    // running.
    auto work = [source = m_source, gate = m_gate, progress = m_onProgress, cache = m_cacheFile] {
        auto contacts = legacyRead(*source, gate, progress);
        // The cards are read only when the older book yields no entries, whether for lack of
        // access or lack of addresses.
        if (contacts.empty()) {
            contacts = cardRead(*source, gate, progress);
        }
        // The sort is stable, so entries with equal names (one card's several addresses) keep
        // their source order.
        std::stable_sort(contacts.begin(), contacts.end(), [](const auto& a, const auto& b) {
            return text::localizedCaseInsensitiveCompare(a.name, b.name) < 0;
        });
        // Written after sorting, so the copy matches what done receives.
        writeCache(cache, contacts);
        return contacts;
    };
    blockingWork(m_scheduler, m_gate, m_limits.allContacts, std::move(work), std::move(done));
}

std::vector<stores::PostalContact> ContactsAddressProvider::postalContacts(const SourceContact& contact) const
{
    return toPostalContacts(contact);
}

void ContactsAddressProvider::vcardFileContacts(std::filesystem::path file, std::function<void(ContactsOutcome)> done)
{
    auto work = [file = std::move(file)] {
        const auto bytes = platform::AppPaths::readFile(file);
        // When no bytes come back, the file is reported as missing under its file name alone.
        if (!bytes) {
            throw SystemError("The file " + file.filename().string() + " doesn't exist.");
        }
        // Every card of the file is converted; the file name also goes to the parser.
        return toPostalContacts(VCardParser::parse(*bytes, file.filename().string()));
    };
    blockingWork(m_scheduler, m_gate, m_limits.vcardFile, std::move(work), std::move(done));
}

void ContactsAddressProvider::diagnostics(std::function<void(std::string report)> done)
{
    auto run = std::make_shared<DiagnosticsRun>();
    run->done = std::move(done);
    auto work = [source = m_source] { return source->authorizationStatus(); };
    blockingWork(m_scheduler, m_gate, m_limits.authorization, std::move(work),
                 std::function<void(platform::WorkOutcome<int>)>([this, run](platform::WorkOutcome<int> outcome) {
                     // The status line shows the raw number, or the failure text when the read
                     // failed or timed out.
                     const std::string status =
                         outcome.hasValue() ? std::to_string(outcome.take()) : failureText(outcome.error());
                     run->lines.push_back("Auth status: " + status + " (3 = full access)");
                     // The probes start only once the status line is in.
                     runProbe(run, 0);
                 }));
}

void ContactsAddressProvider::runProbe(const std::shared_ptr<DiagnosticsRun>& run, std::size_t index)
{
    // Past the last probe, the lines are joined with line feeds, logged and handed to done.
    if (index == kProbes.size()) {
        std::string text;
        for (const auto& line : run->lines) {
            text += (text.empty() ? "" : "\n") + line;
        }
        m_errorLog.record("Contacts Diagnostics", PostwickError(0, text), false);
        run->done(text);
        return;
    }
    const Probe& probe = kProbes[index];
    // Each probe is timed from when it is queued until its callback runs on the main queue, so the
    // figure includes queue delay.
    const auto started = m_clock.now();
    auto work = [source = m_source, probeWork = probe.work] { return probeWork(*source); };
    blockingWork(m_scheduler, m_gate, m_limits.*probe.limit, std::move(work),
                 std::function<void(platform::WorkOutcome<std::string>)>(
                     [this, run, index, started](platform::WorkOutcome<std::string> outcome) {
                         const Probe& finished = kProbes[index];
                         const std::string took = " — " + seconds(m_clock.now() - started) + "s";
                         if (outcome.hasValue()) {
                             // A line reads like "PASS CN containers: 3 containers — 0.4s".
                             // Failures say FAIL with the failure text, and they also carry the
                             // elapsed time.
                             run->lines.push_back("PASS " + std::string(finished.name) + ": " + outcome.take() + took);
                         }
                         else {
                             run->lines.push_back("FAIL " + std::string(finished.name) + ": " +
                                                  failureText(outcome.error()) + took);
                         }
                         // The next probe is queued only from this callback, so probes never
                         // overlap.
                         runProbe(run, index + 1);
                     }));
}

} // namespace postwick::contacts
