#pragma once
// Small show/hide helpers shared by the HUD scripts: each touches the
// object or component only when its state differs, so an unchanged frame
// sends no enable or disable steps.

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace veko_ui {

inline void SetShown(platform::Object* object, bool shown) {
    if (object && object->activeSelf() != shown) object->setActive(shown);
}

inline void SetShown(platform::Component* component, bool shown) {
    if (component && component->enabled() != shown) component->setEnabled(shown);
}

} // namespace veko_ui
