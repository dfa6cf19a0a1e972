/*
 * Plays clips through OpenAL, keeping the voices that play apart from the channels, the device
 * sources that make some of them heard. startVoice uploads a clip's samples when needed and fills
 * a voice slot. Once a frame, update reads the listener's pose, advances voices, refreshes the
 * sources, then lets choose hand out the channels and apply send changed settings. Voices and
 * channels refer to each other by slot index, and attach, detach and freeVoice keep both sides and
 * the counts in step. Callers hold an index plus a generation, so a freed slot's old handles fail
 * in find.
 */
#include "platform/audio/AudioEngine.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace platform {
namespace {

constexpr int kDefaultMaxVoices = 128;
constexpr int kDefaultNullRate = 48000;      // Hz
constexpr float kMaxNullMixSeconds = 0.25f;   // s mixed at most per frame on the null output
// Reference frequencies of the EFX shelves (Hz).
constexpr float kLowpassShelfHz = 5000.0f;
constexpr float kHighpassShelfHz = 250.0f;

// The gain of a first-order low-pass (high-pass) of this cutoff at the shelf's reference.
float lowpassShelfGain(float cutoff) {
    const float r = kLowpassShelfHz / std::max(cutoff, 1.0f);
    return 1.0f / std::sqrt(1.0f + r * r);
}
// Mirrors the low-pass: r = 250 / cutoff, so 250 Hz gives 0.707 and 1000 Hz gives 0.25 / 1.031 =
// 0.243. The higher the cutoff, the less is left at the reference.
float highpassShelfGain(float cutoff) {
    const float r = kHighpassShelfHz / std::max(cutoff, 1.0f);
    return r / std::sqrt(1.0f + r * r);
}

// The smallest changes sent to the device: about 0.1 dB of gain (silence
// and full scale always exactly) and about 1 cent of pitch.
constexpr float kAudibleGainStep = 0.012f; // relative
constexpr float kAudiblePitchStep = 0.0006f; // relative
// Compares with the gain sent last, not the one asked for last, so a slow drift adds up until it
// passes the step. After 0.5 the step is 0.006: 0.505 is held back and 0.507 is sent.
bool audibleGainChange(float was, float now) {
    if (now == was) return false;
    // A relative step cannot be measured from silence, and a fade must really reach 0 and 1: 0.995
    // to 1.0 is under the step but is still sent.
    if (now == 0.0f || was == 0.0f || now == 1.0f) return true;
    return std::abs(now - was) > kAudibleGainStep * was;
}
// Works like the gain test: after 1.0, a pitch of 1.0005 is held back and 1.001 is sent. Any move
// to or from 0 counts.
bool audiblePitchChange(float was, float now) {
    if (now == was) return false;
    if (now == 0.0f || was == 0.0f) return true;
    return std::abs(now - was) > kAudiblePitchStep * was;
}

constexpr uint32_t kNoSlot = 0xffffffffu;

// One of the device's sources, lent to the voice it makes heard.
struct Channel {
    ALuint source = 0;
    uint32_t voice = kNoSlot;     // the voice heard on it, kNoSlot while free
    ALuint filter = 0;
    float appliedLowpass = -1.0f; // Hz, the filter set last; -1 none yet
    float appliedHighpass = -1.0f;
    // Gain and pitch here are the values the device really has, which may differ slightly from the
    // voice's params.
    AudioVoiceParams applied;     // the settings sent last
    bool fresh = true;            // nothing sent since the voice came
};

// A sound that plays, heard on a channel or silently.
struct Voice {
    // Raised when the voice is freed: a handle {5, 2} stops matching once slot 5 has moved on to
    // generation 3.
    uint32_t generation = 0;
    bool used = false;
    bool ignoresPause = false;
    bool userPaused = false;
    bool held = false;            // paused by the listener's pause only
    ALuint bufferName = 0;        // its samples
    double frames = 0.0;          // the clip's length in sample frames
    double clipRate = 0.0;        // Hz
    // Maintained only while the voice has no channel; while it is heard, the device's own offset
    // counts and detach copies it back here.
    double position = 0.0;        // frames into the clip, kept while silent
    AudioVoiceParams params;      // as its source wants it now
    uint32_t channel = kNoSlot;   // kNoSlot: silent
    // The frame counter is raised before each choice, so 0 can never match a current one.
    uint64_t chosen = 0;          // the frame's choice it won last
};

// A slot for uploaded samples. The generation goes up when the samples are dropped, so a clip
// still holding the old handle uploads again in bufferFor.
struct Buffer {
    ALuint name = 0;
    uint32_t generation = 0;
    bool used = false;
};

} // namespace

struct AudioEngine::Impl {
    std::thread::id owner = std::this_thread::get_id();
    AudioOutput output = AudioOutput::Closed;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    int rate = 0;
    bool efx = false;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    LPALGENFILTERS genFilters = nullptr;
    LPALDELETEFILTERS deleteFilters = nullptr;
    LPALFILTERI filteri = nullptr;
    LPALFILTERF filterf = nullptr;
    // Null unless both entry points were found, so update needs to test only this one.
    LPALDEFERUPDATESSOFT deferUpdates = nullptr; // batch a frame's changes, when the device can
    LPALPROCESSUPDATESSOFT processUpdates = nullptr;

    // Slots are reused but never removed, so an index stays valid for good. A reference does not:
    // startVoice may grow the vector and move its elements.
    std::vector<Voice> voices;
    std::vector<uint32_t> freeVoices;   // slots of voices not in use
    int playing = 0;                    // voices in use
    std::vector<Channel> channels;
    std::vector<uint32_t> freeChannels; // channels with no voice
    int heard = 0;                      // channels in use
    // Stays set until closeDevice, so a full device is not asked again for each voice that finds
    // no free channel.
    bool deviceFull = false;            // the device made no more sources
    std::vector<Buffer> buffers;
    int maxVoices = kDefaultMaxVoices;
    uint64_t frame = 0;                 // choices made
    struct Candidate {
        int priority;
        float loudness;
        uint32_t voice;
    };
    // Kept between frames so its memory is reused.
    std::vector<Candidate> candidates;
    bool limitLogged = false;

    float listenerVolume = 1.0f;
    bool listenerPaused = false;
    std::vector<Ref<AudioListener>> listeners;
    std::vector<Ref<AudioSource>> sources;
    std::vector<Ref<AudioSource>> refreshList; // update's copy of sources
    bool refreshing = false;
    audio::ListenerPose pose;
    Ref<AudioListener> poseOf; // the listener the pose was last taken from
    std::vector<float> scratch;
    bool offLogged = false;

    bool onOwnerThread() const {
        if (std::this_thread::get_id() == owner) return true;
        Log::error("AudioEngine: a call from another thread was ignored; audio runs on the main thread");
        return false;
    }

    // An empty handle has index 0xffffffff, which fails the bounds check, so callers need no
    // separate test for it. The pointer holds only until voices grows.
    Voice* find(AudioVoiceHandle h) {
        if (h.index >= voices.size()) return nullptr;
        Voice& v = voices[h.index];
        return v.used && v.generation == h.generation ? &v : nullptr;
    }

    ALint state(const Channel& c) const {
        // Starts as stopped so that a query that writes nothing reads as a sound that has ended.
        ALint s = AL_STOPPED;
        alGetSourcei(c.source, AL_SOURCE_STATE, &s);
        return s;
    }
    Channel* channelOf(const Voice& v) { return v.channel == kNoSlot ? nullptr : &channels[v.channel]; }

    // Gives the voice's channel back; with keepPlace, the voice goes on
    // silently from where the device had got to.
    void detach(Voice& v, bool keepPlace) {
        Channel* c = channelOf(v);
        if (!c) return;
        if (keepPlace) {
            // The offset has to be read before the stop, because a stopped source reports 0.
            ALint offset = 0;
            alGetSourcei(c->source, AL_SAMPLE_OFFSET, &offset);
            v.position = static_cast<double>(std::max(offset, 0));
        }
        alSourceStop(c->source);
        // Unhooking the samples lets releaseBuffer and closeDevice delete them, as OpenAL refuses
        // to delete a buffer still attached to a source.
        alSourcei(c->source, AL_BUFFER, 0);
        c->voice = kNoSlot;
        freeChannels.push_back(v.channel);
        v.channel = kNoSlot;
        --heard;
    }

    // A channel for the voice, started at its place; false when none is free.
    bool attach(Voice& v) {
        if (v.channel != kNoSlot) return true;
        // Checked before taking a free channel, since the limit may have been lowered below the
        // number of channels already made.
        if (heard >= maxVoices) return false;
        uint32_t index = kNoSlot;
        if (!freeChannels.empty()) {
            index = freeChannels.back();
            freeChannels.pop_back();
        } else {
            if (deviceFull) return false;
            ALuint source = 0;
            // Clears an older error, so the check after alGenSources sees only that call's result.
            alGetError();
            alGenSources(1, &source);
            if (alGetError() != AL_NO_ERROR || !source) {
                deviceFull = true; // the device has no more sources
                return false;
            }
            // Set once, as these two never change for a source: positions are relative to the
            // listener and distance causes no loss in the device.
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
            index = static_cast<uint32_t>(channels.size());
            channels.emplace_back();
            channels.back().source = source;
        }
        // Taken only now, because emplace_back above may have moved the channels.
        Channel& c = channels[index];
        c.voice = static_cast<uint32_t>(&v - voices.data());
        // Makes apply send every setting, because the source still carries those of the voice it
        // had before.
        c.fresh = true;
        v.channel = index;
        ++heard;
        // OpenAL accepts a new buffer only on a source that is not playing or paused, so the stop
        // comes first. Settings and offset follow before the play, so the voice never sounds with
        // its predecessor's gain or from the wrong place.
        alSourceStop(c.source);
        alSourcei(c.source, AL_BUFFER, static_cast<ALint>(v.bufferName));
        apply(c, v.params);
        // The offset must lie inside the clip: for 48000 frames the last valid one is 47999. An
        // empty length gives 0 instead of -1.
        const double last = std::max(v.frames - 1.0, 0.0);
        alSourcei(c.source, AL_SAMPLE_OFFSET, static_cast<ALint>(std::clamp(v.position, 0.0, last)));
        if (!v.held && !v.userPaused) alSourcePlay(c.source);
        return true;
    }

    // Ends a voice for good. The channel goes back first, while the voice still knows its index;
    // then the higher generation makes every handle to this voice stale before the slot can be
    // reused.
    void freeVoice(Voice& v) {
        detach(v, false);
        v.used = false;
        v.held = v.userPaused = false;
        ++v.generation;
        freeVoices.push_back(static_cast<uint32_t>(&v - voices.data()));
        --playing;
    }

    // Judges a voice without the keep margin, for startVoice, where nothing is heard yet.
    static bool audible(const Voice& v) { return std::clamp(v.params.gain, 0.0f, 1.0f) >= AudioEngine::kAudibleGain; }
    bool pausedVoice(const Voice& v) const { return v.userPaused || v.held; }

    // Device sources that ended free their voices; silent voices move on by
    // the frame's length at their pitch and end (one-shots) at their clip's end.
    void advance(float dt) {
        // Freeing a voice here leaves channels itself unchanged, so the walk goes on undisturbed.
        // The loop flag tested is the one the device was given, not a newer one waiting in params.
        for (Channel& c : channels) {
            if (c.voice == kNoSlot) continue;
            Voice& v = voices[c.voice];
            // A device source set to loop never stops by itself: only the others are asked.
            if (!pausedVoice(v) && !c.applied.loop && state(c) == AL_STOPPED) freeVoice(v);
        }
        // Voices on a channel are skipped because the device moves them on, and those freed just
        // above are no longer in use.
        for (Voice& v : voices) {
            if (!v.used || v.channel != kNoSlot || pausedVoice(v)) continue;
            // For example 0.02 s at 48000 Hz and pitch 1.5 moves the place on by 1440 frames. A
            // negative pitch counts as 0, as in apply.
            v.position += static_cast<double>(dt) * v.clipRate * static_cast<double>(std::max(v.params.pitch, 0.0f));
            if (v.position < v.frames) continue;
            // The overshoot is kept, so a loop stays in time: place 100300 in a clip of 48000
            // frames becomes 4300. A clip of no length ends instead, since fmod by 0 gives no
            // number.
            if (v.params.loop && v.frames > 0.0)
                v.position = std::fmod(v.position, v.frames);
            else
                freeVoice(v);
        }
    }

    // The frame's choice of the voices heard: linear in the voices playing
    // (a partial selection only when more are audible than may be heard).
    void choose() {
        ++frame;
        candidates.clear();
        // They are not candidates, but each one lowers the room: with 128 allowed and 3 paused on
        // channels, 125 are left for the rest.
        int pinned = 0; // paused voices keep their channels
        for (uint32_t i = 0; i < voices.size(); ++i) {
            Voice& v = voices[i];
            if (!v.used) continue;
            if (pausedVoice(v)) {
                if (v.channel != kNoSlot) ++pinned;
                continue;
            }
            const float gain = std::clamp(v.params.gain, 0.0f, 1.0f);
            if (gain <= 0.0f) continue;
            // A heard voice at gain 0.5 counts as 0.705, so a silent one of equal priority has to
            // be louder than that to take its place. The margin also applies to the threshold
            // below: a heard voice is dropped under about 0.00071, while a silent one needs 0.001
            // to come in.
            const float loudness = v.channel != kNoSlot ? gain * AudioEngine::kKeepMargin : gain;
            if (loudness < AudioEngine::kAudibleGain) continue;
            candidates.push_back({std::clamp(v.params.priority, 0, 256), loudness, i});
        }
        const size_t room = static_cast<size_t>(std::max(maxVoices - pinned, 0));
        if (candidates.size() > room) {
            // Priority decides first, whatever the loudness: 10 at gain 0.01 beats 128 at gain 1.
            // The slot index settles exact ties, so equal voices do not swap from frame to frame.
            const auto before = [](const Candidate& a, const Candidate& b) {
                if (a.priority != b.priority) return a.priority < b.priority;
                if (a.loudness != b.loudness) return a.loudness > b.loudness;
                return a.voice < b.voice;
            };
            // Puts the best ones in front without sorting them, which is enough because the order
            // among the winners does not matter. There are more candidates than room here, so the
            // middle iterator is always a real element.
            std::nth_element(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(room),
                             candidates.end(), before);
            candidates.resize(room);
        }
        // Marking the winners with the frame number saves clearing a flag on every voice.
        for (const Candidate& c : candidates) voices[c.voice].chosen = frame;
        // The losers must leave before the winners attach, otherwise no channel or no room under
        // maxVoices would be free for them.
        for (Channel& c : channels) {
            if (c.voice == kNoSlot) continue;
            Voice& v = voices[c.voice];
            if (!pausedVoice(v) && v.chosen != frame) detach(v, true);
        }
        // Returns at once for voices that already have a channel. If the device has no more
        // sources, the voice stays silent, moves on in advance and tries again when next chosen.
        for (const Candidate& c : candidates) attach(voices[c.voice]);
        // Brings the voices that kept their channel up to date, paused ones included. For those
        // just attached the settings have been sent already, so nothing changed is found.
        for (Channel& c : channels)
            if (c.voice != kNoSlot) apply(c, voices[c.voice].params);
    }

    // Opens a device that mixes only when renderSamples is called; both the loopback and the null
    // output use it. It is asked for on the null device because none is open yet, and false leaves
    // the choice of a fallback to the caller.
    bool openLoopback(int sampleRate) {
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!open || !renderSamples) return false;
        device = open(nullptr);
        if (!device) return false;
        // Plain stereo panning (no head model), so tests can read channels.
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
        if (!makeContext(attrs)) return false;
        rate = sampleRate;
        return true;
    }

    // Makes the context of the open device current and looks up the optional extensions. On
    // failure it also closes the device and clears both pointers, so callers have nothing to undo.
    bool makeContext(const ALCint* attrs) {
        context = alcCreateContext(device, attrs);
        if (!context || !alcMakeContextCurrent(context)) {
            if (context) alcDestroyContext(context);
            context = nullptr;
            alcCloseDevice(device);
            device = nullptr;
            return false;
        }
        // Distance, Doppler and listener orientation are worked out per
        // source; the device hears every voice relative to a fixed listener.
        alDistanceModel(AL_NONE);
        alDopplerFactor(0.0f);
        // The effects count as available only if all four functions are found as well; apply tests
        // this one flag before it calls any of them.
        efx = alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE;
        if (efx) {
            genFilters = reinterpret_cast<LPALGENFILTERS>(alGetProcAddress("alGenFilters"));
            deleteFilters = reinterpret_cast<LPALDELETEFILTERS>(alGetProcAddress("alDeleteFilters"));
            filteri = reinterpret_cast<LPALFILTERI>(alGetProcAddress("alFilteri"));
            filterf = reinterpret_cast<LPALFILTERF>(alGetProcAddress("alFilterf"));
            efx = genFilters && deleteFilters && filteri && filterf;
        }
        deferUpdates = nullptr;
        processUpdates = nullptr;
        if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
            deferUpdates = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
            processUpdates = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
            if (!deferUpdates || !processUpdates) deferUpdates = nullptr;
        }
        ALCint frequency = 0;
        alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
        rate = frequency;
        return true;
    }

    // Tears down in order of dependence: voices leave their sources, sources go before the
    // buffers, and the context goes last because the calls before it need it current. The voice
    // and buffer slots stay with raised generations, so handles from before the close cannot match
    // later sounds. With nothing open it only resets the state.
    void closeDevice() {
        for (Voice& v : voices)
            if (v.used) freeVoice(v);
        for (Channel& c : channels) {
            if (c.source) alDeleteSources(1, &c.source);
            if (c.filter && deleteFilters) deleteFilters(1, &c.filter);
        }
        channels.clear();
        freeChannels.clear();
        heard = 0;
        deviceFull = false;
        for (Buffer& b : buffers) {
            if (b.used) alDeleteBuffers(1, &b.name);
            b.used = false;
            b.name = 0;
            ++b.generation;
        }
        if (context) {
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device) alcCloseDevice(device);
        context = nullptr;
        device = nullptr;
        rate = 0;
        efx = false;
        output = AudioOutput::Closed;
    }

    // Returns the clip's device buffer, uploading the samples on first use or after a close. The
    // result is 0 when the clip is empty, too big or refused, and startVoice then starts nothing.
    ALuint bufferFor(const AudioClip& clip) {
        // A reference to the handle the clip keeps; writing the new slot into it below is what
        // lets the next call find the same buffer.
        AudioBufferHandle& h = clip.buffer();
        if (h.index < buffers.size() && buffers[h.index].used && buffers[h.index].generation == h.generation)
            return buffers[h.index].name;
        const size_t bytes = clip.samples().size() * sizeof(int16_t);
        // The size is passed to OpenAL as a signed int, so anything over INT_MAX bytes would
        // overflow it.
        if (bytes == 0 || bytes > static_cast<size_t>(INT_MAX)) return 0;
        size_t slot = 0;
        while (slot < buffers.size() && buffers[slot].used) ++slot;
        if (slot == buffers.size()) buffers.emplace_back();
        Buffer& b = buffers[slot];
        alGetError();
        alGenBuffers(1, &b.name);
        alBufferData(b.name, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples().data(),
                     static_cast<ALsizei>(bytes), clip.sampleRate());
        if (alGetError() != AL_NO_ERROR) {
            Log::error("AudioEngine: the device refused the samples of clip '" + clip.name() + "'");
            // The slot was never marked used, so it stays free for the next upload, and the clip's
            // handle is left as it was.
            alDeleteBuffers(1, &b.name);
            b.name = 0;
            return 0;
        }
        b.used = true;
        h.index = static_cast<uint32_t>(slot);
        h.generation = b.generation;
        return b.name;
    }

    // Sends what changed since the channel's last settings (all of them for a new voice).
    void apply(Channel& v, const AudioVoiceParams& p) {
        // Refers to the stored settings themselves, so every comparison has to be made before they
        // are overwritten at the end.
        const AudioVoiceParams& was = v.applied;
        const bool all = v.fresh;
        // Gain and pitch drift a little every frame (smoothing, Doppler): only a
        // change the ear can tell is sent to the device.
        const float wanted = std::clamp(p.gain, 0.0f, 1.0f);
        const float wantedPitch = std::max(p.pitch, 0.0f);
        const bool sendGain = all || audibleGainChange(was.gain, wanted);
        const bool sendPitch = all || audiblePitchChange(was.pitch, wantedPitch);
        const float gain = sendGain ? wanted : was.gain;
        const float pitch = sendPitch ? wantedPitch : was.pitch;
        const float radius = std::max(p.spreadRadius, 0.0f);
        if (sendGain && (all || gain != was.gain)) alSourcef(v.source, AL_GAIN, gain);
        if (sendPitch && (all || pitch != was.pitch)) alSourcef(v.source, AL_PITCH, pitch);
        // Our listener frame is x right, y up, z ahead; the device's listener looks down -z.
        if (all || !(p.direction == was.direction))
            alSource3f(v.source, AL_POSITION, p.direction.x, p.direction.y, -p.direction.z);
        if (all || radius != was.spreadRadius) alSourcef(v.source, AL_SOURCE_RADIUS, radius);
        if (all || p.positional != was.positional)
            alSourcei(v.source, AL_SOURCE_SPATIALIZE_SOFT, p.positional ? AL_TRUE : AL_AUTO_SOFT);
        if (all || p.loop != was.loop) alSourcei(v.source, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        if (efx) applyFilter(v, p.lowpassCutoff, p.highpassCutoff);
        // Stores what was asked for, then puts back the gain and pitch really sent. Keeping the
        // wanted values instead would let many small steps pass without one ever reaching the
        // device.
        v.applied = p;
        v.applied.gain = gain;
        v.applied.pitch = pitch;
        v.applied.spreadRadius = radius;
        v.fresh = false;
    }

    // Chooses the filter type from the cutoffs in use and sets its shelf gains. The filter made
    // for a channel is kept and reused by later voices, until closeDevice deletes it.
    void applyFilter(Channel& v, float lowpass, float highpass) {
        const bool low = lowpass < kNoLowpass;
        const bool high = highpass > kNoHighpass;
        const float appliedLow = low ? lowpass : kNoLowpass;
        const float appliedHigh = high ? highpass : kNoHighpass;
        // The cutoffs belong to the source, not to the voice, and remain right when the channel
        // changes hands. They start at -1, so the first call gets past this test and sets even the
        // absence of a filter.
        if (appliedLow == v.appliedLowpass && appliedHigh == v.appliedHighpass) return;
        v.appliedLowpass = appliedLow;
        v.appliedHighpass = appliedHigh;
        if (!low && !high) {
            alSourcei(v.source, AL_DIRECT_FILTER, AL_FILTER_NULL);
            return;
        }
        if (!v.filter) genFilters(1, &v.filter);
        if (low && high) {
            filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_BANDPASS);
            filterf(v.filter, AL_BANDPASS_GAIN, 1.0f);
            filterf(v.filter, AL_BANDPASS_GAINHF, lowpassShelfGain(lowpass));
            filterf(v.filter, AL_BANDPASS_GAINLF, highpassShelfGain(highpass));
        } else if (low) {
            filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            filterf(v.filter, AL_LOWPASS_GAIN, 1.0f);
            filterf(v.filter, AL_LOWPASS_GAINHF, lowpassShelfGain(lowpass));
        } else {
            filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_HIGHPASS);
            filterf(v.filter, AL_HIGHPASS_GAIN, 1.0f);
            filterf(v.filter, AL_HIGHPASS_GAINLF, highpassShelfGain(highpass));
        }
        // The source copies the filter's settings when it is attached.
        alSourcei(v.source, AL_DIRECT_FILTER, static_cast<ALint>(v.filter));
    }

    // Walks backwards because addListener puts the newest last. Disabled ones are passed over, so
    // an older listener takes over while the newest is inactive.
    AudioListener* active() const {
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
            if (AudioListener* l = it->get(); l && l->isActiveAndEnabled()) return l;
        return nullptr;
    }

    void followListener(float dt) {
        AudioListener* l = active();
        if (!l) {
            pose = audio::ListenerPose{};
            poseOf = nullptr;
            return;
        }
        const Vec3 position = l->object().position();
        // Must come before the position is overwritten. Moving 0.5 m in 0.02 s gives 25 m/s. A
        // listener that has just become active, or a frame of no length, gives zero, so the jump
        // between two listeners does not count as speed.
        pose.velocity = (poseOf.get() == l && dt > 0.0f) ? (position - pose.position) / dt : Vec3::zero();
        pose.position = position;
        pose.rotation = l->object().rotation();
        poseOf = l;
    }
};

AudioEngine& AudioEngine::instance() {
    // Never destroyed: clips released during exit still hand back their buffers.
    static AudioEngine* const engine = new AudioEngine();
    return *engine;
}

AudioEngine::AudioEngine() : m(std::make_unique<Impl>()) {
    // The hooks go through instance() when they run, by which time construction has finished.
    // Without a runtime the frame counts as 0 s: settings are still sent, but silent voices do not
    // move.
    Runtime::addFrameStartHook([] {
        const Runtime* runtime = Runtime::currentOrNull();
        AudioEngine::instance().update(runtime ? runtime->time().unscaledDeltaTime : 0.0f);
    });
    std::atexit([] { AudioEngine::instance().close(); });
}

AudioEngine::~AudioEngine() = default;

// ---- output -------------------------------------------------------------------

AudioOutput AudioEngine::openDefault() {
    if (!m->onOwnerThread()) return m->output;
    close();
    // Only "off" and "null" have an effect; any other value falls through to the default device.
    if (const char* forced = std::getenv("DRIVEGAME_AUDIO")) {
        if (std::strcmp(forced, "off") == 0) {
            turnOff();
            return m->output;
        }
        if (std::strcmp(forced, "null") == 0) {
            openNull();
            return m->output;
        }
    }
    m->device = alcOpenDevice(nullptr);
    if (m->device && m->makeContext(nullptr)) {
        m->output = AudioOutput::Device;
        return m->output;
    }
    Log::warning("Audio: no output device could be opened; sound goes to the null output");
    openNull();
    return m->output;
}

bool AudioEngine::openLoopback(int sampleRate) {
    if (!m->onOwnerThread()) return false;
    // Runs first, so if the loopback device is missing the output is left Closed, and the next
    // startVoice tries the default one.
    close();
    if (!m->openLoopback(sampleRate)) {
        Log::error("Audio: the loopback device is not available");
        return false;
    }
    m->output = AudioOutput::Loopback;
    return true;
}

bool AudioEngine::openNull(int sampleRate) {
    if (!m->onOwnerThread()) return false;
    close();
    // A rate of zero or less becomes 48000 Hz. If even this device is missing, sound is turned
    // off, and startVoice does not try to open anything again because the output is no longer
    // Closed.
    if (!m->openLoopback(sampleRate > 0 ? sampleRate : kDefaultNullRate)) {
        turnOff();
        return false;
    }
    m->output = AudioOutput::Null;
    return true;
}

void AudioEngine::turnOff() {
    if (!m->onOwnerThread()) return;
    close();
    m->output = AudioOutput::Off;
    if (!m->offLogged) Log::warning("Audio: no audio device; sound is off");
    m->offLogged = true;
}

void AudioEngine::close() {
    if (!m->onOwnerThread()) return;
    m->closeDevice();
}

AudioOutput AudioEngine::output() const { return m->output; }
int AudioEngine::sampleRate() const { return m->rate; }
bool AudioEngine::filtersAvailable() const { return m->efx; }

std::vector<float> AudioEngine::render(int frames) {
    if (!m->onOwnerThread() || m->output != AudioOutput::Loopback || frames <= 0) return {};
    // Two floats per frame: 100 frames return 200 values.
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    m->renderSamples(m->device, out.data(), frames);
    return out;
}

void AudioEngine::update(float frameSeconds) {
    if (!m->onOwnerThread()) return;
    const float dt = std::max(frameSeconds, 0.0f);
    // The order matters from here on: the pose is current before the sources refresh, advance
    // frees ended voices so a refresh finds them gone, and choose comes after the refresh so it
    // ranks by this frame's settings.
    m->followListener(dt);
    if (m->context) m->advance(dt);
    std::erase_if(m->sources, [](const Ref<AudioSource>& s) { return s.missing(); });
    std::erase_if(m->listeners, [](const Ref<AudioListener>& l) { return l.missing(); });
    // A copy: a refresh may end a source's life cycle through its callbacks.
    // Kept between frames so the walk allocates nothing (a nested one makes its own).
    std::vector<Ref<AudioSource>> nested;
    // If a refresh calls update again, the inner call walks its own list; refilling the shared one
    // would pull it from under the outer loop.
    std::vector<Ref<AudioSource>>& sources = m->refreshing ? nested : m->refreshList;
    sources = m->sources;
    const bool outer = !m->refreshing;
    m->refreshing = true;
    for (const Ref<AudioSource>& s : sources)
        if (AudioSource* source = s.get()) source->refresh(dt);
    if (outer) {
        m->refreshing = false;
        // Drops the references but keeps the memory for the next frame.
        m->refreshList.clear();
    }
    if (m->context) {
        const bool batch = m->deferUpdates != nullptr;
        // Between the two calls the device holds the changes back, so they all take effect
        // together.
        if (batch) m->deferUpdates();
        m->choose();
        if (batch) m->processUpdates();
    }
    if (m->output == AudioOutput::Null && dt > 0.0f) {
        // After a stall of 2 s only 0.25 s is mixed, which at 48000 Hz is 12000 frames. The
        // samples are thrown away; mixing them is what moves the device's sources on.
        const int frames = static_cast<int>(std::min(dt, kMaxNullMixSeconds) * static_cast<float>(m->rate));
        if (frames > 0) {
            m->scratch.resize(static_cast<size_t>(frames) * 2);
            m->renderSamples(m->device, m->scratch.data(), frames);
        }
    }
}

// ---- listener -------------------------------------------------------------------

float AudioEngine::listenerVolume() const { return m->listenerVolume; }
void AudioEngine::setListenerVolume(float volume) {
    // Only NaN differs from itself; it becomes full volume, as clamp would let it through. The
    // value is just stored here, and the engine multiplies no gain by it.
    m->listenerVolume = volume == volume ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}
bool AudioEngine::listenerPaused() const { return m->listenerPaused; }

void AudioEngine::setListenerPaused(bool paused) {
    if (!m->onOwnerThread() || paused == m->listenerPaused) return;
    m->listenerPaused = paused;
    if (!m->context) return;
    // Voices the user paused are left alone, so ending the listener's pause does not start them.
    for (Voice& v : m->voices) {
        if (!v.used || v.ignoresPause || v.userPaused) continue;
        Channel* c = m->channelOf(v);
        // A heard one-shot that has already stopped is not held, so the next advance can free it.
        // Silent voices are always held, which keeps their place still.
        if (paused && (!c || m->state(*c) == AL_PLAYING)) {
            if (c) alSourcePause(c->source);
            v.held = true;
        } else if (!paused && v.held) {
            if (c) alSourcePlay(c->source);
            v.held = false;
        }
    }
}

AudioListener* AudioEngine::activeListener() const { return m->active(); }
const audio::ListenerPose& AudioEngine::listenerPose() const { return m->pose; }

void AudioEngine::addListener(AudioListener& listener) {
    // Taking it out first means a listener is in the list once, and adding it again makes it the
    // newest.
    removeListener(listener);
    m->listeners.emplace_back(&listener);
}
void AudioEngine::removeListener(AudioListener& listener) {
    std::erase_if(m->listeners, [&](const Ref<AudioListener>& l) { return l.get() == &listener || l.missing(); });
}

// ---- voices -----------------------------------------------------------------------

int AudioEngine::maxVoices() const { return m->maxVoices; }
// At least 1. A lower limit takes effect at the next choice, where the surplus voices go silent
// but play on.
void AudioEngine::setMaxVoices(int voices) { m->maxVoices = std::max(1, voices); }

int AudioEngine::activeVoiceCount() const { return m->heard; }
int AudioEngine::playingVoiceCount() const { return m->playing; }

bool AudioEngine::voiceHeard(AudioVoiceHandle voice) const {
    const Voice* v = m->find(voice);
    return v && v->channel != kNoSlot;
}

AudioVoiceHandle AudioEngine::startVoice(AudioClip& clip, const AudioVoiceParams& params, bool ignoresPause) {
    if (!m->onOwnerThread()) return {};
    if (m->output == AudioOutput::Closed) openDefault();
    if (!m->context || clip.empty()) return {};
    const ALuint buffer = m->bufferFor(clip);
    if (!buffer) return {};
    if (m->playing >= kMaxPlayingVoices) {
        if (!m->limitLogged) Log::warning("AudioEngine: " + std::to_string(kMaxPlayingVoices) +
                                          " sounds play already; more start silent and end");
        m->limitLogged = true;
        return {};
    }
    uint32_t index = 0;
    if (!m->freeVoices.empty()) {
        index = m->freeVoices.back();
        m->freeVoices.pop_back();
    } else {
        index = static_cast<uint32_t>(m->voices.size());
        m->voices.emplace_back();
    }
    // Taken after the vector may have grown. The slot's generation is left as freeVoice raised it,
    // and that is the value the new handle gets.
    Voice& v = m->voices[index];
    v.used = true;
    ++m->playing;
    v.ignoresPause = ignoresPause;
    v.userPaused = false;
    // A sound started during the listener's pause waits at its beginning without a channel, and
    // can win one after the pause ends.
    v.held = m->listenerPaused && !ignoresPause;
    v.bufferName = buffer;
    v.frames = static_cast<double>(clip.frames());
    v.clipRate = static_cast<double>(clip.sampleRate());
    v.position = 0.0;
    v.params = params;
    v.channel = kNoSlot;
    v.chosen = 0;
    // Heard at once while a device source is free; taking one from another
    // voice waits for the frame's choice.
    if (!v.held && Impl::audible(v)) m->attach(v);
    return {index, v.generation};
}

void AudioEngine::setVoice(AudioVoiceHandle voice, const AudioVoiceParams& params) {
    if (Voice* v = m->find(voice); v && m->onOwnerThread()) v->params = params;
}

void AudioEngine::stopVoice(AudioVoiceHandle& voice) {
    if (Voice* v = m->find(voice); v && m->onOwnerThread()) m->freeVoice(*v);
    voice = {};
}

void AudioEngine::pauseVoice(AudioVoiceHandle voice) {
    Voice* v = m->find(voice);
    // A voice already held is paused on the device, so only the reason changes: from here on the
    // end of the listener's pause no longer resumes it.
    if (!v || v->userPaused || !m->onOwnerThread()) return;
    if (Channel* c = m->channelOf(*v); c && !v->held) alSourcePause(c->source);
    v->userPaused = true;
    v->held = false;
}

void AudioEngine::resumeVoice(AudioVoiceHandle voice) {
    Voice* v = m->find(voice);
    if (!v || !v->userPaused || !m->onOwnerThread()) return;
    v->userPaused = false;
    // While the listener is paused the voice passes from the user's pause to the listener's, and
    // setListenerPaused starts it later.
    if (m->listenerPaused && !v->ignoresPause)
        v->held = true;
    else if (Channel* c = m->channelOf(*v))
        alSourcePlay(c->source);
}

bool AudioEngine::voicePlaying(AudioVoiceHandle voice) const {
    Voice* v = m->find(voice);
    if (!v || !m->onOwnerThread() || v->userPaused) return false;
    // A loop ends only when stopped, which frees its voice: no need to ask the device.
    if (v->held || v->params.loop) return true;
    const Channel* c = m->channelOf(*v);
    // A silent one-shot counts as playing until advance reaches its end and frees it.
    return !c || m->state(*c) == AL_PLAYING;
}

bool AudioEngine::voiceAlive(AudioVoiceHandle voice) const { return m->find(voice) != nullptr; }

float AudioEngine::voiceTime(AudioVoiceHandle voice) const {
    Voice* v = m->find(voice);
    if (!v || !m->onOwnerThread()) return 0.0f;
    const Channel* c = m->channelOf(*v);
    // 24000 frames at 48000 Hz read as 0.5 s; a voice on a channel is asked of the device instead.
    if (!c) return v->clipRate > 0.0 ? static_cast<float>(v->position / v->clipRate) : 0.0f;
    ALfloat seconds = 0.0f;
    alGetSourcef(c->source, AL_SEC_OFFSET, &seconds);
    return seconds;
}

void AudioEngine::addSource(AudioSource& source) {
    // Keeps each source in the list once, as a second entry would refresh it twice a frame.
    for (const Ref<AudioSource>& s : m->sources)
        if (s.get() == &source) return;
    m->sources.emplace_back(&source);
}

void AudioEngine::removeSource(AudioSource& source) {
    std::erase_if(m->sources, [&](const Ref<AudioSource>& s) { return s.get() == &source; });
}

// Deletes a clip's samples if the handle still matches; one from before a close has an old
// generation and deletes nothing. The handle is emptied in either case.
void AudioEngine::releaseBuffer(AudioBufferHandle& buffer) {
    if (buffer.index < m->buffers.size() && std::this_thread::get_id() == m->owner) {
        Buffer& b = m->buffers[buffer.index];
        if (b.used && b.generation == buffer.generation) {
            // Voices still on these samples end first: the device cannot drop a buffer in use.
            for (Voice& v : m->voices)
                if (v.used && v.bufferName == b.name) m->freeVoice(v);
            alDeleteBuffers(1, &b.name);
            b.used = false;
            b.name = 0;
            ++b.generation;
        }
    }
    buffer = {};
}

} // namespace platform
