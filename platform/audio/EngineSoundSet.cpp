/*
 * Drives one looping AudioSource from the values a car writes into the component. onEnable finds
 * or adds the source, remembers it in m_source and starts it silent; onFrame then turns RPM,
 * pedal, shift and reverse state into pitch and volume, and onDisable stops playback.
 */
#include "platform/audio/EngineSoundSet.h"

#include "platform/audio/AudioClip.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

#include <algorithm>

namespace platform {

void EngineSoundSet::onEnable() {
    AudioSource* s = m_source.get();
    if (!s) {
        // A source already on the object is reused, and its clip, loop and distance settings are
        // overwritten below.
        s = getComponent<AudioSource>();
        if (!s) {
            s = object().addComponent<AudioSource>();
            s->playOnAwake = false;
        }
        m_source = s;
    }
    s->clip = engineClip;
    s->loop = true;
    s->spatialBlend = 1.0f;
    s->minDistance = minDistance;
    s->maxDistance = maxDistance;
    // Silent until onFrame sets a volume from the engine state.
    s->volume = 0.0f;
    if (engineClip && !s->isPlaying()) s->play();
}

void EngineSoundSet::onDisable() {
    if (AudioSource* s = m_source.get()) s->stop();
}

void EngineSoundSet::onFrame() {
    AudioSource* s = m_source.get();
    if (!s) return;
    // Keeps the division below away from a zero or negative limit.
    const float limit = rpmLimit > 0.0f ? rpmLimit : 1.0f;
    // The ratio may pass 1, so over-revving still raises the pitch: with the defaults, 10500 RPM
    // gives 0.5 + 1.5 × 1.5 = 2.75, the ceiling before any reverse boost.
    float pitch = idlePitch + (limitPitch - idlePitch) * std::clamp(engineRPM / limit, 0.0f, 1.5f);
    if (isReversing && reverseGearSoundEnabled) pitch += reversePitchBoost * std::max(0.0f, carSpeed);
    s->pitch = std::max(0.0f, pitch);
    float volume = gasPedalPressing ? onVolume : offVolume;
    if (isShifting) volume *= 0.5f;
    s->volume = engineRPM > 0.0f ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

PLATFORM_REGISTER_COMPONENT(EngineSoundSet, Component) {
    t.field("rpmLimit", &EngineSoundSet::rpmLimit);
    t.field("carMaxSpeed", &EngineSoundSet::carMaxSpeed);
    t.field("reverseGearSoundEnabled", &EngineSoundSet::reverseGearSoundEnabled);
    t.property("engineClip", &EngineSoundSet::clipAsset, &EngineSoundSet::setClipAsset);
    t.field("idlePitch", &EngineSoundSet::idlePitch);
    t.field("limitPitch", &EngineSoundSet::limitPitch);
    t.field("onVolume", &EngineSoundSet::onVolume);
    t.field("offVolume", &EngineSoundSet::offVolume);
    t.field("reversePitchBoost", &EngineSoundSet::reversePitchBoost);
    t.field("minDistance", &EngineSoundSet::minDistance);
    t.field("maxDistance", &EngineSoundSet::maxDistance);
}

} // namespace platform
