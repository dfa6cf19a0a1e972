/*
 * Registers the lamp defaults as one struct, which VEKO_Settings embeds as its lightsSetupData
 * field. Intensities are plain numbers and colours are RGBA values, so brightness and tint can be
 * set apart from each other.
 */
#include "Data Assets/VEKO_LightSetupData.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_STRUCT(VEKO_LightSetupData) {
    t.field("defaultIntensityForHeadlights", &VEKO_LightSetupData::defaultIntensityForHeadlights);
    t.field("defaultIntensityForBrakeLights", &VEKO_LightSetupData::defaultIntensityForBrakeLights);
    t.field("defaultIntensityForReverseLights", &VEKO_LightSetupData::defaultIntensityForReverseLights);
    t.field("defaultIntensityForIndicatorLights", &VEKO_LightSetupData::defaultIntensityForIndicatorLights);
    t.field("headlightColor", &VEKO_LightSetupData::headlightColor);
    t.field("brakelightColor", &VEKO_LightSetupData::brakelightColor);
    // Taillights have a colour here but no default intensity field, unlike the other four lamp
    // kinds.
    t.field("taillightColor", &VEKO_LightSetupData::taillightColor);
    t.field("reverselightColor", &VEKO_LightSetupData::reverselightColor);
    t.field("indicatorColor", &VEKO_LightSetupData::indicatorColor);
    t.field("useLensFlares", &VEKO_LightSetupData::useLensFlares);
    t.field("lensFlareSRP", &VEKO_LightSetupData::lensFlareSRP);
    t.field("flare", &VEKO_LightSetupData::flare);
}
