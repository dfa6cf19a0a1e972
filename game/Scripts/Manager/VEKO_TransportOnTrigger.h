#pragma once
// A trigger volume that moves any car entering it to a target object's
// pose (or keeps the car's heading when resetRotation is off).

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"

class VEKO_TransportOnTrigger : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_TransportOnTrigger)
public:
    platform::Ref<platform::Object> transportToHere; // target pose
    bool resetVelocity = true;                       // the car arrives at rest
    bool resetRotation = true;                       // the car takes the target's rotation

protected:
    void onTriggerEnter(platform::Collider& other) override;
};
