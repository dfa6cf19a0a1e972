#pragma once
// A speed-limit zone: a trigger volume that raises the linear damping of
// every car inside it with the car's speed (0.02 per km/h, in 1/s). Each car
// gets back the damping it had when it entered.

#include "Base/VEKO_GenericComponent.h"

#include <unordered_map>

namespace platform {
class Rigidbody;
}

class VEKO_SpeedLimiter : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_SpeedLimiter)
public:
    float defaultDrag = -1.0f; // 1/s, the damping of the first car met; -1 until then

protected:
    void onTriggerStay(platform::Collider& other) override;
    void onTriggerExit(platform::Collider& other) override;

private:
    // Damping of each car inside, as it entered. Keys are compared, never
    // dereferenced: a car removed inside the zone leaves a harmless entry.
    std::unordered_map<const platform::Rigidbody*, float> m_entryDrag;
};
