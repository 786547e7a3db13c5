#pragma once

#include <cstdint>
#include <functional>
#include <map>

namespace postwick::stores {

// The observers of one store: each hears of every change after it has been applied.
// Main thread only, like the stores themselves.
class ChangeNotifier final {
public:
    using Observer = std::function<void()>;
    using ObserverId = std::uint64_t;

    ObserverId add(Observer observer);
    void remove(ObserverId id);
    // An observer may add or remove observers while it is called.
    void notify() const;

private:
    std::map<ObserverId, Observer> m_observers;
    ObserverId m_next = 1;
};

} // namespace postwick::stores
