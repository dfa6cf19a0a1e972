#pragma once
// Distance level of detail: every frame the distance from the car to the
// scene's active main camera picks a band, and when the band changes the
// car's costly modules are switched through their enabled state (so their
// reset hooks run):
//
//   level | wheel alignment, skid marks | lights | audio | aero, stability, damage, particles, wheel blur
//   0     | on                          | on     | on    | on
//   1     | off                         | off    | on    | off
//   2, 3  | off                         | off    | off   | off
//
// Bands end at 50, 60 and 75 m × LODFactor. Switching the lights off also
// switches each lamp off, so a far car's lamps cost no light.

#include "Base/VEKO_Component.h"

#include <vector>

class VEKO_AeroDynamics;
class VEKO_Audio;
class VEKO_Damage;
class VEKO_Lights;
class VEKO_Particles;
class VEKO_Stability;
class VEKO_WheelBlur;
class VEKO_WheelCollider;

class VEKO_Lod : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Lod)
public:
    static constexpr float kLevel0Distance = 50.0f; // m × LODFactor
    static constexpr float kLevel1Distance = 60.0f;
    static constexpr float kLevel2Distance = 75.0f;

    int executionPriority() const override { return 10; }
    // clamp((lodFactor - 0.1) / 0.9, 0, 1) + 0.5: 0.5..1.5.
    float LODFactor() const;
    // The band of a distance in metres (0..3).
    int LevelAt(float distance) const;
    // Reset on enabling or disabling: both levels back to 0, then applied.
    void Reload();

    float lodFactor = 0.8f;
    bool forceToFirstLevel = false;  // hold level 0
    bool forceToLatestLevel = false; // hold level 2
    int currentLODLevel = 0;
    int currentLODLevel_Old = 0;
    std::vector<platform::Ref<VEKO_WheelCollider>> wheelColliders;
    platform::Ref<VEKO_Lights> lights;
    platform::Ref<VEKO_Audio> audios;
    platform::Ref<VEKO_AeroDynamics> aeroDynamics;
    platform::Ref<VEKO_Stability> stability;
    platform::Ref<VEKO_Damage> damage;
    platform::Ref<VEKO_Particles> particles;
    platform::Ref<VEKO_WheelBlur> wheelBlur;

protected:
    void OnCreate() override;
    void OnEnabled() override;
    void onFrame() override;

private:
    void TakeModules();
    void ApplyLevel(int level);
    // The level from the camera distance; 0 without an active main camera.
    int LevelFromCamera();
};
