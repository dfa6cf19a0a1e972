/*
 * Turns a source's fields, its object's motion and the listener's pose into voice parameters, and
 * keeps the engine's voices in step with them. play and playOneShot register the source with the
 * engine and start voices; refresh, given the frame's duration, drops voices that ended, retries a
 * waiting loop and sends new parameters. The clip has one voice, m_voice, while every one-shot has
 * its own in m_oneShots. Disabling or destroying the component stops them all before the source
 * leaves the engine.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioFilters.h"
#include "platform/audio/AudioMixer.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"

#include <algorithm>

namespace platform {

AudioSource::~AudioSource() {
    AudioEngine& engine = AudioEngine::instance();
    engine.stopVoice(m_voice);
    for (OneShot& shot : m_oneShots) engine.stopVoice(shot.voice);
}

AudioVoiceParams AudioSource::currentParams(float volumeScale) const {
    return currentParams(volumeScale, object().position());
}

AudioVoiceParams AudioSource::currentParams(float volumeScale, const Vec3& position) const {
    const AudioEngine& engine = AudioEngine::instance();
    const audio::ListenerPose& listener = engine.listenerPose();
    const float blend = math::clamp01(spatialBlend);
    const audio::RelativePlacement placement = audio::placeRelative(listener, position);
    const AudioMixerGroup* group = outputAudioMixerGroup.get();

    AudioVoiceParams p;
    // The source's volume is clamped to 0..1 but the scale only from below, so volume 0.5 with
    // scale 2 gives 1.0.
    float gain = mute ? 0.0f : math::clamp01(volume) * std::max(volumeScale, 0.0f);
    if (group) gain *= group->chainVolume();
    if (!ignoreListenerVolume) gain *= engine.listenerVolume();
    const float attenuation = audio::distanceAttenuation(rolloffMode, minDistance, maxDistance, placement.distance);
    // The blend fades distance in: with attenuation 0.2 and blend 0.5 the factor is 0.6, and at
    // blend 0 distance has no effect.
    p.gain = gain * math::lerp(1.0f, attenuation, blend);
    const float doppler =
        blend > 0.0f ? audio::dopplerFactor(position, m_velocity, listener.position, listener.velocity, dopplerLevel)
                     : 1.0f;
    p.pitch = std::max(pitch, 0.0f) * math::lerp(1.0f, doppler, blend);
    p.positional = blend > 0.0f;
    p.direction = p.positional ? placement.direction : Vec3::forward();
    // The blend hardly ever changes and the radius is trigonometry: worked out again only on a change.
    if (blend != m_spreadBlend) {
        // m_spreadBlend starts at -1, which a clamped blend never equals, so the first call works
        // the radius out.
        m_spreadBlend = blend;
        m_spreadRadius = audio::spreadRadius(blend);
    }
    p.spreadRadius = m_spreadRadius;
    p.loop = loop;
    p.priority = std::clamp(priority, 0, 256);
    p.lowpassCutoff = group ? group->chainLowpass() : kNoLowpass;
    p.highpassCutoff = group ? group->chainHighpass() : kNoHighpass;
    // Has to run before the two loops, which go through the lists it fills. Filters can only
    // narrow what the group lets through: a group low-pass of 8000 Hz and a filter at 5000 Hz give
    // 5000 Hz. An empty reference or a disabled filter changes nothing.
    findFilters();
    for (const Ref<AudioLowPassFilter>& f : m_lowPass)
        if (f && f->enabled()) p.lowpassCutoff = std::min(p.lowpassCutoff, f->cutoffFrequency);
    for (const Ref<AudioHighPassFilter>& f : m_highPass)
        if (f && f->enabled()) p.highpassCutoff = std::max(p.highpassCutoff, f->cutoffFrequency);
    return p;
}

void AudioSource::findFilters() const {
    // Objects rarely gain or lose components: look again only when their number changed.
    const size_t count = object().componentCount();
    // The count seen starts at the largest size_t, so the first call does the search.
    if (count == m_componentsSeen) return;
    m_componentsSeen = count;
    m_lowPass.clear();
    m_highPass.clear();
    for (AudioLowPassFilter* f : object().getComponents<AudioLowPassFilter>()) m_lowPass.emplace_back(f);
    for (AudioHighPassFilter* f : object().getComponents<AudioHighPassFilter>()) m_highPass.emplace_back(f);
}

void AudioSource::trackMotion(float frameSeconds) { trackMotion(frameSeconds, object().position()); }

void AudioSource::trackMotion(float frameSeconds, const Vec3& position) {
    // Frames left untracked while silent count in: the motion over all of them.
    const float seconds = frameSeconds + m_untrackedSeconds;
    m_untrackedSeconds = 0.0f;
    // After 0.49 s of silence and a 0.01 s frame, a move of 5 m gives 10 m/s; dividing by the last
    // frame alone would give 500 m/s and a false Doppler shift. Without an earlier position, or
    // with no time passed, the velocity is zero.
    m_velocity = (m_hasLastPosition && seconds > 0.0f) ? (position - m_lastPosition) / seconds : Vec3::zero();
    m_lastPosition = position;
    m_hasLastPosition = true;
}

void AudioSource::refresh(float frameSeconds) {
    AudioEngine& engine = AudioEngine::instance();
    if (!m_voice.empty() && !engine.voiceAlive(m_voice)) {
        // A loop never ends by itself: it was lost with the device or its clip, and starts again when it can.
        m_waiting = loop && clip && engine.output() != AudioOutput::Off;
        // Forgetting the ended voice lets the source count as idle below, and keeps this branch
        // from running again next frame.
        m_voice = {};
    }
    std::erase_if(m_oneShots, [&](const OneShot& shot) { return !engine.voiceAlive(shot.voice); });
    // A waiting loop that is paused keeps waiting; the first refresh after unPause starts it.
    if (m_waiting && !m_paused) startClip();
    const bool idle = m_voice.empty() && m_oneShots.empty();
    // Written as a negated comparison so that a NaN volume counts as silent too. Any one-shot
    // still playing takes the full path below.
    if (idle || (m_oneShots.empty() && (mute || !(volume > 0.0f)))) {
        // Nothing to hear whatever the listener's place: a silent voice only keeps its
        // place in the clip, so neither the object's pose nor the mixer is looked at
        // (most of a car's loops, most of the time). Its motion is worked out over the
        // whole silence once it is heard again.
        m_untrackedSeconds += frameSeconds;
        if (idle) return;
        // Only these four values are renewed; direction, spread and cutoffs stay as last sent.
        // Pitch and loop still matter in silence, because they decide how fast the voice moves
        // through the clip and whether it ends.
        m_sent.gain = 0.0f;
        m_sent.pitch = std::max(pitch, 0.0f);
        m_sent.loop = loop;
        m_sent.priority = std::clamp(priority, 0, 256);
        engine.setVoice(m_voice, m_sent);
        return;
    }
    const Vec3 position = object().position();
    // Comes before currentParams, which reads the velocity set here for the Doppler factor.
    trackMotion(frameSeconds, position);
    AudioVoiceParams p = currentParams(1.0f, position);
    // Kept before loop is cleared, since p is reused for the one-shots and the clip's voice needs
    // its own loop setting.
    m_sent = p;
    engine.setVoice(m_voice, p);
    p.loop = false;
    for (const OneShot& shot : m_oneShots) {
        AudioVoiceParams scaled = p;
        // p was built with a scale of 1, so each one-shot's own scale goes on top: a gain of 0.4
        // with scale 0.5 gives 0.2.
        scaled.gain *= std::max(shot.volumeScale, 0.0f);
        engine.setVoice(shot.voice, scaled);
    }
}

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        Log::warning(displayText() + ": cannot play a disabled audio source");
        return;
    }
    // The old voice is stopped before the clip is checked, so play() without a clip still silences
    // the previous one. One-shots play on.
    AudioEngine::instance().stopVoice(m_voice);
    m_paused = false;
    m_waiting = false;
    if (!clip) return;
    AudioEngine::instance().addSource(*this);
    // Takes the starting position, with zero velocity, when none is known since the source was
    // enabled. Later calls keep the velocity that refresh measured.
    if (!m_hasLastPosition) trackMotion(0.0f);
    startClip();
}

void AudioSource::startClip() {
    AudioEngine& engine = AudioEngine::instance();
    AudioClip* sound = clip.get();
    if (!sound) {
        m_waiting = false;
        return;
    }
    m_voice = engine.startVoice(*sound, currentParams(1.0f), ignoreListenerPause);
    // Refused only with too many sounds playing: a loop tries again each frame, anything else is not heard.
    m_waiting = m_voice.empty() && loop && engine.output() != AudioOutput::Off && !sound->empty();
}

void AudioSource::playOneShot(AudioClip& oneShot, float volumeScale) {
    if (!isActiveAndEnabled()) {
        Log::warning(displayText() + ": cannot play a disabled audio source");
        return;
    }
    AudioEngine& engine = AudioEngine::instance();
    engine.addSource(*this);
    if (!m_hasLastPosition) trackMotion(0.0f);
    AudioVoiceParams p = currentParams(volumeScale);
    // A looping one-shot would never end by itself, and so would never be dropped by refresh.
    p.loop = false;
    const AudioVoiceHandle voice =
        engine.startVoice(oneShot, p, ignoreListenerPause);
    // A one-shot that gets no voice is dropped, with no retry. The scale is stored because refresh
    // works the gain out anew each frame.
    if (!voice.empty()) m_oneShots.push_back({voice, volumeScale});
}

void AudioSource::stop() {
    AudioEngine& engine = AudioEngine::instance();
    engine.stopVoice(m_voice);
    for (OneShot& shot : m_oneShots) engine.stopVoice(shot.voice);
    m_oneShots.clear();
    m_paused = false;
    m_waiting = false;
}

void AudioSource::pause() {
    AudioEngine& engine = AudioEngine::instance();
    // With nothing to hold, the source is not marked as paused. A waiting loop does count, as the
    // mark is what keeps refresh from starting it.
    if (!engine.voiceAlive(m_voice) && m_oneShots.empty() && !m_waiting) return;
    engine.pauseVoice(m_voice);
    for (const OneShot& shot : m_oneShots) engine.pauseVoice(shot.voice);
    m_paused = true;
}

void AudioSource::unPause() {
    if (!m_paused) return;
    AudioEngine& engine = AudioEngine::instance();
    // A loop still waiting has no voice to resume; clearing m_paused below is what lets refresh
    // start it.
    engine.resumeVoice(m_voice);
    for (const OneShot& shot : m_oneShots) engine.resumeVoice(shot.voice);
    m_paused = false;
}

bool AudioSource::isPlaying() const {
    // A loop waiting for a voice counts as playing although nothing sounds yet. One-shots are not
    // considered.
    return (m_waiting && !m_paused) || AudioEngine::instance().voicePlaying(m_voice);
}

float AudioSource::time() const { return AudioEngine::instance().voiceTime(m_voice); }
bool AudioSource::isHeard() const { return AudioEngine::instance().voiceHeard(m_voice); }

AudioSource* AudioSource::playClipAtPoint(AudioClip& clip, const Vec3& position, float volume) {
    if (clip.empty()) return nullptr;
    Runtime& runtime = Runtime::current();
    Object* holder = runtime.createObject("One shot audio");
    holder->setPosition(position);
    auto* source = holder->addComponent<AudioSource>();
    // The settings are filled in before play(), because the voice's first parameters are worked
    // out from them there.
    source->clip = &clip;
    source->volume = volume;
    source->spatialBlend = 1.0f;
    source->play();
    // The delay is the clip's length at normal rate; a pitch set later on the returned source does
    // not change it.
    runtime.destroy(holder, clip.length());
    return source;
}

AudioClip* AudioSource::clipAsset() const { return clip.get(); }
void AudioSource::setClipAsset(AudioClip* asset) { clip = asset; }

std::string AudioSource::outputPath() const {
    const AudioMixerGroup* group = outputAudioMixerGroup.get();
    return group ? group->mixer().name() + "/" + group->name() : std::string();
}

void AudioSource::setOutputPath(std::string path) {
    // Cleared first, so an empty path leaves the source without a group.
    outputAudioMixerGroup = nullptr;
    if (path.empty()) return;
    // Only the first slash divides: "Cars/Engine/Low" looks in mixer "Cars" for a group named
    // "Engine/Low". Without a slash, substr takes the whole path as the mixer's name.
    const size_t slash = path.find('/');
    AudioMixer* mixer = AudioMixer::load(path.substr(0, slash));
    AudioMixerGroup* group = mixer ? mixer->findGroup(slash == std::string::npos ? "Master" : path.substr(slash + 1))
                                   : nullptr;
    if (!group) Log::error(displayText() + ": no mixer group '" + path + "'");
    outputAudioMixerGroup = group;
}

void AudioSource::onEnable() {
    AudioEngine::instance().addSource(*this);
    // Comes before play(), which then takes a fresh position. Otherwise a move made while disabled
    // would count as speed.
    m_hasLastPosition = false;
    if (playOnAwake && clip) play();
}

void AudioSource::onDisable() {
    stop();
    AudioEngine::instance().removeSource(*this);
}

void AudioSource::onDestroy() {
    stop();
    AudioEngine::instance().removeSource(*this);
}

// The names stand in the order in which the enumerators are declared.
PLATFORM_REGISTER_ENUM(AudioRolloffMode, "Logarithmic", "Linear");

PLATFORM_REGISTER_COMPONENT(AudioSource, Component) {
    using S = AudioSource;
    // The clip and the output go through accessors because data names an asset or a path, which
    // must be turned into a reference; the settings below are plain values.
    t.property("clip", &S::clipAsset, &S::setClipAsset);
    t.property("output", &S::outputPath, &S::setOutputPath);
    t.field("volume", &S::volume);
    t.field("pitch", &S::pitch);
    t.field("loop", &S::loop);
    t.field("mute", &S::mute);
    t.field("playOnAwake", &S::playOnAwake);
    t.field("priority", &S::priority);
    t.field("spatialBlend", &S::spatialBlend);
    t.field("minDistance", &S::minDistance);
    t.field("maxDistance", &S::maxDistance);
    t.field("rolloffMode", &S::rolloffMode);
    t.field("dopplerLevel", &S::dopplerLevel);
    t.field("ignoreListenerPause", &S::ignoreListenerPause);
    t.field("ignoreListenerVolume", &S::ignoreListenerVolume);
}

} // namespace platform
