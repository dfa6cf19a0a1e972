#pragma once
// Small helpers shared by the HUD scripts: show/hide that touches the
// object or component only when its state differs (an unchanged frame sends
// no enable or disable steps), the "cached, else the first in the scene"
// instance lookup, and the wiring of a widget to its own dropdown.

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Dropdown.h"

#include <functional>

namespace veko_ui {

inline void SetShown(platform::Object* object, bool shown) {
    if (object && object->activeSelf() != shown) object->setActive(shown);
}

inline void SetShown(platform::Component* component, bool shown) {
    if (component && component->enabled() != shown) component->setEnabled(shown);
}

// The cached instance while it lives, else the first T in the scene (cached).
template <class T>
T* CachedOrFirst(platform::Ref<T>& cache) {
    if (T* cached = cache.get()) return cached;
    cache = platform::Runtime::current().findFirstOfType<T>();
    return cache.get();
}

// The owner's handler hears the player's picks on the dropdown (not the
// values set without notification); StopListening removes it.
inline void ListenTo(platform::ui::Dropdown* dropdown, const void* owner, std::function<void(int)> handler) {
    if (dropdown) dropdown->onValueChanged.subscribe(owner, std::move(handler));
}
inline void StopListening(platform::ui::Dropdown* dropdown, const void* owner) {
    if (dropdown) dropdown->onValueChanged.unsubscribe(owner);
}

} // namespace veko_ui
