#pragma once

#include <filesystem>
#include <set>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QStringList>

#include "core/stores/RequestedLabel.h"

namespace postwick::gui::state {

class AppState;

// Finds the labels whose purchase a dead program left unrecorded. Each purchase writes its
// entry into the kept-label journal before its request leaves (begin, then the journal's
// writeRequest) and ends it once its row is stored (end). At start, and after each sign-in
// while entries remain, every entry no purchase of this run is working on is looked up at
// the carrier under the key of its mode: a label found is downloaded and recorded as bought
// and not printed (once per transaction), with a notice for the New Label page; a rate that
// was never bought is dropped with an error-log entry; an entry the carrier cannot be asked
// about (no key, no network) waits for the next look-up. Main thread only.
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

    // Notices of labels found and recorded, for the New Label page; taking them empties the list.
    [[nodiscard]] QStringList takeNotices();

Q_SIGNALS:
    void noticesChanged();
    // A look-up has gone through every entry it could.
    void lookedUp();

private:
    QCoro::Task<> lookUpEntry(stores::RequestedLabel entry);

    AppState& m_state;
    std::set<std::filesystem::path> m_inFlight;
    bool m_running = false;
    bool m_again = false;
    QStringList m_notices;
};

} // namespace postwick::gui::state
