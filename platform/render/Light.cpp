/*
 * Registers the light's enums and the light and lens flare components, tying data keys to the
 * members they fill. The render listings get no key, being run-time state joined in onEnable and
 * left in onDisable.
 */
#include "platform/render/Light.h"

#include "platform/core/TypeRegistry.h"

using platform::LensFlare;
using platform::Light;
// The strings follow the order of the enumerators in the header, so a new enumerator needs its
// name at the same place.
PLATFORM_REGISTER_ENUM(platform::LightType, "Directional", "Point", "Spot");
PLATFORM_REGISTER_ENUM(platform::LightRenderMode, "Auto", "ForcePixel", "ForceVertex");
PLATFORM_REGISTER_ENUM(platform::LightShadows, "None", "Hard", "Soft");
PLATFORM_REGISTER_COMPONENT(Light, platform::Component) {
    t.field("lightType", &Light::type); // "type" names the component in data
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
    t.field("range", &Light::range);
    t.field("spotAngle", &Light::spotAngle);
    t.field("innerSpotAngle", &Light::innerSpotAngle);
    t.field("renderMode", &Light::renderMode);
    t.field("shadows", &Light::shadows);
    t.field("shadowStrength", &Light::shadowStrength);
    t.field("cullingMask", &Light::cullingMask);
}
PLATFORM_REGISTER_COMPONENT(LensFlare, platform::Component) {
    t.field("brightness", &LensFlare::brightness);
    t.field("color", &LensFlare::color);
    t.field("fadeSpeed", &LensFlare::fadeSpeed);
    t.field("flare", &LensFlare::flare);
}
