#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/shipping/ShippoAddress.h"

namespace postwick::gui::state {

// The label purchases that have started and whose label is not yet recorded and handed to the
// spooler (or its failure recorded where it lasts): the application does not end while one is
// listed, and nothing buys what one of them is buying. Main thread only.
class PurchasesInFlight final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PurchasesInFlight)

public:
    // One purchase's place in the list; it leaves the list when left or destroyed.
    class Entry final {
    public:
        Entry() = default;
        ~Entry() { leave(); }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        Entry(Entry&& other) noexcept
            : m_list(std::exchange(other.m_list, nullptr))
            , m_id(std::exchange(other.m_id, 0))
        {
        }
        Entry& operator=(Entry&& other) noexcept;

        void leave();

    private:
        friend class PurchasesInFlight;
        Entry(PurchasesInFlight& list, std::uint64_t id)
            : m_list(&list)
            , m_id(id)
        {
        }

        QPointer<PurchasesInFlight> m_list;
        std::uint64_t m_id = 0;
    };

    explicit PurchasesInFlight(QObject* parent = nullptr);

    // Lists a purchase of the rate under the reference for the recipient, named as the clerk
    // knows them: by name, else by company, else by address.
    [[nodiscard]] Entry enter(const shipping::ShippoAddress& recipient, const std::string& reference,
                              const std::string& rateId);
    // The recipients of the purchases listed, oldest first.
    [[nodiscard]] QStringList recipients() const;
    [[nodiscard]] bool isEmpty() const noexcept { return m_entries.empty(); }
    // The recipient of a listed purchase of the same (non-empty) reference or the same rate.
    [[nodiscard]] std::optional<QString> buying(const std::string& reference, const std::string& rateId) const;
    // What the listed purchases buy: each one's recipient and reference.
    struct Parcel {
        shipping::ShippoAddress recipient;
        std::string reference;
    };
    [[nodiscard]] std::vector<Parcel> parcels() const;

    // The application is ending: what a purchase still has to do may open no dialog.
    void markQuitting() noexcept { m_quitting = true; }
    [[nodiscard]] bool quitting() const noexcept { return m_quitting; }

Q_SIGNALS:
    // A purchase entered or left the list.
    void changed();

private:
    void leave(std::uint64_t id);

    struct Listed {
        std::uint64_t id = 0;
        QString recipient;
        Parcel parcel;
        std::string rateId;
    };
    std::vector<Listed> m_entries;
    std::uint64_t m_lastId = 0;
    bool m_quitting = false;
};

} // namespace postwick::gui::state
