#pragma once
// A trigger volume that caps the speed of AI cars whose position lies
// inside it. Kept on the ray-ignoring layer by its container.

#include "Base/VEKO_GenericComponent.h"

#include "platform/base/Ref.h"
#include "platform/math/Math.h"

namespace platform {
class Collider;
}
class VEKO_AI;

class VEKO_AIBrakeZone : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_AIBrakeZone)
public:
    platform::Ref<platform::Collider> trigger; // own collider, found at creation
    float targetSpeed = 50.0f;                 // km/h cap inside the zone

protected:
    void onCreate() override;
    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

private:
    // The AI driver of the car the collider belongs to, or none.
    static VEKO_AI* DriverOf(platform::Collider& other, platform::Vec3& carPosition);
};
