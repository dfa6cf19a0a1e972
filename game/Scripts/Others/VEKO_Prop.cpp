/*
 * Creation masks the wheel layer out of the prop's colliders, enabling moves the object to the
 * prop layer and puts its body to sleep, and the first hard enough contact schedules the removal.
 * A layer step is skipped when the settings are absent or its lookup gives a negative layer.
 */
#include "Others/VEKO_Prop.h"

#include "Data Assets/VEKO_Settings.h"

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

void VEKO_Prop::onCreate() {
    VEKO_Settings* settings = VEKOSettings();
    // Without settings the layer is -1 and the method leaves before the shift below, where a
    // negative count would be undefined.
    const int wheelLayer = settings ? platform::Layers::nameToLayer(settings->VEKOWheelColliderLayer) : -1;
    if (wheelLayer < 0) return;
    for (platform::Collider* collider : object().getComponentsInChildren<platform::Collider>(true))
        collider->excludeLayers |= 1u << wheelLayer;
}

void VEKO_Prop::onEnable() {
    VEKO_Settings* settings = VEKOSettings();
    if (settings && settings->setLayers && !settings->VEKOPropLayer.empty()) {
        const int layer = platform::Layers::nameToLayer(settings->VEKOPropLayer);
        if (layer >= 0) object().setLayer(layer);
    }
    if (auto* body = object().getComponent<platform::Rigidbody>()) body->sleep();
}

void VEKO_Prop::onContactEnter(const platform::Collision& collision) {
    if (destroyAfterCollision <= 0.0f || destroying) return;
    if (collision.impulse.magnitude() < kDestroyImpulse) return;
    // Set before the delayed destroy, so contacts during the countdown do not schedule another.
    destroying = true;
    platform::Runtime::current().destroy(&object(), destroyAfterCollision);
}

PLATFORM_REGISTER_COMPONENT(VEKO_Prop, VEKO_GenericComponent) {
    t.field("destroyAfterCollision", &VEKO_Prop::destroyAfterCollision);
}
