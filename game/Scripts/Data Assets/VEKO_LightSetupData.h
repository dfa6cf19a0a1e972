#pragma once
// Default lamp intensities and colours.

#include "platform/math/Color.h"

#include <string>

struct VEKO_LightSetupData {
    float defaultIntensityForHeadlights = 2.5f;
    float defaultIntensityForBrakeLights = 1.0f;
    float defaultIntensityForReverseLights = 1.0f;
    float defaultIntensityForIndicatorLights = 1.0f;
    platform::Color headlightColor{1.0f, 1.0f, 0.9f, 1.0f};
    platform::Color brakelightColor{1.0f, 0.1f, 0.05f, 1.0f};
    platform::Color taillightColor{1.0f, 0.05f, 0.05f, 1.0f};
    platform::Color reverselightColor{0.9f, 1.0f, 1.0f, 1.0f};
    platform::Color indicatorColor{1.0f, 0.5f, 0.0f, 1.0f};
    bool useLensFlares = true;
    // Lens flares do not exist in our renderer yet: kept by name.
    std::string lensFlareSRP;
    std::string flare;
};
