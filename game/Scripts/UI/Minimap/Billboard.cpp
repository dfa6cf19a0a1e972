/*
 * Gives the direct children of its object a fixed width and height at start, then copies the
 * camera's rotation to them after each frame. The start step stores the camera's object, and
 * without it the later step does nothing.
 */
#include "UI/Minimap/Billboard.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"

void Billboard::onStart() {
    platform::Camera* camera = theCam.get();
    if (!camera) {
        platform::Log::error("Billboard: no camera assigned on " + object().name());
        return;
    }
    cameraTransform = &camera->object();
    for (size_t i = 0; i < object().childCount(); ++i) {
        platform::Object* child = object().child(i);
        // Only x and y become 15; the child's depth scale is kept.
        child->setLocalScale(platform::Vec3(15, 15, child->localScale().z));
    }
}

void Billboard::onLateFrame() {
    const platform::Object* camera = cameraTransform.get();
    if (!camera) return;
    const platform::Quat facing = camera->rotation();
    for (size_t i = 0; i < object().childCount(); ++i) object().child(i)->setRotation(facing);
}

PLATFORM_REGISTER_COMPONENT(Billboard, platform::Component) { t.field("theCam", &Billboard::theCam); }
