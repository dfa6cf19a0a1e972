#pragma once
// Suspension, camber and lamp and smoke colours of the car. After its
// initialisation (at the end of the frame Initialize is called in) the
// working record is the loadout's own tuning record, so every setter changes
// the loadout at once; the saving setters also save (with autoSave), the
// WithoutSave ones (online copies) only change the car and the record.
//
// Ride height: the record holds h in 0..1; both wheels of the axle get the
// spring target position 1 - h. Lengths in m, springs in N/m, dampers in
// N·s/m, camber in degrees.

#include "Base/VEKO_UpgradeComponent.h"
#include "Customization/VEKO_CustomizationData.h"

#include "platform/time/Routine.h"

class VEKO_Axle;

class VEKO_VehicleUpgrade_CustomizationManager : public VEKO_UpgradeComponent {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_CustomizationManager)
public:
    static constexpr float kMinSuspensionDistance = 0.01f; // m; at or below it 0.05 is used
    static constexpr float kFallbackSuspensionDistance = 0.05f; // m
    static constexpr float kSmokeAlpha = 0.35f;

    Slot slot() const override { return Slot::Customization; }
    void Reload() {}
    void Initialize() override;
    void Restore() override;

    void SetFrontCambers(float v) { Camber(true, v, true); }
    void SetRearCambers(float v) { Camber(false, v, true); }
    void SetFrontSuspensionsTargetPos(float v) { Target(true, v, true); }
    void SetRearSuspensionsTargetPos(float v) { Target(false, v, true); }
    void SetAllSuspensionsTargetPos(float v);
    void SetFrontSuspensionsDistances(float v) { Distance(true, v, true); }
    void SetRearSuspensionsDistances(float v) { Distance(false, v, true); }
    void SetFrontSuspensionsSpringForce(float v) { Spring(true, v, true); }
    void SetRearSuspensionsSpringForce(float v) { Spring(false, v, true); }
    void SetFrontSuspensionsSpringDamper(float v) { Damper(true, v, true); }
    void SetRearSuspensionsSpringDamper(float v) { Damper(false, v, true); }
    void SetHeadlightsColor(const platform::Color& color);
    void SetSmokeColor(const platform::Color& color);
    void Repair();

    void FrontCambersWithoutSave(float v) { Camber(true, v, false); }
    void RearCambersWithoutSave(float v) { Camber(false, v, false); }
    void FrontSuspTargetWithoutSave(float v) { Target(true, v, false); }
    void RearSuspTargetPosWithoutSave(float v) { Target(false, v, false); }
    void FrontSuspDistWithoutSave(float v) { Distance(true, v, false); }
    void RearSuspDistWithoutSave(float v) { Distance(false, v, false); }
    void FrontSuspSpringForceWithoutSave(float v) { Spring(true, v, false); }
    void RearSuspSpringForceWithoutSave(float v) { Spring(false, v, false); }
    void FrontSuspSpringDamperWithoutSave(float v) { Damper(true, v, false); }
    void RearSuspSpringDamperWithoutSave(float v) { Damper(false, v, false); }
    void ChangeSuspensionWithoutSave(float distanceFront, float distanceRear, float springFront, float springRear,
                                     float damperFront, float damperRear, float targetFront, float targetRear,
                                     float camberFront, float camberRear);

    // The working record: the loadout's own after initialisation.
    VEKO_CustomizationData& Data();
    void CopyToLoadout(VEKO_CustomizationLoadout& loadout) const override;

    VEKO_CustomizationData customizationDataDefault; // the car's factory values, captured once

private:
    platform::Routine InitializeAtEndOfFrame();
    void Capture(VEKO_CustomizationData& into);
    void ApplyThroughSetters(const VEKO_CustomizationData& record);
    VEKO_Axle* AxleOf(bool front);
    // Runs change on both wheels of the axle; false when the car lacks it.
    template <class Change>
    bool ForAxle(bool front, Change change);
    void Finish(bool save);
    void Camber(bool front, float v, bool save);
    void Target(bool front, float v, bool save);
    void Distance(bool front, float v, bool save);
    void Spring(bool front, float v, bool save);
    void Damper(bool front, float v, bool save);
    // How many lamps and smoke emitters took the colour.
    // How many lamps (smoke emitters) took the colour; -1 for a car
    // without the emitter list.
    int ApplyHeadlightColor(const platform::Color& color);
    int ApplySmokeColor(const platform::Color& color);

    VEKO_CustomizationData ownData; // the record before it is linked to the loadout
    // Linked: the working record is whatever record the customiser's loadout
    // holds now (looked up each time, so a loadout swapped by Load never
    // leaves a dangling record).
    bool linked = false;
};
