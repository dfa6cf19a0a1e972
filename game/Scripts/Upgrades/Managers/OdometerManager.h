#pragma once
// Holds a copy of the loadout's odometer (km) for the HUD and the services.

#include "Base/VEKO_UpgradeComponent.h"

class OdometerManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(OdometerManager)
public:
    Slot slot() const override { return Slot::Odometer; }
    void Reload() {}
    void Initialize() override;
    void Restore() override { Initialize(); }
    // Zero in the holder and the loadout, saved.
    void ResetOdometer();

    float currentOdometer = 0.0f; // km
};
