#pragma once
// The car's sounds. Each sound is a record of clip, placement and loudness;
// its source is made on first need through VEKO_AudioSource under this
// module's object, and every frame each source's volume and pitch follow
// the car's mirrored state. The engine is a set of RPM layers, each with an
// on-throttle and an off-throttle loop cross-faded by the throttle.
//
// Only the player's car follows the scene's horn button; AI and remote cars
// stay quiet. The player's car's sounds rank above every other car's when
// there are more sounds to hear than voices. Disabling the module silences
// every source collected one physics step after start and any made later,
// and enabling restores them.

#include "Base/VEKO_Component.h"

#include "platform/math/Vec3.h"

#include <deque>
#include <string>
#include <vector>

namespace platform {
class AudioClip;
class AudioMixerGroup;
class AudioSource;
struct Collision;
} // namespace platform

class HornCarScript;
class VEKO_Axle;
class VEKO_Engine;
class VEKO_Gearbox;
class VEKO_OtherAddons;
class VEKO_Settings;

class VEKO_Audio : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Audio)
public:
    static constexpr float kDeadZone = 0.04f;        // volumes and pitches below this are 0
    static constexpr float kVolumeLerpRate = 80.0f;  // 1/s
    static constexpr float kPitchLerpRate = 60.0f;   // 1/s
    static constexpr float kFullCrashImpulse = 20000.0f; // N·s for a full-volume crash
    static constexpr size_t kMaxCrashSounds = 5;
    static constexpr float kLayerFadeAboveRange = 500.0f; // RPM over maxRPM to silence a non-top layer
    // Source priorities (0 most important): the player's car is heard first.
    static constexpr int kPlayerCarPriority = 64;
    static constexpr int kOtherCarPriority = 128;

    // One sound: clip(s), offset in the module's frame (m), distances (m)
    // and the loudest volume (0..1).
    struct Sound {
        platform::Ref<platform::AudioSource> audioSource;
        std::vector<platform::AudioClip*> audioClips; // data assets live for the process
        platform::Vec3 localPosition;
        float minDistance = 10.0f;
        float maxDistance = 100.0f;
        float maxVolume = 1.0f;
        float minPitch = 1.0f;
        float maxPitch = 1.0f;
        platform::AudioClip* clip() const; // the first, nullptr without one
        platform::AudioClip* randomClip() const;
        bool hasClip() const { return clip() != nullptr; }
    };
    struct EngineSound {
        platform::Ref<platform::AudioSource> audioSourceOn, audioSourceOff;
        platform::Ref<platform::AudioClip> audioClipOn, audioClipOff;
        platform::Vec3 localPosition{0.0f, 0.0f, 1.5f};
        float minDistance = 10.0f, maxDistance = 200.0f, maxVolume = 1.0f;
        float minPitch = 0.1f, maxPitch = 1.0f;
        float minRPM = 600.0f, maxRPM = 8000.0f; // RPM
    };
    // Construction values of every record type.
    static Sound EngineStart() { return make({0, 0, 1.5f}, 5, 65, 1); }
    static Sound GearboxSound() { return make({0, -0.25f, 0.5f}, 3, 15, 1); }
    static Sound CrashSound() { return make({0, 0, 0}, 10, 100, 1); }
    static Sound ReverseSound() { return make({0, 0, 0}, 5, 60, 0.8f, 0.8f, 1.0f); }
    static Sound WindSound() { return make({0, 0, 0}, 5, 50, 0.1f); }
    static Sound BrakeSound() { return make({0, 0, 0}, 10, 100, 0.25f); }
    static Sound NosSound() { return make({0, 0, -1.5f}, 5, 70, 1); }
    static Sound TurboSound() { return make({0, 0, 1.5f}, 5, 50, 0.2f); }
    static Sound ExhaustFlameSound() { return make({0, -0.35f, -1.75f}, 5, 80, 1); }
    static Sound BlowSound() { return make({0, -0.2f, -1.5f}, 3, 20, 0.2f); }
    static Sound DeflateSound() { return make({0, 0, 0}, 5, 25, 1); }
    static Sound InflateSound() { return make({0, 0, 0}, 5, 25, 1); }
    static Sound FlatSound() { return make({0, 0, 0}, 5, 50, 1); }
    static Sound PoliceSiren() { return make({0, 0, 1.5f}, 10, 100, 0.5f); }
    static Sound GirofarSiren() { return make({0, 0, 1.5f}, 10, 100, 0.5f); }
    static Sound HornCar() { return make({0, 0, 1.5f}, 10, 100, 0.6f); }

    VEKO_Audio();

    // The set-up values: four engine layers and every other record (sirens
    // and horn apart) fresh, with the settings' clips and mixer group.
    void SetUpFromSettings(const VEKO_Settings& settings);

    void Reload() {}
    // Forwarded by the car at the start of every contact.
    void OnCollision(const platform::Collision& collision);
    void DeflateWheel();
    void InflateWheel();
    // The car's tyre events.
    void OnWheelDeflated() { DeflateWheel(); }
    void OnWheelInflated() { InflateWheel(); }

    void PoliceSirenAudio() { isPoliceSiren = true; }
    void StopPoliceSirenAudio();
    void GirofarSirenAudio() { isGirofarSiren = true; }
    void StopGirofarSirenAudio();
    // Removes the engine layers for good (another engine sound takes over).
    void DisableEngineSounds();

    // One smoothing step toward the targets (dead zone applied to both).
    void LerpSource(platform::AudioSource* source, float targetVolume, float targetPitch);

    // Target volume and pitch of layer index at rpm; exposed for the tests.
    struct LayerTarget {
        float volume = 0.0f;
        float pitch = 0.0f;
    };
    LayerTarget EngineLayerTarget(size_t index, float rpm) const;
    int TopLayerIndex() const; // -1 without layers

    // The frame's work: engine, gearbox, wheels, add-ons, wind.
    void UpdateSounds();
    // True when this car follows the horn button (the player's car).
    bool FollowsHornButton();
    bool IsPlayerCar() const { return _playerCar; } // as of the last update

    // ---- data ---------------------------------------------------------------
    platform::Ref<HornCarScript> hornCarScript;
    bool hornSoundPlayed = false;
    bool isPoliceSiren = false;
    bool isGirofarSiren = false;
    Sound policeSiren = PoliceSiren();
    Sound girofarSiren = GirofarSiren();
    Sound hornCar = HornCar();
    platform::Ref<platform::AudioMixerGroup> audioMixer;
    std::vector<EngineSound> engineSounds = std::vector<EngineSound>(4);
    bool engineSoundsRemoved = false; // set by DisableEngineSounds
    Sound engineStart = EngineStart();
    Sound gearboxSound = GearboxSound();
    int lastGear = 0;
    Sound crashSound = CrashSound();
    std::deque<platform::Ref<platform::AudioSource>> crashAudioSources;
    Sound reverseSound = ReverseSound();
    Sound windSound = WindSound();
    Sound brakeSound = BrakeSound();
    Sound nosSound = NosSound();
    Sound turboSound = TurboSound();
    Sound exhaustFlameSound = ExhaustFlameSound();
    Sound blowSound = BlowSound();
    Sound wheelDeflateSound = DeflateSound();
    Sound wheelInflateSound = InflateSound();
    Sound wheelFlatSound; // none until set-up
    bool hasWheelFlatSound = false;
    std::vector<platform::Ref<platform::AudioSource>> allAudioSources;
    std::vector<bool> audioStatesBeforeDisabling;

protected:
    void OnCreate() override;
    void OnStart() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void onPhysicsStep() override;
    void onFrame() override { UpdateSounds(); }

private:
    static Sound make(platform::Vec3 position, float minDistance, float maxDistance, float maxVolume,
                      float minPitch = 1.0f, float maxPitch = 1.0f);
    // A new source for the record at its offset, under this module.
    platform::AudioSource* Create(Sound& sound, const std::string& name, platform::AudioClip* clip, float volume,
                                  bool loop, bool playNow, bool destroyAfter, bool toMixer = true);
    platform::AudioSource* CreateAt(const platform::Vec3& localPosition, float minDistance, float maxDistance,
                                    const std::string& name, platform::AudioClip* clip, float volume, bool loop,
                                    bool playNow, bool destroyAfter, bool toMixer);
    void Engine(float dt);
    void Gearbox();
    void Wheels();
    void Addons();
    void Wind();
    void Sirens();
    void Horn();
    // Keeps every source's priority on whether this is the player's car.
    void FollowPlayerCar();
    // Every source under the module; with keep, the ones already listed
    // stay first in their order and new ones are appended.
    void CollectSources();

    platform::Ref<VEKO_Axle> cachedFrontAxle;
    platform::Ref<VEKO_Engine> cachedEngine;
    platform::Ref<VEKO_Gearbox> cachedGearbox;
    platform::Ref<VEKO_OtherAddons> cachedOtherAddons;
    bool _collectPending = false;
    bool _playerCar = false;
    bool _hornSought = false;
    double _hornSoughtAt = 0.0; // s, unscaled
};
