#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QTimer>

#include "core/label/Purchase.h"
#include "core/label/RequestedPurchase.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/stores/RequestedLabel.h"

namespace postwick::gui::state {

class AppState;

// Finds what became of the purchases whose outcome is unknown: a program that died, or an answer
// lost on its way back. Each purchase's entry is written into the kept-label journal before its
// request leaves and stays until the purchase's owner (LabelPurchases) has its outcome. At
// start, after each sign-in, and every few minutes while entries wait, every entry that no
// purchase of this run is working on (nor any purchase of its rate) is looked up at the carrier
// with the key it was bought with: a label found is recorded (once per transaction), with a
// lasting error-log entry and a desk notice; a rate the carrier refused, or never bought,
// settles the entry with both too; an entry the carrier cannot be asked about
// (no key, no network) waits for the next look-up. A purchase of this run whose answer was lost
// is checked at once and over the next minute (check). Main thread only.
class LabelRecovery final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabelRecovery)

public:
    // Looks up the entries of an earlier run once the event loop turns.
    explicit LabelRecovery(AppState& state);
    ~LabelRecovery() override;

    // Looks up the entries not in flight; a call while one runs makes it go round again.
    QCoro::Task<> lookUp();

    // What the look-ups of a purchase of this run whose answer was lost came to.
    struct Check {
        enum class Kind {
            // The carrier bought it: `transaction`.
            Bought,
            // A minute after the failure, the buying key's list has no purchase of the rate; it
            // may still come, so the entry stays until the carrier's list has settled.
            NotBoughtYet,
            // The carrier refused it: `message`.
            Refused,
            // Still unknown (in progress, list cut, no key or no network): the entry waits for
            // the next look-up.
            Unknown,
            // The application quits: the check stopped, and the next start looks it up.
            Stopped,
        };
        Kind kind = Kind::Unknown;
        std::optional<shipping::ShippoTransaction> transaction;
        std::string message;
        // Some look-up read the buying key's list and found nothing of the rate.
        bool listedNothing = false;
    };
    // The pauses before each look-up of check(): at once, then backing off, the last a minute
    // after the failure.
    static constexpr std::array<std::chrono::milliseconds, 5> checkPauses{
        std::chrono::seconds(0), std::chrono::seconds(4), std::chrono::seconds(8), std::chrono::seconds(16),
        std::chrono::seconds(32)};
    // Looks up an entry still in flight (begun, not ended) until the carrier's list settles it.
    QCoro::Task<Check> check(stores::RequestedLabel entry);

    // How often entries that wait for the carrier's word are looked up again.
    static constexpr std::chrono::minutes lookUpInterval{3};
    void setLookUpInterval(std::chrono::milliseconds interval);

Q_SIGNALS:
    // An entry was marked as told, its word being in the error log.
    void wordMarked();
    // A look-up has gone through every entry it could.
    void lookedUp();

private:
    QCoro::Task<> lookUpEntry(stores::RequestedLabel entry);
    // The desk's notice of the entry's purchase, in place of what it said of it before.
    void notice(const stores::RequestedLabel& entry, const label::Purchase::Outcome& outcome);
    // What cannot be settled of an entry that stays, said by name once (the entry remembers it,
    // whatever run said it): the error log's words and the desk's shorter ones; then its owner
    // knows it was said. `checkable`: the carrier can still be asked about it.
    void tellOnce(const stores::RequestedLabel& entry, const std::string& logText, const std::string& pageText,
                  bool checkable);

    AppState& m_state;
    // Damaged entries that could not be moved aside, told once in this run.
    std::set<std::filesystem::path> m_toldDamaged;
    bool m_toldUnlisted = false;
    // A key that cannot be read kept purchases let go from being looked up: told once in this run.
    bool m_toldUnreadable = false;
    bool m_running = false;
    bool m_goRound = false;
    // Entries whose word waits for the error log to hold it before the entry is marked told
    // (`true`: for now; `false`: can no longer be checked).
    std::set<std::pair<std::filesystem::path, bool>> m_saying;
    QTimer m_again;
};

} // namespace postwick::gui::state
