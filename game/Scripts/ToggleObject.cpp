/*
 * Flips one object's active state and makes an indicator object match it, on a button call by
 * name. The start hook aligns the indicator first.
 */
#include "ToggleObject.h"

#include "platform/core/TypeRegistry.h"

void ToggleObject::onStart() {
    if (targetObject && imageOn) imageOn->setActive(targetObject->activeSelf());
}

void ToggleObject::Toggle() {
    if (!targetObject || !imageOn) return;
    // The state is read from the object itself, so changes made elsewhere are respected.
    const bool on = !targetObject->activeSelf();
    targetObject->setActive(on);
    imageOn->setActive(on);
}

bool ToggleObject::CallBound(const std::string& call, int) {
    if (call != "Toggle") return false;
    Toggle();
    return true;
}

PLATFORM_REGISTER_COMPONENT(ToggleObject, platform::Component) {
    t.field("targetObject", &ToggleObject::targetObject);
    t.field("imageOn", &ToggleObject::imageOn);
}
