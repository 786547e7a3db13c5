#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/shipping/ShippoAddress.h"

namespace postwick::gui::state {

// The label purchases that have started and whose row is not in the mailing log (or kept for
// it) yet: the application does not end while one is listed. Main thread only.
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

    // Lists a purchase for the recipient, named as the clerk knows them: by name, else by
    // company, else by address.
    [[nodiscard]] Entry enter(const shipping::ShippoAddress& recipient);
    // The recipients of the purchases listed, oldest first.
    [[nodiscard]] QStringList recipients() const;
    [[nodiscard]] bool isEmpty() const noexcept { return m_entries.empty(); }

Q_SIGNALS:
    // A purchase entered or left the list.
    void changed();

private:
    void leave(std::uint64_t id);

    std::vector<std::pair<std::uint64_t, QString>> m_entries;
    std::uint64_t m_lastId = 0;
};

} // namespace postwick::gui::state
