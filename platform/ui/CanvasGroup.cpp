#include "platform/ui/CanvasGroup.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

namespace platform::ui {

bool CanvasGroup::groupsAllowInteraction(const Object& object) {
    for (const Object* o = &object; o; o = o->parent()) {
        for (const CanvasGroup* g : o->getComponents<CanvasGroup>()) {
            if (!g->enabled()) continue;
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) return true;
        }
    }
    return true;
}

PLATFORM_REGISTER_COMPONENT(CanvasGroup, Component) {
    t.field("alpha", &CanvasGroup::alpha);
    t.field("interactable", &CanvasGroup::interactable);
    t.field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    t.field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

PLATFORM_REGISTER_COMPONENT(RectMask2D, Component) {}

} // namespace platform::ui
