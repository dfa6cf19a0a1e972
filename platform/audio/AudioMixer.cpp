/*
 * Builds a mixer's tree of groups and folds the settings along a group's path to the root into the
 * single gain and cutoffs that AudioSource gives its voices. The constructor makes Master first,
 * so master() is valid before any data is read; onLoaded then turns the settings records into
 * groups. A group's parent is fixed when it is created, so every chain ends at Master.
 */
#include "platform/audio/AudioMixer.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"

#include <algorithm>

namespace platform {

AudioMixerGroup::AudioMixerGroup(AudioMixer& mixer, std::string name, AudioMixerGroup* parent)
    : m_mixer(mixer), m_name(std::move(name)), m_parent(parent) {}

float AudioMixerGroup::chainVolume() const {
    // A group at 0.5 under a Master at 0.8 gives 0.4. Each volume is clamped before it is
    // multiplied in, so a group set to 2 counts as 1 and cannot make up for a quieter parent.
    float v = 1.0f;
    for (const AudioMixerGroup* g = this; g; g = g->m_parent) v *= std::clamp(g->volume, 0.0f, 1.0f);
    return v;
}

float AudioMixerGroup::chainLowpass() const {
    float cutoff = kNoLowpass;
    for (const AudioMixerGroup* g = this; g; g = g->m_parent) cutoff = std::min(cutoff, g->lowpassCutoff);
    return cutoff;
}

float AudioMixerGroup::chainHighpass() const {
    float cutoff = kNoHighpass;
    for (const AudioMixerGroup* g = this; g; g = g->m_parent) cutoff = std::max(cutoff, g->highpassCutoff);
    return cutoff;
}

AudioMixer::AudioMixer() { m_groups.push_back(std::make_unique<AudioMixerGroup>(*this, "Master", nullptr)); }

AudioMixer::~AudioMixer() = default;

AudioMixer* AudioMixer::load(const std::string& name) { return Resources::load<AudioMixer>(name); }

AudioMixerGroup& AudioMixer::addGroup(std::string name, AudioMixerGroup* parent) {
    // Names are unique within a mixer. A second settings record of the same name therefore
    // overwrites the values of the first group but leaves it under its first parent.
    if (AudioMixerGroup* existing = findGroup(name)) return *existing;
    // Parents are raw pointers, so a group of another mixer is refused here: it could be destroyed
    // while this tree still points to it.
    if (!parent || &parent->mixer() != this) parent = &master();
    m_groups.push_back(std::make_unique<AudioMixerGroup>(*this, std::move(name), parent));
    return *m_groups.back();
}

AudioMixerGroup* AudioMixer::findGroup(std::string_view name) const {
    for (const auto& g : m_groups)
        if (g->name() == name) return g.get();
    return nullptr;
}

void AudioMixer::onLoaded() {
    for (const GroupSettings& s : groups) {
        // Only groups made by earlier records can be found, which is why a parent has to come
        // before its children.
        AudioMixerGroup* parent = findGroup(s.parent);
        if (!parent && s.name != "Master") {
            Log::error("AudioMixer '" + name() + "': group '" + s.name + "' has no parent '" + s.parent +
                       "' before it; it goes under Master");
        }
        AudioMixerGroup& g = s.name == "Master" ? master() : addGroup(s.name, parent);
        g.volume = s.volume;
        g.lowpassCutoff = s.lowpassCutoff;
        g.highpassCutoff = s.highpassCutoff;
    }
}

PLATFORM_REGISTER_STRUCT(AudioMixer::GroupSettings) {
    using S = AudioMixer::GroupSettings;
    t.field("name", &S::name);
    t.field("parent", &S::parent);
    t.field("volume", &S::volume);
    t.field("lowpassCutoff", &S::lowpassCutoff);
    t.field("highpassCutoff", &S::highpassCutoff);
}

PLATFORM_REGISTER_ASSET(AudioMixer, Asset) { t.field("groups", &AudioMixer::groups); }

} // namespace platform
