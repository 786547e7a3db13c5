#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QStringList>

#include "core/shipping/ShippoTransaction.h"
#include "core/stores/RequestedLabel.h"

namespace postwick::gui::state {

class AppState;

// Finds the labels whose purchase left no row: a program that died, or an answer lost on
// its way back. Each purchase writes its entry into the kept-label journal before its request
// leaves (begin, then the journal's writeRequest) and ends it once its row is stored (end).
// At start, and after each sign-in while entries remain, every entry no purchase of this run
// is working on (nor any purchase of its rate) is looked up at the carrier with the key it was
// bought with: a label found is downloaded and recorded as bought and not printed (once per
// transaction), with a lasting error-log entry and a notice for the New Label page; a rate the
// carrier refused, or never bought, settles the entry with an error-log entry; an entry the
// carrier cannot be asked about (no key, no network) waits for the next look-up. A purchase of
// this run whose answer was lost is checked at once and over the next minute (check). Main
// thread only.
class LabelRecovery final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabelRecovery)

public:
    // Looks up the entries of an earlier run once the event loop turns.
    explicit LabelRecovery(AppState& state);
    ~LabelRecovery() override;

    // The entry with its file, counted as a purchase in flight until end().
    [[nodiscard]] stores::RequestedLabel begin(stores::RequestedLabel entry);
    // The purchase is over: its entry goes, unless it may have bought a label that is not
    // recorded (lookUpLater). Never throws.
    void end(const stores::RequestedLabel& entry, bool lookUpLater);

    // Looks up the entries not in flight; a call while one runs makes it go round again.
    QCoro::Task<> lookUp();

    // What the look-ups of a purchase of this run whose answer was lost came to.
    struct Check {
        enum class Kind {
            // The carrier bought it: `transaction`.
            Bought,
            // A minute after the failure, the buying key's list has no purchase of the rate.
            NotBought,
            // The carrier refused it: `message`.
            Refused,
            // Still unknown (in progress, list cut, no key or no network, quitting): the entry
            // waits for the next look-up.
            Unknown,
        };
        Kind kind = Kind::Unknown;
        std::optional<shipping::ShippoTransaction> transaction;
        std::string message;
    };
    // The pauses before each look-up of check(): at once, then backing off, the last a minute
    // after the failure.
    static constexpr std::array<std::chrono::milliseconds, 5> checkPauses{
        std::chrono::seconds(0), std::chrono::seconds(4), std::chrono::seconds(8), std::chrono::seconds(16),
        std::chrono::seconds(32)};
    // Looks up an entry still in flight (begun, not ended) until the carrier's list settles it.
    QCoro::Task<Check> check(stores::RequestedLabel entry);

    // Notices of labels found and recorded, for the New Label page; taking them empties the list.
    [[nodiscard]] QStringList takeNotices();

Q_SIGNALS:
    void noticesChanged();
    // A look-up has gone through every entry it could.
    void lookedUp();

private:
    QCoro::Task<> lookUpEntry(stores::RequestedLabel entry);
    void notice(const std::string& text);
    // Said once for an entry that stays: the entry remembers it was said.
    void tellOnce(stores::RequestedLabel& entry, const std::string& text);

    AppState& m_state;
    std::set<std::filesystem::path> m_inFlight;
    std::multiset<std::string> m_ratesInFlight;
    // Entries begun in this run: what they come to is not news from before a close.
    std::set<std::filesystem::path> m_thisRun;
    // Damaged entries that could not be moved aside, told once in this run.
    std::set<std::filesystem::path> m_toldDamaged;
    bool m_toldUnlisted = false;
    bool m_running = false;
    bool m_again = false;
    QStringList m_notices;
};

} // namespace postwick::gui::state
