/*
 * Decides whether an object may be interacted with by walking from it to the root through the
 * enabled groups, and registers the group and mask components with their serialized fields.
 */
#include "platform/ui/CanvasGroup.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/UIKinds.h"

namespace platform::ui {

bool CanvasGroup::groupsAllowInteraction(const Object& object) {
    for (const Object* o = &object; o; o = o->parent()) {
        for (size_t i = 0; i < o->componentCount(); ++i) {
            const Component* c = o->componentAt(i);
            if (!c->isAlive() || !(kindsOf(*c) & UIKind::Group) || !c->enabled()) continue;
            const auto* g = static_cast<const CanvasGroup*>(c);
            // Tested before ignoreParentGroups, so a non-interactable group blocks its subtree
            // even when it ignores its parents; that flag only stops the walk from reaching groups
            // higher up.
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
