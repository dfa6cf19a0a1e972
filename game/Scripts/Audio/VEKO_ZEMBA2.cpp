/*
 * Feeds a car's state into engine-sound sets and switches between an exterior and an interior set.
 * Start-up collects the sets, looks for the car among the parents and for the camera by name, and
 * silences the car's own engine sound. Each frame then copies revs, speed and pedal state into the
 * set chosen by activeIndex, and the late frame update may change that index to follow the camera
 * view. Without a car, nothing is fed.
 */
#include "Audio/VEKO_ZEMBA2.h"

#include "Camera/VEKO_Camera.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"

#include "platform/audio/EngineSoundSet.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"

#include <cmath>

void VEKO_ZEMBA2::onStart() {
    zemba2.clear();
    // The false argument leaves out inactive objects, so both sets must be active at start to be
    // found. Their order decides the roles: first exterior, second interior.
    for (platform::EngineSoundSet* set : object().getComponentsInChildren<platform::EngineSoundSet>(false))
        zemba2.emplace_back(set);
    veko = nullptr;
    car = nullptr;
    // The search begins at the parent, so a controller on this object itself is not considered.
    if (platform::Object* parent = object().parent())
        if (VEKO_CarController* c = parent->getComponentInParent<VEKO_CarController>()) {
            veko = c;
            car = &c->object();
        }
    vekoCarCamera = platform::Runtime::current().findByName(vekoCameraName, false);
    vekoCamera = vekoCarCamera ? vekoCarCamera->getComponent<VEKO_Camera>() : nullptr;
    VEKO_CarController* c = veko.get();
    if (!c) {
        platform::Log::warning("VEKO_ZEMBA2 on " + object().name() + ": no car above it; its engine sounds stay silent");
        return;
    }
    const VEKO_Engine* engine = c->Engine();
    for (const auto& s : zemba2)
        if (platform::EngineSoundSet* set = s.get()) {
            if (engine) set->rpmLimit = engine->maxEngineRPM;
            // Only a starting value; onFrame replaces it with the car's own maximumSpeed on the
            // set being fed.
            set->carMaxSpeed = kCarTopSpeed;
        }
    // Reached only when a car was found, so the car's own sound is left on if the bridge cannot
    // work.
    if (VEKO_Audio* audio = c->Audio()) audio->DisableEngineSounds();
}

// An index outside the list gives null. With one or two sets, kNotChosen (2) is outside it, which
// keeps onFrame idle until a set is chosen.
platform::EngineSoundSet* VEKO_ZEMBA2::Active() const {
    if (activeIndex < 0 || activeIndex >= static_cast<int>(zemba2.size())) return nullptr;
    return zemba2[static_cast<size_t>(activeIndex)].get();
}

void VEKO_ZEMBA2::onFrame() {
    platform::EngineSoundSet* set = Active();
    VEKO_CarController* c = veko.get();
    if (!set || !c) return;
    if (set->carMaxSpeed != c->maximumSpeed) set->carMaxSpeed = c->maximumSpeed;
    if (set->isActiveAndEnabled()) {
        if (c->engineRunning) set->engineRPM = c->engineRPM;
        set->carSpeed = std::fabs(c->speed);
        const VEKO_Gearbox* gearbox = c->Gearbox();
        const bool shifting = gearbox && gearbox->shiftingNow;
        set->isShifting = shifting;
        const float p = c->throttleInput_P;
        const float s = gasPedalSensity;
        // With a sensitivity of 0.01, an input of 0.5 presses the pedal unless a shift is running,
        // and 0 releases it. At -0.01 or below the flag keeps its last value, unless the reverse
        // branch below sets it.
        if (p >= s)
            set->gasPedalPressing = !shifting;
        else if (p > -s)
            set->gasPedalPressing = false;
        // In reverse, negative throttle is what drives the car, so it counts as pressing the
        // pedal; a running shift still releases it.
        if (c->direction == -1) {
            if (p <= -s) set->gasPedalPressing = true;
            if (shifting) set->gasPedalPressing = false;
            if (set->reverseGearSoundEnabled) set->isReversing = true;
        } else {
            set->isReversing = false;
        }
    }
    // Outside the enabled check, so the revs drop to zero even while the set is disabled.
    if (!c->engineRunning) set->engineRPM = 0.0f;
}

void VEKO_ZEMBA2::onLateFrame() {
    // First late update: fewer than two sets means index 0 for good, as there is nothing to swap.
    // Otherwise Swap makes the first choice.
    if (activeIndex == kNotChosen) {
        if (zemba2.size() < 2) {
            activeIndex = 0;
            return;
        }
        Swap();
        return;
    }
    const platform::EngineSoundSet* set = Active();
    // While the active set is switched off from elsewhere, no swap happens, so the other set is
    // not turned on in its place.
    if (!set || !set->isActiveAndEnabled() || zemba2.size() < 2) return;
    Swap();
}

// Needs at least two entries, which both callers check. Comparing with activeIndex limits the
// toggling to real view changes; the initial 2 matches neither side, so the first call always sets
// both objects. A missing camera counts as the exterior view.
void VEKO_ZEMBA2::Swap() {
    platform::EngineSoundSet* exterior = zemba2[0].get();
    platform::EngineSoundSet* interior = zemba2[1].get();
    const VEKO_Camera* camera = vekoCamera.get();
    const bool hood = camera && camera->cameraMode == VEKO_Camera::CameraMode::FPS;
    if (hood && activeIndex != 1) {
        if (exterior) exterior->object().setActive(false);
        if (interior) interior->object().setActive(true);
        activeIndex = 1;
    } else if (!hood && activeIndex != 0) {
        if (exterior) exterior->object().setActive(true);
        if (interior) interior->object().setActive(false);
        activeIndex = 0;
    }
}

PLATFORM_REGISTER_COMPONENT(VEKO_ZEMBA2, platform::Component) {
    t.field("gasPedalSensity", &VEKO_ZEMBA2::gasPedalSensity);
    t.field("vekoCameraName", &VEKO_ZEMBA2::vekoCameraName);
}
