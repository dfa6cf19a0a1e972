#pragma once
// The one audio device of the process and everything that lives on it: one
// context, the voices (sounds that play, lent to AudioSources as handles,
// each heard on a device source or played on silently), the sample buffers
// (one per AudioClip, shared by all its sources), the listener state and
// the per-frame update. See Audio.h for the model.
//
// Output, chosen when the first sound starts (or explicitly):
//   Device    the default output device;
//   Null      no sound card: a device nobody hears, mixed by the engine each
//             frame so playback still advances and clips end on time;
//   Loopback  tests: mixed only when render() asks, samples returned;
//   Off       no device at all: every call is a silent no-op (one log line).
// DRIVEGAME_AUDIO=null or =off in the environment forces those outputs.
//
// Threads: every device call stays on the thread that first used the
// engine (the main thread); a call from another thread is logged and
// ignored.

#include "platform/audio/AudioSpatial.h"
#include "platform/base/Ref.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class AudioClip;
class AudioListener;
class AudioSource;

// Checked handles: slot index plus generation, so a voice that ended, was
// stopped or was lost with its device reads as gone instead of being reused.
struct AudioVoiceHandle {
    static constexpr uint32_t kNone = 0xffffffffu;
    uint32_t index = kNone;
    uint32_t generation = 0;
    bool empty() const { return index == kNone; }
};
struct AudioBufferHandle {
    static constexpr uint32_t kNone = 0xffffffffu;
    uint32_t index = kNone;
    uint32_t generation = 0;
};

enum class AudioOutput { Closed, Device, Null, Loopback, Off };

// What a voice plays like, recomputed by its source every frame.
struct AudioVoiceParams {
    float gain = 1.0f;              // linear, 0..1, everything folded in
    float pitch = 1.0f;             // playback rate factor, >= 0
    Vec3 direction = Vec3::forward(); // to the source, listener frame
    float spreadRadius = 100.0f;    // m at 1 m: audio::spreadRadius(spatialBlend)
    bool positional = false;        // spatialBlend > 0: stereo clips are placed too
    bool loop = false;
    float lowpassCutoff = 22000.0f; // Hz, from the mixer group chain
    float highpassCutoff = 10.0f;   // Hz
    int priority = 128;             // 0 (most important) .. 256: ranks before loudness
};

class AudioEngine {
public:
    static AudioEngine& instance();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // ---- output ---------------------------------------------------------
    // Each reopening first closes: voices end, buffers upload again on use.
    AudioOutput openDefault();             // Device, else Null, else Off
    bool openLoopback(int sampleRate = 48000);
    bool openNull(int sampleRate = 48000);
    void turnOff();
    void close();
    AudioOutput output() const;
    int sampleRate() const;                // Hz, 0 while closed or off
    // Mixer-group filters need the device's effects extension; without it
    // groups still scale their sources, and cutoffs have no effect.
    bool filtersAvailable() const;

    // Loopback only: mixes this many frames of interleaved stereo floats
    // (left, right); empty on any other output.
    std::vector<float> render(int frames);

    // Once per frame (the runtime calls it at the start of each tick with
    // the previous frame's length, s): moves the listener and the sources,
    // frees ended voices, advances the silent ones, chooses the voices heard
    // and, on the null output, mixes that much time.
    void update(float frameSeconds);

    // ---- listener -------------------------------------------------------
    float listenerVolume() const;
    void setListenerVolume(float volume);  // clamped to 0..1
    bool listenerPaused() const;
    void setListenerPaused(bool paused);
    // The listener sources are heard from: the most recently enabled one.
    AudioListener* activeListener() const;
    // With no listener: the origin, facing +z, standing still.
    const audio::ListenerPose& listenerPose() const;

    // ---- voices -----------------------------------------------------------
    // A voice is a sound that plays: it keeps its own place in its clip.
    // Only voices that are heard hold one of the device's sources, at most
    // maxVoices() at once. Once a frame the engine chooses them: a voice
    // whose gain at the listener is below kAudibleGain holds none; of the
    // others the most important (lowest priority number) and among equals
    // the loudest are heard, those already heard counting kKeepMargin times
    // louder so two close ones do not swap every frame. The rest play on
    // silently ("virtual"): a loop keeps cycling, a one-shot ends on time,
    // and either is heard from its place as soon as it is chosen again.
    static constexpr float kAudibleGain = 0.001f; // linear, -60 dB
    static constexpr float kKeepMargin = 1.41f;   // +3 dB for a voice already heard
    static constexpr int kMaxPlayingVoices = 4096; // heard or not; more start nothing
    int maxVoices() const;
    void setMaxVoices(int voices);
    int activeVoiceCount() const;  // voices heard now (device sources in use)
    int playingVoiceCount() const; // every voice that plays, heard or not
    bool voiceHeard(AudioVoiceHandle voice) const;

    // ---- engine internals (AudioSource, AudioListener, AudioClip) ---------
    // Starts at the beginning of the clip; heard at once when a device
    // source is free, else from the next frame's choice if it wins one.
    // Empty without a device or a clip, or with kMaxPlayingVoices playing.
    AudioVoiceHandle startVoice(AudioClip& clip, const AudioVoiceParams& params, bool ignoresPause);
    // Takes effect at the next update (sources call it from there).
    void setVoice(AudioVoiceHandle voice, const AudioVoiceParams& params);
    void stopVoice(AudioVoiceHandle& voice);  // and empties the handle
    void pauseVoice(AudioVoiceHandle voice);
    void resumeVoice(AudioVoiceHandle voice);
    // Playing, or held only by the listener's pause.
    bool voicePlaying(AudioVoiceHandle voice) const;
    bool voiceAlive(AudioVoiceHandle voice) const;
    float voiceTime(AudioVoiceHandle voice) const; // s into the clip, heard or not
    void addSource(AudioSource& source);
    void removeSource(AudioSource& source);
    void addListener(AudioListener& listener);
    void removeListener(AudioListener& listener);
    void releaseBuffer(AudioBufferHandle& buffer);

private:
    AudioEngine();
    ~AudioEngine();
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace platform
