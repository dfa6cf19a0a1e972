/*
 * Registers cutoff and resonance of the two filter components as data fields; AudioSource reads
 * the cutoffs of enabled filters when it builds the parameters of a voice.
 */
#include "platform/audio/AudioFilters.h"

#include "platform/core/TypeRegistry.h"

namespace platform {

PLATFORM_REGISTER_COMPONENT(AudioLowPassFilter, Component) {
    t.field("cutoffFrequency", &AudioLowPassFilter::cutoffFrequency);
    t.field("lowpassResonanceQ", &AudioLowPassFilter::lowpassResonanceQ);
}

PLATFORM_REGISTER_COMPONENT(AudioHighPassFilter, Component) {
    t.field("cutoffFrequency", &AudioHighPassFilter::cutoffFrequency);
    t.field("highpassResonanceQ", &AudioHighPassFilter::highpassResonanceQ);
}

} // namespace platform
