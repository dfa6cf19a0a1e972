/*
 * Turns the camera distance into a level and switches the car's modules to match. The refs are
 * taken from the car at creation and again in ApplyLevel while the wheels or the wheel blur are
 * missing. A frame picks the level, forced or measured, and applies it; the previous level is
 * remembered so that an unchanged measured level costs nothing more than the distance check.
 */
#include "Vehicle/VEKO_Lod.h"

#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_AeroDynamics.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Damage.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_Stability.h"
#include "Vehicle/VEKO_WheelBlur.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

#include <algorithm>

namespace {
// LevelAt can also return 3, but ApplyLevel switches the same modules off for 2 and 3.
constexpr int kLatestForcedLevel = 2;

// Writes only a real change, so applying a forced level on every frame does not run the modules'
// enable and disable hooks again.
void enable(platform::Component* module, bool on) {
    if (module && module->enabled() != on) module->setEnabled(on);
}
} // namespace

// With the default 0.8 this is 0.7 / 0.9 + 0.5, about 1.28, so the bands end near 63.9, 76.7 and
// 95.8 m.
float VEKO_Lod::LODFactor() const { return std::clamp((lodFactor - 0.1f) / 0.9f, 0.0f, 1.0f) + 0.5f; }

int VEKO_Lod::LevelAt(float distance) const {
    const float f = LODFactor();
    if (distance < kLevel0Distance * f) return 0;
    if (distance < kLevel1Distance * f) return 1;
    if (distance < kLevel2Distance * f) return 2;
    return 3;
}

void VEKO_Lod::OnCreate() {
    VEKO_Component::OnCreate();
    currentLODLevel = 0;
    currentLODLevel_Old = 0;
    TakeModules();
}

// Reads the wheel blur slot directly instead of calling the getter, so no child search starts
// here; the ref stays empty until something else has filled the slot.
void VEKO_Lod::TakeModules() {
    VEKO_CarController* car = CarController();
    if (!car) return;
    wheelColliders = car->AllWheelColliders();
    lights = car->Lights();
    audios = car->Audio();
    aeroDynamics = car->AeroDynamics();
    stability = car->Stability();
    damage = car->Damage();
    particles = car->Particles();
    if (VEKO_OtherAddons* addons = car->OtherAddonsManager()) wheelBlur = addons->_wheelBlur;
}

void VEKO_Lod::OnEnabled() {
    VEKO_Component::OnEnabled();
    ApplyLevel(currentLODLevel);
}

// Resetting the old level too means the next frame applies a level again only if the camera puts
// the car outside band 0.
void VEKO_Lod::Reload() {
    currentLODLevel = 0;
    currentLODLevel_Old = 0;
    ApplyLevel(currentLODLevel);
}

// Falls back to full detail when there is no scene manager or active camera, so a car is not
// stripped of its modules for want of a distance.
int VEKO_Lod::LevelFromCamera() {
    VEKO_SceneManager* scene = VEKOSceneManager();
    const platform::Object* camera = scene ? scene->activeMainCamera.get() : nullptr;
    if (!camera) return 0;
    return LevelAt((camera->position() - object().position()).magnitude());
}

void VEKO_Lod::onFrame() {
    // The first level wins if both force flags are set. Forced levels are applied on every frame,
    // which also brings back into line a module that something else switched meanwhile.
    if (forceToFirstLevel) {
        currentLODLevel = 0;
        ApplyLevel(currentLODLevel);
    } else if (forceToLatestLevel) {
        currentLODLevel = kLatestForcedLevel;
        ApplyLevel(currentLODLevel);
    } else {
        currentLODLevel = LevelFromCamera();
    }
    if (currentLODLevel != currentLODLevel_Old) ApplyLevel(currentLODLevel);
    currentLODLevel_Old = currentLODLevel;
}

void VEKO_Lod::ApplyLevel(int level) {
    // Add-ons register after the car's first modules: take what was missing.
    if (wheelBlur.missing() || wheelColliders.empty()) TakeModules();
    const bool full = level == 0;
    // Wheels stay enabled at all levels and lose only alignment and skid marks, unlike the modules
    // below, which are switched as a whole.
    for (const auto& ref : wheelColliders)
        if (VEKO_WheelCollider* wheel = ref.get()) {
            wheel->alignWheels = full;
            wheel->drawSkid = full;
        }
    if (VEKO_Lights* module = lights.get()) {
        enable(module, full);
        for (const auto& lamp : module->lights) enable(lamp.get(), full);
    }
    enable(audios.get(), level <= 1);
    enable(aeroDynamics.get(), full);
    enable(stability.get(), full);
    enable(damage.get(), full);
    enable(particles.get(), full);
    enable(wheelBlur.get(), full);
}

PLATFORM_REGISTER_COMPONENT(VEKO_Lod, VEKO_Component) {
    t.field("lodFactor", &VEKO_Lod::lodFactor);
    t.field("forceToFirstLevel", &VEKO_Lod::forceToFirstLevel);
    t.field("forceToLatestLevel", &VEKO_Lod::forceToLatestLevel);
}
