/*
 * Builds sound sources as separate objects grouped under one container child of the owner. A new
 * object is kept inactive while it is parented, placed and configured, and activating it at the
 * end is what starts playback if requested. The filter helpers take a finished source and add a
 * component to its object. Nothing is stored in the class itself; the container is found again by
 * name on each call.
 */
#include "Audio/VEKO_AudioSource.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioFilters.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/math/Quat.h"

platform::AudioSource* VEKO_AudioSource::NewAudioSource(platform::AudioMixerGroup* mixerGroup,
                                                        platform::Object& owner, const std::string& name,
                                                        float minDistance, float maxDistance, float volume,
                                                        platform::AudioClip* clip, bool loop, bool playNow,
                                                        bool destroyAfterFinished) {
    platform::Runtime& runtime = platform::Runtime::current();
    platform::Object* object = runtime.createObject(name);
    // Created inactive-to-be-configured: the source must not start before
    // its clip and flags are set.
    object->setActive(false);

    platform::Object* container = nullptr;
    // Only direct children are searched, and the first match wins. The owner's first sound
    // therefore creates the container and later ones reuse it, as long as it keeps its name.
    for (size_t i = 0; i < owner.childCount(); ++i)
        if (owner.child(i)->name() == kContainerName) {
            container = owner.child(i);
            break;
        }
    if (container) {
        object->setParent(container, true);
    } else {
        container = runtime.createObject(kContainerName);
        container->setParent(&owner, false);
        // The container sits exactly on the owner, with no offset or rotation of its own.
        container->setLocalPosition(platform::Vec3());
        container->setLocalRotation(platform::Quat::identity());
        object->setParent(container, false);
    }
    // Done after parenting, so the sound ends up at the owner's world pose whichever branch was
    // taken.
    object->setPositionAndRotation(owner.position(), owner.rotation());

    platform::AudioSource* source = object->addComponent<platform::AudioSource>();
    // Without a group the source keeps its default output.
    if (mixerGroup) source->outputAudioMixerGroup = mixerGroup;
    source->minDistance = minDistance;
    source->maxDistance = maxDistance;
    source->volume = volume;
    source->clip = clip;
    source->loop = loop;
    source->dopplerLevel = kDopplerLevel;
    source->ignoreListenerPause = false;
    source->ignoreListenerVolume = false;
    source->rolloffMode = platform::AudioRolloffMode::Logarithmic;
    // Only two zeros give a flat sound: 0 and 0 yield a blend of 0, while 0 and 50 yield 1, fully
    // positional.
    source->spatialBlend = (minDistance == 0.0f && maxDistance == 0.0f) ? 0.0f : 1.0f;
    source->playOnAwake = playNow;
    // Activating starts it when playOnAwake is set.
    object->setActive(true);

    // The delay is one clip length counted from now, so a looping source with this flag also ends
    // after one pass. Callers must not hold the returned pointer beyond that time.
    if (destroyAfterFinished) runtime.destroy(object, clip ? clip->length() : 0.0f);
    return source;
}

// Shorthand for sounds without a mixer group; the null group is what skips the routing step.
platform::AudioSource* VEKO_AudioSource::NewAudioSource(platform::Object& owner, const std::string& name,
                                                        float minDistance, float maxDistance, float volume,
                                                        platform::AudioClip* clip, bool loop, bool playNow,
                                                        bool destroyAfterFinished) {
    return NewAudioSource(nullptr, owner, name, minDistance, maxDistance, volume, clip, loop, playNow,
                          destroyAfterFinished);
}

// The filter lives on the source's own object, so it is destroyed along with that sound.
void VEKO_AudioSource::NewHighPassFilter(platform::AudioSource* source, float freq, int level) {
    if (!source) return;
    auto* filter = source->object().addComponent<platform::AudioHighPassFilter>();
    filter->cutoffFrequency = freq;
    filter->highpassResonanceQ = static_cast<float>(level);
}

void VEKO_AudioSource::NewLowPassFilter(platform::AudioSource* source, float freq) {
    if (!source) return;
    auto* filter = source->object().addComponent<platform::AudioLowPassFilter>();
    filter->cutoffFrequency = freq;
}
