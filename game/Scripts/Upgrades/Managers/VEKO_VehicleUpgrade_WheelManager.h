#pragma once
// Replacement wheel models from the changeable-wheels list (wheelIndex, -1
// the car's own). A change hides each wheel model's own parts and puts a
// copy of the replacement inside it, mirrored on the right; the physics
// wheels take the replacement's radius when its collider shapes give one,
// else they keep theirs and the copy is scaled to it. Choosing the car's
// own wheels is stored like any other choice and puts the authored radii
// back.

#include "Base/VEKO_UpgradeComponent.h"

#include "platform/core/Object.h"

#include <vector>

class VEKO_VehicleUpgrade_WheelManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_WheelManager)
public:
    Slot slot() const override { return Slot::Wheel; }
    void Reload() {}
    // Hidden copy of the car's first wheel model, made on first use.
    platform::Object* DefaultWheelObj();
    // A stored index beyond the list keeps the car's own wheels (logged).
    void Initialize() override;
    void UpdateWheel(int index);
    void UpdateWheelWithoutSave(int index);
    void ChangeWheels(const platform::Object* wheelTemplate, bool applyRadius);
    void Restore() override;
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override { loadout.wheel = wheelIndex; }

    int wheelIndex = -1;
    int defaultWheelIndex = -1;
    std::vector<platform::Ref<platform::Object>> instantiatedWheels;
    platform::Ref<platform::Object> defaultWheelObj;

protected:
    void onDestroy() override;

private:
    // The list's template at index; none (logged) for a bad index or entry.
    const platform::Object* WheelTemplate(int index);
    void RemoveCopies();
    void RememberAuthoredRadii();

    std::vector<float> authoredRadii; // m, per wheel module in the car's order, before any change
};
