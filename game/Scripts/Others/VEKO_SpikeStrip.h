#pragma once
// A spike strip: its collider becomes a trigger; every wheel of a car in
// the volume whose centre (the physics wheel's) lies inside the strip's
// bounds goes flat, and the car's stored damage is written again (a
// pending repair is cancelled).

#include "Base/VEKO_GenericComponent.h"

#include "platform/physics/Collider.h"

class VEKO_SpikeStrip : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_SpikeStrip)
public:
    void onCreate() override;
    void onTriggerStay(platform::Collider& other) override;

    platform::Ref<platform::Collider> col;
};
