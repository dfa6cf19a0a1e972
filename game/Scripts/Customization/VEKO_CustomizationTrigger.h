#pragma once
// Zone that puts the player's car into the showroom pose when it drives in.
// Its visible marker hides while used and comes back once the car is
// REARM_DISTANCE away; while hidden the zone is not there (a car driving
// off through it, or each of its colliders, does not pose it again).

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"

class VEKO_CarController;

class VEKO_CustomizationTrigger : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_CustomizationTrigger)
public:
    static constexpr float REARM_DISTANCE = 30.0f; // m from the marker

    void onTriggerEnter(platform::Collider& other) override;

    platform::Ref<platform::Object> trigger; // the visible marker
    platform::Ref<VEKO_CarController> vehicle;

protected:
    void onFrame() override;

private:
    bool m_used = false; // the marker is hidden for vehicle
};
