#pragma once
// Multicast static events. Handlers run in subscription order over a
// snapshot taken when the event is raised: a handler added or removed while
// the event is being raised takes effect from the next raise. Subscribers
// unsubscribe when disabled or destroyed.
//
//   static Event<VEKO_CarController*> OnVEKOSpawned;
//   OnVEKOSpawned.subscribe(this, [this](VEKO_CarController* car) { ... });
//   OnVEKOSpawned.unsubscribe(this);

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

using SubscriptionId = uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    // owner identifies the subscriber for unsubscribe(owner); may be null.
    SubscriptionId subscribe(const void* owner, Handler handler) {
        auto entry = std::make_shared<Entry>();
        entry->id = ++m_nextId;
        entry->owner = owner;
        entry->handler = std::move(handler);
        m_entries.push_back(entry);
        return entry->id;
    }
    SubscriptionId subscribe(Handler handler) { return subscribe(nullptr, std::move(handler)); }

    // Removes every handler of this owner.
    void unsubscribe(const void* owner) {
        if (!owner) return;
        removeIf([&](const Entry& e) { return e.owner == owner; });
    }
    void unsubscribeId(SubscriptionId id) {
        removeIf([&](const Entry& e) { return e.id == id; });
    }

    void raise(Args... args) const {
        const std::vector<std::shared_ptr<Entry>> snapshot = m_entries;
        for (const auto& e : snapshot)
            e->handler(args...);
    }
    void operator()(Args... args) const { raise(args...); }

    size_t subscriberCount() const { return m_entries.size(); }
    bool hasSubscriber(const void* owner) const {
        return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) { return e->owner == owner; });
    }
    // Drops every handler (test fixtures).
    void reset() {
        for (auto& e : m_entries) e->removed = true;
        m_entries.clear();
    }

private:
    struct Entry {
        SubscriptionId id = 0;
        const void* owner = nullptr;
        Handler handler;
        bool removed = false;
    };
    template <class Pred>
    void removeIf(Pred pred) {
        for (auto& e : m_entries)
            if (pred(*e)) e->removed = true;
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->removed; }),
                        m_entries.end());
    }
    std::vector<std::shared_ptr<Entry>> m_entries;
    SubscriptionId m_nextId = 0;
};

} // namespace platform
