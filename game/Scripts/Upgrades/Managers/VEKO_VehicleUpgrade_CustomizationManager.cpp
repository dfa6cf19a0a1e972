/*
 * Applies tuning values to the car's wheel colliders, headlamps and smoke emitters and keeps them
 * in one record. Initialize starts a routine that, at the end of the frame, captures the factory
 * values, links the record to the loadout and replays it on the car. A setter changes the parts
 * first, then writes the record through Data(), then calls Finish; if the axle, lamps or emitter
 * rows are lacking, it stops before the record. Until the link is made the record is ownData,
 * which CopyToLoadout hands over. Restore puts the captured suspension and camber back, then
 * empties the record.
 */
#include "Upgrades/Managers/VEKO_VehicleUpgrade_CustomizationManager.h"

#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_WheelCollider.h"
#include "Vehicle/VEKO_WheelSlipParticles.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/ParticleSystem.h"

#include <algorithm>

// Falls back to ownData when linked but no loadout can be found, so callers get a valid record in
// either case. Fetch it anew for each write rather than keeping the reference, as the loadout
// behind it may change.
VEKO_CustomizationData& VEKO_VehicleUpgrade_CustomizationManager::Data() {
    if (linked)
        if (VEKO_CustomizationLoadout* l = Loadout()) return l->customizationData;
    return ownData;
}

void VEKO_VehicleUpgrade_CustomizationManager::CopyToLoadout(VEKO_CustomizationLoadout& loadout) const {
    // Once linked, the setters have already written into the loadout's record, and copying ownData
    // over it would replace the current tuning with stale values.
    if (!linked) loadout.customizationData = ownData;
}

void VEKO_VehicleUpgrade_CustomizationManager::Initialize() { startRoutine(InitializeAtEndOfFrame()); }

platform::Routine VEKO_VehicleUpgrade_CustomizationManager::InitializeAtEndOfFrame() {
    // Because of this wait, Capture reads the parts as they stand at the end of the frame, and
    // setters called earlier in that frame still write to ownData unless the manager is already
    // linked.
    co_await platform::EndOfFrame{};
    // Must come before the stored tuning is applied, and just once: a second capture after
    // ApplyThroughSetters would take the tuned values for the factory ones.
    if (!customizationDataDefault.initialized) {
        Capture(customizationDataDefault);
        customizationDataDefault.initialized = true;
    }
    // Without a loadout the routine ends here with the defaults captured; the setters go on
    // working against ownData.
    if (!Loadout()) co_return;
    linked = true;
    VEKO_CustomizationData& record = Data();
    // A loadout with no tuning yet starts from the car's present values, so the replay below
    // leaves the suspension as the car had it instead of applying an empty record.
    if (!record.initialized) {
        Capture(record);
        record.initialized = true;
    }
    const VEKO_CustomizationData copy = record; // the setters write into the record as they go
    ApplyThroughSetters(copy);
}

// Going through the setters also corrects the stored values: a ride height of 1.4 is applied and
// recorded as 1, a suspension distance of 0 as 0.05. Each setter that finds its parts ends in
// Finish(true), so one replay can refresh and save up to twelve times.
void VEKO_VehicleUpgrade_CustomizationManager::ApplyThroughSetters(const VEKO_CustomizationData& r) {
    SetHeadlightsColor(r.headlightColor);
    SetSmokeColor(r.wheelSmokeColor);
    SetFrontCambers(r.cambersFront);
    SetRearCambers(r.cambersRear);
    SetFrontSuspensionsTargetPos(r.suspensionTargetFront);
    SetRearSuspensionsTargetPos(r.suspensionTargetRear);
    SetFrontSuspensionsDistances(r.suspensionDistanceFront);
    SetRearSuspensionsDistances(r.suspensionDistanceRear);
    SetFrontSuspensionsSpringForce(r.suspensionSpringForceFront);
    SetRearSuspensionsSpringForce(r.suspensionSpringForceRear);
    SetFrontSuspensionsSpringDamper(r.suspensionDamperFront);
    SetRearSuspensionsSpringDamper(r.suspensionDamperRear);
}

// The car gets its factory values back; nothing is saved and the record stays empty, so a
// deleted loadout is not written again and the next copy of the car captures its own values.
void VEKO_VehicleUpgrade_CustomizationManager::Restore() {
    // Has to precede the reset below: these calls write the factory values into the working record
    // as well, and would fill it again if they came after. Without captured defaults the wheels
    // are left alone.
    if (customizationDataDefault.initialized) {
        const VEKO_CustomizationData& d = customizationDataDefault;
        ChangeSuspensionWithoutSave(d.suspensionDistanceFront, d.suspensionDistanceRear, d.suspensionSpringForceFront,
                                    d.suspensionSpringForceRear, d.suspensionDamperFront, d.suspensionDamperRear,
                                    d.suspensionTargetFront, d.suspensionTargetRear, d.cambersFront, d.cambersRear);
    }
    if (VEKO_CustomizationLoadout* l = Loadout()) {
        l->customizationData = VEKO_CustomizationData{};
        // Links here too, so that later setters write to the loadout even if the deferred
        // initialisation has not got that far.
        linked = true;
    } else {
        ownData = VEKO_CustomizationData{};
    }
}

VEKO_Axle* VEKO_VehicleUpgrade_CustomizationManager::AxleOf(bool front) {
    VEKO_CarController* car = CarController();
    if (!car) return nullptr;
    return front ? car->FrontAxle() : car->RearAxle();
}

// The left wheel stands for its axle, since the setters give both wheels the same value. Where an
// axle, wheel, lamp or emitter is lacking, the matching fields keep what the record held before.
// Ride height is the inverse of the spring target: a target position of 0.3 is recorded as 0.7,
// and Target turns it back.
void VEKO_VehicleUpgrade_CustomizationManager::Capture(VEKO_CustomizationData& into) {
    for (bool front : {true, false}) {
        VEKO_Axle* axle = AxleOf(front);
        VEKO_WheelCollider* wheel = axle ? axle->leftWheelCollider.get() : nullptr;
        if (!wheel) continue;
        (front ? into.cambersFront : into.cambersRear) = wheel->camber;
        if (const platform::WheelCollider* physics = wheel->WheelCollider()) {
            (front ? into.suspensionTargetFront : into.suspensionTargetRear) =
                1.0f - physics->suspensionSpring.targetPosition;
            (front ? into.suspensionDistanceFront : into.suspensionDistanceRear) = physics->suspensionDistance;
            (front ? into.suspensionSpringForceFront : into.suspensionSpringForceRear) = physics->suspensionSpring.spring;
            (front ? into.suspensionDamperFront : into.suspensionDamperRear) = physics->suspensionSpring.damper;
        }
    }
    // The headlamps' colour is the first headlamp's; the smoke's is the
    // first emitter's of each wheel, the last wheel's remaining.
    VEKO_CarController* car = CarController();
    if (VEKO_Lights* lights = car ? car->Lights() : nullptr) {
        const std::vector<VEKO_Light*> heads = lights->Headlights();
        if (!heads.empty() && heads.front()) into.headlightColor = heads.front()->GetLightColor();
    }
    if (VEKO_Particles* particles = car ? car->Particles() : nullptr)
        for (const VEKO_Particles::WheelParticles& row : particles->wheelParticles) {
            VEKO_WheelSlipParticles* first = row.allWheelParticles.empty() ? nullptr : row.allWheelParticles.front().get();
            if (const platform::ParticleSystem* p = first ? first->WheelParticles() : nullptr)
                into.wheelSmokeColor = p->main.startColor.max;
        }
}

// True means that the axle exists, not that a wheel was changed: with both wheel references empty
// the callers still record the value and finish as usual.
template <class Change>
bool VEKO_VehicleUpgrade_CustomizationManager::ForAxle(bool front, Change change) {
    VEKO_Axle* axle = AxleOf(front);
    if (!axle) return false;
    for (VEKO_WheelCollider* wheel : {axle->leftWheelCollider.get(), axle->rightWheelCollider.get()})
        if (wheel) change(*wheel);
    return true;
}

// Called last by the setters, when the car and the record both hold the new value.
void VEKO_VehicleUpgrade_CustomizationManager::Finish(bool save) {
    if (save) RefreshAndAutoSave();
    else Refresh(this);
}

// The value is taken as given, without a range check. The early return keeps the record unchanged
// for a car without this axle.
void VEKO_VehicleUpgrade_CustomizationManager::Camber(bool front, float v, bool save) {
    if (!ForAxle(front, [v](VEKO_WheelCollider& w) { w.camber = v; })) return;
    (front ? Data().cambersFront : Data().cambersRear) = v;
    Finish(save);
}

void VEKO_VehicleUpgrade_CustomizationManager::Target(bool front, float v, bool save) {
    // The record gets the clamped height, the wheels its inverse: 0.25 gives a target position of
    // 0.75, and 1.2 is cut to 1 and gives 0.
    const float h = std::clamp(v, 0.0f, 1.0f);
    if (!ForAxle(front, [h](VEKO_WheelCollider& w) {
            if (platform::WheelCollider* p = w.WheelCollider()) p->suspensionSpring.targetPosition = 1.0f - h;
        }))
        return;
    (front ? Data().suspensionTargetFront : Data().suspensionTargetRear) = h;
    Finish(save);
}

void VEKO_VehicleUpgrade_CustomizationManager::Distance(bool front, float v, bool save) {
    // 0.02 passes unchanged, while 0.01 and negative values become 0.05. NaN fails the comparison
    // too and so ends up at the fallback.
    const float d = v > kMinSuspensionDistance ? v : kFallbackSuspensionDistance;
    if (!ForAxle(front, [d](VEKO_WheelCollider& w) {
            if (platform::WheelCollider* p = w.WheelCollider()) p->suspensionDistance = d;
        }))
        return;
    (front ? Data().suspensionDistanceFront : Data().suspensionDistanceRear) = d;
    Finish(save);
}

// No limits are applied to the force. A wheel without a physics collider is skipped, but the
// record still takes the value.
void VEKO_VehicleUpgrade_CustomizationManager::Spring(bool front, float v, bool save) {
    if (!ForAxle(front, [v](VEKO_WheelCollider& w) {
            if (platform::WheelCollider* p = w.WheelCollider()) p->suspensionSpring.spring = v;
        }))
        return;
    (front ? Data().suspensionSpringForceFront : Data().suspensionSpringForceRear) = v;
    Finish(save);
}

void VEKO_VehicleUpgrade_CustomizationManager::Damper(bool front, float v, bool save) {
    if (!ForAxle(front, [v](VEKO_WheelCollider& w) {
            if (platform::WheelCollider* p = w.WheelCollider()) p->suspensionSpring.damper = v;
        }))
        return;
    (front ? Data().suspensionDamperFront : Data().suspensionDamperRear) = v;
    Finish(save);
}

// Two separate saving setters, so one call refreshes and saves once per axle the car has.
void VEKO_VehicleUpgrade_CustomizationManager::SetAllSuspensionsTargetPos(float v) {
    SetFrontSuspensionsTargetPos(v);
    SetRearSuspensionsTargetPos(v);
}

// Every low- and high-beam lamp takes the colour; the count of lamps set.
int VEKO_VehicleUpgrade_CustomizationManager::ApplyHeadlightColor(const platform::Color& color) {
    VEKO_CarController* car = CarController();
    VEKO_Lights* lights = car ? car->Lights() : nullptr;
    if (!lights) return 0;
    int set = 0;
    for (VEKO_Light* lamp : lights->Headlights()) {
        if (!lamp) continue;
        lamp->SetLightColor(color);
        ++set;
    }
    return set;
}

// Every ground emitter of every wheel starts its particles in the colour
// (and fades out in it); -1 for a car without wheel rows.
int VEKO_VehicleUpgrade_CustomizationManager::ApplySmokeColor(const platform::Color& color) {
    VEKO_CarController* car = CarController();
    VEKO_Particles* particles = car ? car->Particles() : nullptr;
    if (!particles || particles->wheelParticles.empty()) return -1;
    int set = 0;
    for (const VEKO_Particles::WheelParticles& row : particles->wheelParticles)
        for (const auto& ref : row.allWheelParticles) {
            VEKO_WheelSlipParticles* emitter = ref.get();
            platform::ParticleSystem* p = emitter ? emitter->WheelParticles() : nullptr;
            if (!p) continue;
            p->main.startColor = platform::MinMaxColor(color);
            // The end colour keeps the hue and drops only the alpha to 0, so the smoke thins out
            // without shifting colour.
            if (p->overLifetime.colorEnabled) p->overLifetime.endColor = color.withAlpha(0.0f);
            ++set;
        }
    return set;
}

void VEKO_VehicleUpgrade_CustomizationManager::SetHeadlightsColor(const platform::Color& color) {
    VEKO_CarController* car = CarController();
    VEKO_Lights* lights = car ? car->Lights() : nullptr;
    // When no lamp took the colour, the record keeps its old one and nothing is saved.
    if (!lights || lights->lights.empty() || ApplyHeadlightColor(color) == 0) return;
    Data().headlightColor = color;
    Finish(true);
}

void VEKO_VehicleUpgrade_CustomizationManager::SetSmokeColor(const platform::Color& color) {
    VEKO_CarController* car = CarController();
    if (!car || !car->Particles()) return;
    // The caller's alpha is replaced: opaque red goes to the emitters as red at 0.35.
    const platform::Color smoke = color.withAlpha(kSmokeAlpha);
    const int emitters = ApplySmokeColor(smoke);
    if (emitters < 0) return;
    // With wheel rows but no usable emitter the count is 0, and the colour is recorded with the
    // caller's own alpha.
    Data().wheelSmokeColor = emitters > 0 ? smoke : color;
    Finish(true);
}

// Ten floats in a row: a swapped pair still compiles, so check the order at each call. The
// parameters run distance, spring, damper, target, camber, unlike the calls below. Each call
// refreshes on its own.
void VEKO_VehicleUpgrade_CustomizationManager::ChangeSuspensionWithoutSave(float distanceFront, float distanceRear,
                                                                          float springFront, float springRear,
                                                                          float damperFront, float damperRear,
                                                                          float targetFront, float targetRear,
                                                                          float camberFront, float camberRear) {
    FrontCambersWithoutSave(camberFront);
    RearCambersWithoutSave(camberRear);
    FrontSuspTargetWithoutSave(targetFront);
    RearSuspTargetPosWithoutSave(targetRear);
    FrontSuspDistWithoutSave(distanceFront);
    RearSuspDistWithoutSave(distanceRear);
    FrontSuspSpringForceWithoutSave(springFront);
    RearSuspSpringForceWithoutSave(springRear);
    FrontSuspSpringDamperWithoutSave(damperFront);
    RearSuspSpringDamperWithoutSave(damperRear);
}

// Raises a flag on the damage component and leaves the work to it; nothing is refreshed or saved
// here.
void VEKO_VehicleUpgrade_CustomizationManager::Repair() {
    VEKO_CarController* car = CarController();
    if (VEKO_Damage* damage = car ? car->Damage() : nullptr) damage->repairNow = true;
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_CustomizationManager, VEKO_UpgradeComponent) {}
