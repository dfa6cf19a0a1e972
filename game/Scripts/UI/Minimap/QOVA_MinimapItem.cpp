#include "UI/Minimap/QOVA_MinimapItem.h"

#include "platform/core/TypeRegistry.h"

void QOVA_MinimapItem::Place() {
    if (!root.get()) root = object().root();
    // A marker with no ancestor would only climb away from itself.
    if (root.get() == &object()) return;
    object().setPositionAndRotation(root->position() + offset, platform::Quat::identity());
}

PLATFORM_REGISTER_COMPONENT(QOVA_MinimapItem, platform::Component) {
    t.field("root", &QOVA_MinimapItem::root);
    t.field("offset", &QOVA_MinimapItem::offset);
}
