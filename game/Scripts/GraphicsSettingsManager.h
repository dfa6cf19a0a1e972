#pragma once
// Applies the stored graphics choices at the start of a driving scene, with
// its own defaults (High, half textures, medium shadows, 400 m): quality
// level, texture mipmap limit, shadows and the main camera's far clip. The
// frame rate the menu set stays in force. Also the shared pieces of the
// menu's settings screen: the keys, the shadow sets and the level line.

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Ref.h"

#include <string>
#include <vector>

namespace platform {
class Camera;
struct QualityLevel;
} // namespace platform

class GraphicsSettingsManager : public platform::Component {
    PLATFORM_COMPONENT(GraphicsSettingsManager)
public:
    // Stored keys (ints) and what they hold.
    static constexpr const char* GRAPHICS_KEY = "GraphicsQuality";   // 0 Low .. 3 Ultra
    static constexpr const char* TEXTURE_KEY = "TextureQuality";     // 0 full, 1 half, 2 quarter resolution
    static constexpr const char* SHADOW_KEY = "ShadowQuality";       // 0 off, 1 medium, 2 high
    static constexpr const char* FRAME_RATE_KEY = "FrameRate";       // frames per second
    static constexpr const char* RENDER_DISTANCE_KEY = "RenderDistanceNew"; // m
    static constexpr int DEFAULT_GRAPHICS = 2;
    static constexpr int DEFAULT_TEXTURE = 1;
    static constexpr int DEFAULT_SHADOW = 1;
    static constexpr int DEFAULT_RENDER_DISTANCE = 400; // m

    static constexpr float MEDIUM_SHADOW_DISTANCE = 50.0f; // m
    static constexpr float HIGH_SHADOW_DISTANCE = 80.0f;   // m
    static constexpr int SHADOW_CASCADES = 2;

    platform::Ref<platform::Camera> mainCamera; // the scene's main camera when unset
    std::vector<std::string> qualityNames{"Low", "Medium", "High", "Ultra"};

    // ---- shared with the settings screen ------------------------------------------
    // 0 or below: shadows off; 1: hard only, medium resolution; 2 or above: all, high resolution.
    static void ApplyShadowQuality(int quality);
    static void ApplyTextureQuality(int quality); // clamped to 0..2
    // Index of the first quality level with exactly that name, or -1.
    static int FindQualityLevel(const std::string& qualityName);
    // Selects the level and logs prefix + its line.
    static void SetQualityLevelLogged(int index, const std::string& prefix);
    // Half-to-even rounding of a distance in m.
    static int RoundDistance(float distance);
    // Sets the far clip plane of camera, else of the scene's main camera.
    static void ApplyRenderDistance(platform::Camera* camera, int distance);

protected:
    void onStart() override;
};
