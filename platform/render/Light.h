#pragma once
// Scene lights. Directional lights shine along their object's forward axis
// from infinitely far; point lights from the object's position up to range;
// spot lights in a cone of spotAngle around forward up to range.
// intensity multiplies colour (1 = the colour as authored; may exceed 1).

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/render/RenderListing.h"

#include <cstdint>
#include <string>

namespace platform {

enum class LightType { Directional, Point, Spot };
enum class LightRenderMode { Auto, ForcePixel, ForceVertex };
enum class LightShadows { None, Hard, Soft };

class Light : public Component {
    PLATFORM_COMPONENT(Light)
public:
    LightType type = LightType::Point;
    Color color = Color::white();
    float intensity = 1.0f;        // multiplier, >= 0
    float range = 10.0f;           // m, point and spot
    float spotAngle = 30.0f;       // degrees, full cone angle of a spot
    float innerSpotAngle = 21.8f;  // degrees, full angle of the unattenuated core
    LightRenderMode renderMode = LightRenderMode::Auto;
    LightShadows shadows = LightShadows::None;
    float shadowStrength = 1.0f;   // 0..1
    uint32_t cullingMask = 0xFFFFFFFFu; // layers lit

    // Enabled, active and with a visible contribution.
    bool isLit() const { return isActiveAndEnabled() && intensity > 0.0f; }
    Color finalColor() const { return color * intensity; }

protected:
    void onEnable() final { m_listing.join(*this); }
    void onDisable() final { m_listing.leave(); }

private:
    RenderListing m_listing{RenderListing::Kind::Light};
};

// A lens flare drawn where its object's position appears on screen; pure
// data for the renderer (no occlusion test in the model).
class LensFlare : public Component {
    PLATFORM_COMPONENT(LensFlare)
public:
    float brightness = 1.0f;     // multiplier, >= 0
    Color color = Color::white();
    float fadeSpeed = 3.0f;      // 1/s, how fast the drawn flare follows brightness
    std::string flare;           // texture name of the flare elements ("" for the built-in glow)

protected:
    void onEnable() final { m_listing.join(*this); }
    void onDisable() final { m_listing.leave(); }

private:
    RenderListing m_listing{RenderListing::Kind::LensFlare};
};

} // namespace platform
