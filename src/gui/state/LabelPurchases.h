#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/label/PurchaseEnd.h"
#include "core/label/PurchaseSnapshot.h"
#include "core/shipping/ShippoAddress.h"
#include "core/stores/RequestedLabel.h"

namespace postwick::platform {
class CancellationToken;
}

namespace postwick::stores {
class PendingLabelJournal;
}

namespace postwick::gui::state {

// The one owner of every label purchase whose outcome is not yet known and told. A press of
// Buy & Print opens a record here and its entry in the journal; the record lives until the
// purchase's outcome is set, once and by name (conclude), and only then may the entry go.
// A purchase whose outcome is unknown (its answer lost, or left by an earlier run) stays here
// until a look-up settles it. Buy & Print, Sign Out, quit and relaunch, and every look-up ask
// this one object what is in flight, what may be bought and what to wait for. Main thread only.
class LabelPurchases final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LabelPurchases)

public:
    // How a purchase ended. Nothing else ends one.
    using Outcome = label::PurchaseEnd;

    // Where a record stands.
    enum class Stage {
        // From the press until its label is recorded and handed to the spooler, or its failure
        // told: a quit waits for it.
        InFlight,
        // Answer lost or left by an earlier run, not settled: the parcel is not bought again.
        Unknown,
        // Said "not bought" before the carrier's list settled: looked up until it has.
        NotBoughtYet,
    };

    // A press's hold on its record. A ticket dropped without an outcome leaves its purchase
    // unknown: its entry stays for the look-up.
    class Ticket final {
    public:
        Ticket() = default;
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        Ticket(Ticket&& other) noexcept
            : m_owner(std::exchange(other.m_owner, nullptr))
            , m_id(std::exchange(other.m_id, 0))
        {
        }
        Ticket& operator=(Ticket&& other) noexcept;

        [[nodiscard]] bool open() const noexcept { return m_owner && m_id != 0; }

    private:
        friend class LabelPurchases;
        Ticket(LabelPurchases& owner, std::uint64_t id)
            : m_owner(&owner)
            , m_id(id)
        {
        }

        QPointer<LabelPurchases> m_owner;
        std::uint64_t m_id = 0;
    };

    // What a purchase buys, as the clerk knows it.
    struct Parcel {
        shipping::ShippoAddress recipient;
        std::string reference;
        // The row's recipient line (name and address): how an entry of an earlier run, which
        // keeps no address of its own, is matched to a parcel on a page.
        std::string recipientLine;
    };

    LabelPurchases(const stores::PendingLabelJournal& journal, QObject* parent = nullptr);
    ~LabelPurchases() override;

    // A press of Buy & Print: the record, with its journal entry named (not yet written).
    [[nodiscard]] Ticket press(const label::PurchaseSnapshot& order, stores::RequestedLabel entry);
    // The press's journal entry, as it is to be written.
    [[nodiscard]] stores::RequestedLabel& entry(const Ticket& ticket);

    // Why Buy & Print may not buy this order now: its rate was pressed before (a rate is bought
    // by one press only), or a purchase of the same parcel (its non-empty reference, else its
    // recipient and address) is in flight, or its outcome is unknown while the carrier can still
    // be asked about it. Nothing when it may.
    struct Refusal {
        std::string text;
        // The purchase (its rate) whose outcome the parcel waits for; empty for a rate used before.
        std::string purchase;
    };
    [[nodiscard]] std::optional<Refusal> refusal(const label::PurchaseSnapshot& order) const;
    // Whether a press of this run, or an entry of an earlier one, used the rate: it is never
    // offered or bought again.
    [[nodiscard]] bool spent(const std::string& rateId) const;

    // Sets the press's outcome; the ticket is closed. The one place a press ends.
    void conclude(Ticket& ticket, Outcome outcome);
    // Sets the outcome of an entry a look-up settled (its press ended earlier, or another run
    // made it).
    void conclude(const stores::RequestedLabel& entry, Outcome outcome);

    // The press's row is stored (or kept for the log): its entry says so, and stays with the
    // purchase in flight until its label is handed to the spooler or its failure told, so that a
    // run cut short in between is said at the next start.
    void recorded(const Ticket& ticket, const stores::ShipmentRecord& row);
    // The label was handed to the spooler: said in its entry (kept, when the disk takes it), so
    // that its recovery does not ask for a second print.
    void markPrinted(const Ticket& ticket);
    // Writes what the entries could not take when it was learned (a full disk): at each look-up,
    // and when the program ends.
    void writeUnwritten();
    // The entry as read from the journal, with what this run learned of it (printed, said, said
    // not bought) whether or not the disk took it: a full disk changes nothing this run says.
    [[nodiscard]] stores::RequestedLabel known(stores::RequestedLabel entry) const;

    // An entry the look-up met: one of an earlier run is taken in as unknown.
    void adopt(const stores::RequestedLabel& entry);
    // Whether a look-up must leave the entry alone: its press is in flight, or its outcome is set
    // already. Asked again when the carrier's answer comes back, before anything is concluded.
    [[nodiscard]] bool busyWith(const stores::RequestedLabel& entry) const;
    // Whether a press of this run wrote the entry.
    [[nodiscard]] bool ofThisRun(const stores::RequestedLabel& entry) const;
    // What could not be settled about the entry (still being bought long after, or its buying key
    // gone) was said, by name, in the error log and on the page: written into the entry. One that
    // can no longer be checked (`checkable` false) no longer holds its parcel back; the clerk
    // decides from the carrier's label history.
    void told(const stores::RequestedLabel& entry, bool checkable);
    // Entries that wait for the carrier's word (unknown, or not bought yet).
    [[nodiscard]] bool waiting() const;

    // In flight: what a quit waits for, and what Sign Out takes out of the draft.
    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] QStringList recipients() const;
    // The parcels of the purchases in flight or unknown.
    [[nodiscard]] std::vector<Parcel> parcels() const;

    // The application is ending: no dialog opens for a purchase from now on, and the checks of
    // lost answers stop at their next step.
    void markQuitting();
    [[nodiscard]] bool quitting() const noexcept { return m_quitting; }
    // Stops a check of a lost answer when the application quits.
    [[nodiscard]] std::shared_ptr<platform::CancellationToken> checkCancellation() const { return m_checks; }

    // The recipient as the clerk knows the parcel: its name, else its company, else its address.
    [[nodiscard]] static QString nameOf(const label::PurchaseSnapshot& order);
    // The parcel of a press, as the pages match it.
    [[nodiscard]] static Parcel parcelOf(const label::PurchaseSnapshot& order);
    // Whether a page's parcel is the one an entry bought: the same reference when both have
    // one, else the same recipient line.
    [[nodiscard]] static bool sameParcel(const std::string& reference, const std::string& recipientLine,
                                         const stores::RequestedLabel& entry);

Q_SIGNALS:
    // A purchase entered or left the flight, or its stage changed.
    void changed();
    // A look-up found and recorded the label of that entry: no page may offer its parcel.
    void labelFound(const postwick::stores::RequestedLabel& entry);

private:
    struct Record {
        std::uint64_t id = 0;
        Stage stage = Stage::InFlight;
        QString name;
        Parcel parcel;
        stores::RequestedLabel entry;
        // Pressed in this run; otherwise taken in from an earlier run's entry.
        bool thisRun = false;
        // The entry on the disk lacks what this run learned of it.
        bool unwritten = false;
        // Can no longer be checked, and said so: its parcel may be bought again.
        bool letGo = false;
    };

    [[nodiscard]] Record* find(std::uint64_t id);
    [[nodiscard]] const Record* find(const std::filesystem::path& file) const;
    void set(std::vector<Record>::iterator record, Outcome outcome);
    void dropEntry(const stores::RequestedLabel& entry) const;

    const stores::PendingLabelJournal& m_journal;
    std::vector<Record> m_records;
    // Entries whose outcome is set (their file dropped, or left where a drop failed): no
    // look-up takes them up in this run.
    std::set<std::filesystem::path> m_ended;
    // Every rate a press used, or an entry met by a look-up names.
    std::set<std::string> m_spentRates;
    std::uint64_t m_lastId = 0;
    bool m_quitting = false;
    std::shared_ptr<platform::CancellationToken> m_checks;
};

} // namespace postwick::gui::state
