#pragma once
// Filters on a source's own object: they act on every AudioSource of that
// object, after (on top of) its mixer group's filters. They run on the same
// device shelves as the group filters (see AudioMixer.h): the cutoff sets
// the shelf, the resonance is kept for data but has no audible effect, and
// without the device's effects extension neither does anything.

#include "platform/core/Component.h"

namespace platform {

class AudioLowPassFilter : public Component {
    PLATFORM_COMPONENT(AudioLowPassFilter)
public:
    float cutoffFrequency = 5000.0f; // Hz
    float lowpassResonanceQ = 1.0f;
};

class AudioHighPassFilter : public Component {
    PLATFORM_COMPONENT(AudioHighPassFilter)
public:
    float cutoffFrequency = 5000.0f; // Hz
    float highpassResonanceQ = 1.0f;
};

} // namespace platform
