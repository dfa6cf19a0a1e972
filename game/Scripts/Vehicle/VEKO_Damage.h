#pragma once
// Collision damage of the car body. Only what the car framework needs so
// far; the module's own behaviour comes with its feature.

#include "Base/VEKO_Component.h"

class VEKO_Damage : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Damage)
public:
    // Reset on enabling or disabling.
    void Reload() {}

    bool repairNow = false; // a full repair is requested (carried out with the module's feature)
    bool repaired = true;   // the car is in its undamaged state
    // Forwarded by the car at the start of every contact.
    void OnCollision(const platform::Collision& /*collision*/) {}
};
