#pragma once
// Where sounds are heard from: put one on the active camera; it follows its
// object. With several enabled, the most recently enabled one hears.
//
// The global listener volume (0..1) scales every source that does not
// ignore it; the global pause holds every source that does not ignore it
// (sources started while paused wait for the resume).

#include "platform/core/Component.h"

namespace platform {

class AudioListener : public Component {
    PLATFORM_COMPONENT(AudioListener)
public:
    static float volume();
    static void setVolume(float volume); // clamped to 0..1
    static bool paused();
    static void setPaused(bool paused);

protected:
    void onEnable() override;
    void onDisable() override;
};

} // namespace platform
