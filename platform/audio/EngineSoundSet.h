#pragma once
// An engine-sound set: one looping engine clip on an AudioSource of its own
// object, driven by what a car feeds it every frame.
//
// Inputs (set by the car side):
//   rpmLimit, carMaxSpeed   set once at start (RPM, km/h)
//   engineRPM, carSpeed     every frame (RPM, km/h, >= 0)
//   isShifting, gasPedalPressing, isReversing   every frame
//   reverseGearSoundEnabled option: the set has a reversing whine
// Output: the source's pitch rises linearly from idlePitch at 0 RPM to
// limitPitch at rpmLimit; its volume is onVolume with the pedal down, else
// offVolume, times 0.5 while shifting; reversing adds reversePitchBoost
// per km/h when the option is on.

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Ref.h"
#include "platform/core/Component.h"

namespace platform {


class EngineSoundSet : public Component {
    PLATFORM_COMPONENT(EngineSoundSet)
public:
    // ---- inputs -------------------------------------------------------------
    float rpmLimit = 7000.0f;    // RPM
    float carMaxSpeed = 250.0f;  // km/h
    float engineRPM = 0.0f;      // RPM
    float carSpeed = 0.0f;       // km/h
    bool isShifting = false;
    bool gasPedalPressing = false;
    bool isReversing = false;
    bool reverseGearSoundEnabled = false;

    // ---- sound --------------------------------------------------------------
    Ref<AudioClip> engineClip;        // looping engine note
    float idlePitch = 0.5f;           // at 0 RPM
    float limitPitch = 2.0f;          // at rpmLimit
    float onVolume = 0.9f;            // 0..1, pedal down
    float offVolume = 0.5f;           // 0..1, pedal up
    float reversePitchBoost = 0.01f;  // per km/h while reversing
    float minDistance = 5.0f;         // m
    float maxDistance = 120.0f;       // m

    AudioSource* source() const { return m_source.get(); }
    // Data view of the clip: "@Name" of a clip asset.
    AudioClip* clipAsset() const { return engineClip.get(); }
    void setClipAsset(AudioClip* clip) { engineClip = clip; }

protected:
    void onEnable() override;
    void onDisable() override;
    void onFrame() override;

private:
    Ref<AudioSource> m_source;
};

} // namespace platform
