#include "gui/state/PurchasesInFlight.h"

#include <algorithm>

namespace postwick::gui::state {

PurchasesInFlight::Entry& PurchasesInFlight::Entry::operator=(Entry&& other) noexcept
{
    if (this != &other) {
        leave();
        m_list = std::exchange(other.m_list, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void PurchasesInFlight::Entry::leave()
{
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

PurchasesInFlight::Entry PurchasesInFlight::enter(const shipping::ShippoAddress& recipient)
{
    const std::string& name = !recipient.name.empty() ? recipient.name : recipient.company;
    const std::uint64_t id = ++m_lastId;
    m_entries.emplace_back(id, QString::fromStdString(!name.empty() ? name : recipient.oneLine()));
    Q_EMIT changed();
    return Entry(*this, id);
}

QStringList PurchasesInFlight::recipients() const
{
    QStringList names;
    for (const auto& entry : m_entries) {
        names.push_back(entry.second);
    }
    return names;
}

void PurchasesInFlight::leave(std::uint64_t id)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [id](const auto& e) { return e.first == id; });
    if (found == m_entries.end()) {
        return;
    }
    m_entries.erase(found);
    Q_EMIT changed();
}

} // namespace postwick::gui::state
