#pragma once
// Mixer groups: gain buses in a tree under "Master". A source sent to a
// group is scaled by the volume of that group and of every group above it,
// and filtered by the group chain's filters (the lowest low-pass cutoff and
// the highest high-pass cutoff along it).
//
// Filters run on the device's effects extension (EFX). Its low-pass is a
// shelf that cuts what lies above 5 kHz and its high-pass one that cuts
// what lies below 250 Hz; a cutoff sets the shelf to the gain a first-order
// filter of that cutoff has there. Without the extension (see
// AudioEngine::filtersAvailable) cutoffs do nothing and volumes still apply.
//
// A mixer is an asset: {"type": "AudioMixer", "groups": [{"name": "Car",
// "parent": "Master", "volume": 1, "lowpassCutoff": 22000,
// "highpassCutoff": 10}]} or built in code. It owns its groups; sources
// hold them through Ref<AudioMixerGroup>.

#include "platform/base/Ref.h"
#include "platform/data/Asset.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

constexpr float kNoLowpass = 22000.0f; // Hz: a low-pass at or above this is off
constexpr float kNoHighpass = 10.0f;   // Hz: a high-pass at or below this is off

class AudioMixer;

class AudioMixerGroup : public Trackable {
public:
    AudioMixerGroup(AudioMixer& mixer, std::string name, AudioMixerGroup* parent);

    const std::string& name() const { return m_name; }
    AudioMixerGroup* parent() const { return m_parent; }
    AudioMixer& mixer() const { return m_mixer; }

    float volume = 1.0f;                 // linear gain of this bus, 0..1
    float lowpassCutoff = kNoLowpass;    // Hz
    float highpassCutoff = kNoHighpass;  // Hz

    // Along the chain up to Master.
    float chainVolume() const;
    float chainLowpass() const;
    float chainHighpass() const;

private:
    AudioMixer& m_mixer;
    std::string m_name;
    AudioMixerGroup* m_parent;
};

class AudioMixer : public Asset {
    PLATFORM_ASSET(AudioMixer)
public:
    AudioMixer();
    ~AudioMixer() override;

    static AudioMixer* load(const std::string& name); // the data asset, or nullptr

    AudioMixerGroup& master() const { return *m_groups.front(); }
    // A new group under parent (Master when none); an existing name returns
    // that group unchanged.
    AudioMixerGroup& addGroup(std::string name, AudioMixerGroup* parent = nullptr);
    AudioMixerGroup* findGroup(std::string_view name) const;

    // ---- data ---------------------------------------------------------------
    struct GroupSettings {
        std::string name;
        std::string parent = "Master";
        float volume = 1.0f;
        float lowpassCutoff = kNoLowpass;
        float highpassCutoff = kNoHighpass;
    };
    std::vector<GroupSettings> groups; // in order, a parent before its children
    void onLoaded() override;

private:
    std::vector<std::unique_ptr<AudioMixerGroup>> m_groups; // [0] is Master
};

} // namespace platform
