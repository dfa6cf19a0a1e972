#pragma once
// Makes every car sound source: a new object named after the sound under the
// owner's container child "All Audio Sources", so all of a car's sounds sit
// in one place and share one roll-off model and one Doppler level.

#include <string>

namespace platform {
class AudioClip;
class AudioMixerGroup;
class AudioSource;
class Object;
} // namespace platform

class VEKO_AudioSource {
public:
    static constexpr const char* kContainerName = "All Audio Sources";
    static constexpr float kDopplerLevel = 0.5f;

    // minDistance / maxDistance in m; both 0 make a flat (non-positional)
    // sound. With destroyAfterFinished the object goes after the clip's
    // length (at once without a clip).
    static platform::AudioSource* NewAudioSource(platform::AudioMixerGroup* mixerGroup, platform::Object& owner,
                                                 const std::string& name, float minDistance, float maxDistance,
                                                 float volume, platform::AudioClip* clip, bool loop, bool playNow,
                                                 bool destroyAfterFinished);
    static platform::AudioSource* NewAudioSource(platform::Object& owner, const std::string& name, float minDistance,
                                                 float maxDistance, float volume, platform::AudioClip* clip,
                                                 bool loop, bool playNow, bool destroyAfterFinished);

    // freq in Hz; level is the resonance Q. Nothing without a source.
    static void NewHighPassFilter(platform::AudioSource* source, float freq, int level);
    static void NewLowPassFilter(platform::AudioSource* source, float freq);
};
