#pragma once
// A sound emitter on an object: plays one clip (looping or not) and any
// number of one-shots over it, from the object's world position. See
// Audio.h for how volume, distance, Doppler and the listener combine.
//
// Playback: play() starts the clip from its beginning (restarting it when
// already playing); pause() holds it and unPause() resumes it; stop() ends
// it and every one-shot. isPlaying() is true from play() until the clip ends
// or is stopped or paused; a listener pause does not clear it. A sound too
// quiet to hear at the listener, or outranked while every device voice is
// taken, plays on silently and is heard from its place in the clip once it
// is chosen again (AudioEngine.h, voices). Disabling the component stops
// it; enabling it plays the clip when playOnAwake is set.
// The fields are read every frame, so a change is heard from the next one.

#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioSpatial.h"
#include "platform/core/Component.h"

#include <string>
#include <vector>

namespace platform {

class AudioClip;
class AudioHighPassFilter;
class AudioLowPassFilter;
class AudioMixerGroup;

class AudioSource : public Component {
    PLATFORM_COMPONENT(AudioSource)
public:
    AudioSource() = default;
    ~AudioSource() override;

    Ref<AudioClip> clip;
    Ref<AudioMixerGroup> outputAudioMixerGroup; // none: straight to the listener
    float volume = 1.0f;           // linear gain, 0..1
    float pitch = 1.0f;            // playback rate factor, >= 0 (2: an octave up, twice as fast)
    bool loop = false;
    bool mute = false;
    bool playOnAwake = true;
    int priority = 128;            // 0 (most important) .. 256; ranks before loudness when voices are short
    float spatialBlend = 0.0f;     // 0 flat (no position, no distance), 1 fully positional
    float minDistance = 1.0f;      // m: full volume up to here
    float maxDistance = 500.0f;    // m: attenuation stops here
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    float dopplerLevel = 1.0f;     // 0 none, 1 natural
    bool ignoreListenerPause = false;
    bool ignoreListenerVolume = false;

    void play();
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const;
    // The clip over whatever plays, with this source's settings and
    // volume × volumeScale; ends by itself.
    void playOneShot(AudioClip& oneShot, float volumeScale = 1.0f);
    float time() const; // s into the clip, 0 when not playing
    // Its clip is heard now (holds one of the device's voices), not played on silently.
    bool isHeard() const;
    bool isPaused() const { return m_paused; }

    // A positional one-shot at a world point on a new object, destroyed when
    // the clip ends. Returns the object's source (nullptr without a clip).
    static AudioSource* playClipAtPoint(AudioClip& clip, const Vec3& position, float volume = 1.0f);

    // Data view of the clip: "@Name" of a clip asset.
    AudioClip* clipAsset() const;
    void setClipAsset(AudioClip* asset);
    // Data view of the mixer group: "MixerAsset/Group" ("MixerAsset" alone: its Master).
    std::string outputPath() const;
    void setOutputPath(std::string path);

    // ---- engine internals ------------------------------------------------
    // Follows the object and the listener; frees ended one-shots.
    void refresh(float frameSeconds);

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    AudioVoiceParams currentParams(float volumeScale) const;
    AudioVoiceParams currentParams(float volumeScale, const Vec3& position) const;
    void trackMotion(float frameSeconds);
    void trackMotion(float frameSeconds, const Vec3& position);
    void startClip();
    void findFilters() const;

    struct OneShot {
        AudioVoiceHandle voice;
        float volumeScale = 1.0f;
    };
    AudioVoiceHandle m_voice;
    std::vector<OneShot> m_oneShots;
    bool m_paused = false;
    bool m_waiting = false; // a loop refused a voice (too many sounds), started again when it can
    bool m_registered = false;
    bool m_hasLastPosition = false;
    Vec3 m_lastPosition;
    Vec3 m_velocity; // m/s, from the object's motion between frames
    float m_untrackedSeconds = 0.0f; // s of silent frames since the position was last taken
    AudioVoiceParams m_sent; // what the voice was last given
    // The filter components of the object, as of m_componentsSeen components.
    mutable std::vector<Ref<AudioLowPassFilter>> m_lowPass;
    mutable std::vector<Ref<AudioHighPassFilter>> m_highPass;
    mutable size_t m_componentsSeen = static_cast<size_t>(-1);
    mutable float m_spreadBlend = -1.0f; // the clamped blend m_spreadRadius was worked out for
    mutable float m_spreadRadius = 0.0f;
};

} // namespace platform
