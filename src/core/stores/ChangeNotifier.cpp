/*
 * Holds one store's observers, keyed by increasing ids starting at 1 that are never handed out
 * twice. notify calls the observers in id order, that is, in order of registration.
 */
#include "core/stores/ChangeNotifier.h"

namespace postwick::stores {

ChangeNotifier::ObserverId ChangeNotifier::add(Observer observer)
{
    const ObserverId id = m_next++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void ChangeNotifier::remove(ObserverId id)
{
    m_observers.erase(id);
}

void ChangeNotifier::notify() const
{
    // Iterates a copy, so an observer removed during the call still runs this round, and one added
    // during it runs only from the next notify.
    const auto observers = m_observers;
    for (const auto& [id, observer] : observers) {
        observer();
    }
}

} // namespace postwick::stores
