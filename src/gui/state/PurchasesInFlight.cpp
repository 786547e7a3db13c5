/*
 * Keeps the purchases in flight in entry order, each tied to an Entry handle that removes it by id
 * when left, assigned over or destroyed; each add or removal emits changed().
 */
#include "gui/state/PurchasesInFlight.h"

#include <algorithm>

namespace postwick::gui::state {

PurchasesInFlight::Entry& PurchasesInFlight::Entry::operator=(Entry&& other) noexcept
{
    if (this != &other) {
        // Leave the old place first, so the assigned-over handle's purchase does not linger in the
        // list.
        leave();
        m_list = std::exchange(other.m_list, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void PurchasesInFlight::Entry::leave()
{
    // If the list was destroyed, the QPointer is null and the handle only clears itself; a second
    // leave does nothing.
    const QPointer<PurchasesInFlight> list = std::exchange(m_list, nullptr);
    if (list && m_id != 0) {
        list->leave(m_id);
    }
    m_id = 0;
}

PurchasesInFlight::PurchasesInFlight(QObject* parent)
    : QObject(parent)
{
}

PurchasesInFlight::Entry PurchasesInFlight::enter(const shipping::ShippoAddress& recipient,
                                                  const std::string& reference, const std::string& rateId)
{
    const std::string& name = !recipient.name.empty() ? recipient.name : recipient.company;
    // Ids start at 1, so 0 stays free for an empty handle.
    const std::uint64_t id = ++m_lastId;
    m_entries.push_back(
        {id, QString::fromStdString(!name.empty() ? name : recipient.oneLine()), {recipient, reference}, rateId});
    Q_EMIT changed();
    return Entry(*this, id);
}

QStringList PurchasesInFlight::recipients() const
{
    QStringList names;
    for (const Listed& entry : m_entries) {
        names.push_back(entry.recipient);
    }
    return names;
}

std::optional<QString> PurchasesInFlight::buying(const std::string& reference, const std::string& rateId) const
{
    for (const Listed& entry : m_entries) {
        // An empty reference or rate id never matches, so blank fields of two purchases don't
        // count as the same purchase.
        if ((!reference.empty() && entry.parcel.reference == reference) ||
            (!rateId.empty() && entry.rateId == rateId)) {
            return entry.recipient;
        }
    }
    return std::nullopt;
}

std::vector<PurchasesInFlight::Parcel> PurchasesInFlight::parcels() const
{
    std::vector<Parcel> all;
    for (const Listed& entry : m_entries) {
        all.push_back(entry.parcel);
    }
    return all;
}

void PurchasesInFlight::leave(std::uint64_t id)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [id](const Listed& e) { return e.id == id; });
    // An id already removed is ignored, and no changed() is sent.
    if (found == m_entries.end()) {
        return;
    }
    m_entries.erase(found);
    Q_EMIT changed();
}

} // namespace postwick::gui::state
