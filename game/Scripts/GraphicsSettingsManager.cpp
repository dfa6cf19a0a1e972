/*
 * Reads the stored graphics numbers once at scene start, turns each into engine settings and logs
 * the result. The static helpers do the applying and keep no state of their own, so other code can
 * call them with a new value. A quality level brings a shadow distance of its own, so the stored
 * shadow choice is applied after it. Quality, texture and shadow numbers out of range fall to the
 * nearest valid one; the render distance is not limited.
 */
#include "GraphicsSettingsManager.h"

#include "platform/core/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Scalar.h"
#include "platform/render/Camera.h"
#include "platform/render/QualitySettings.h"
#include "platform/store/KeyValueStore.h"

#include <algorithm>
#include <charconv>

namespace QS = platform::QualitySettings;
using platform::KeyValueStore;
namespace Log = platform::Log;

namespace {

// The shortest text that reads back as the same float.
std::string Number(float v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminator, so the end comes from r.ptr; 0.7f gives "0.7".
    return std::string(buf, r.ptr);
}

} // namespace

void GraphicsSettingsManager::ApplyShadowQuality(int quality) {
    if (quality <= 0) {
        // Resolution, cascades and distance are not touched when shadows are switched off.
        QS::setShadows(platform::ShadowQuality::Disable);
        return;
    }
    // A quality of 1 gives a distance of 50 m, 2 and above 80 m.
    const bool high = quality >= 2;
    QS::setShadows(high ? platform::ShadowQuality::All : platform::ShadowQuality::HardOnly);
    QS::setShadowResolution(high ? platform::ShadowResolution::High : platform::ShadowResolution::Medium);
    QS::setShadowCascades(SHADOW_CASCADES);
    QS::setShadowDistance(high ? HIGH_SHADOW_DISTANCE : MEDIUM_SHADOW_DISTANCE);
}

void GraphicsSettingsManager::ApplyTextureQuality(int quality) {
    QS::setGlobalTextureMipmapLimit(std::clamp(quality, 0, 2));
}

int GraphicsSettingsManager::FindQualityLevel(const std::string& qualityName) {
    const std::vector<std::string> names = QS::names();
    const auto it = std::find(names.begin(), names.end(), qualityName);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

void GraphicsSettingsManager::SetQualityLevelLogged(int index, const std::string& prefix) {
    QS::setQualityLevel(index, true);
    const platform::QualityLevel& l = QS::current();
    Log::info(prefix + l.name + " | Index: " + std::to_string(index) + " | LOD Bias: " + Number(l.lodBias) +
              " | Anti Aliasing: " + std::to_string(l.antiAliasing) + " | Pixel Lights: " +
              std::to_string(l.pixelLightCount) + " | Shadow Distance: " + Number(l.shadowDistance));
}

int GraphicsSettingsManager::RoundDistance(float distance) { return platform::math::roundToInt(distance); }

void GraphicsSettingsManager::ApplyRenderDistance(platform::Camera* camera, int distance) {
    if (!camera) camera = platform::Camera::main();
    // With no camera given and no main camera either, nothing changes.
    if (camera) camera->setFarClipPlane(static_cast<float>(distance));
}

void GraphicsSettingsManager::onStart() {
    KeyValueStore& store = KeyValueStore::current();

    const int quality = std::clamp(store.getInt(GRAPHICS_KEY, DEFAULT_GRAPHICS), 0, 3);
    // The list is scene data and can hold fewer than four names, so the index is checked first. A
    // stored 9 is clamped to 3, "Ultra" in the default list.
    const std::string name = quality < static_cast<int>(qualityNames.size()) ? qualityNames[quality] : std::string();
    // Levels are matched by name because their index in the build need not equal the stored
    // number; without a match the current level stays.
    const int level = FindQualityLevel(name);
    if (level < 0) Log::warning("Quality Level '" + name + "' was not found in the current build!");
    else SetQualityLevelLogged(level, "Graphics Quality: ");

    const int texture = store.getInt(TEXTURE_KEY, DEFAULT_TEXTURE);
    ApplyTextureQuality(texture);
    Log::info("Texture Quality: " + std::to_string(texture) +
              " | Global Mipmap Limit: " + std::to_string(QS::globalTextureMipmapLimit()));

    const int shadow = store.getInt(SHADOW_KEY, DEFAULT_SHADOW);
    ApplyShadowQuality(shadow);
    // The number is clamped as ApplyShadowQuality treats it: a stored 5 acts as 2 and is logged as
    // 2.
    Log::info("Shadow Quality: " + std::to_string(std::clamp(shadow, 0, 2)) + " | Shadows: " + QS::nameOf(QS::shadows()) +
              " | Resolution: " + QS::nameOf(QS::shadowResolution()) + " | Cascades: " +
              std::to_string(QS::shadowCascades()) + " | Distance: " + Number(QS::shadowDistance()));

    const int distance = RoundDistance(static_cast<float>(store.getInt(RENDER_DISTANCE_KEY, DEFAULT_RENDER_DISTANCE)));
    // Writing the value back also stores the default of 400 when the key was not set.
    store.setInt(RENDER_DISTANCE_KEY, distance);
    store.flush();
    ApplyRenderDistance(mainCamera.get(), distance);
    Log::info("Render Distance: " + std::to_string(distance));
}

PLATFORM_REGISTER_COMPONENT(GraphicsSettingsManager, platform::Component) {
    t.field("mainCamera", &GraphicsSettingsManager::mainCamera);
    t.field("qualityNames", &GraphicsSettingsManager::qualityNames);
}
