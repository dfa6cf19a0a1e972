#pragma once
// Quality levels: named sets of rendering settings, authored in the data
// file "QualitySettings" ({"type": "QualitySettingsAsset", "levels": [{"name":
// "Low", ...}], "defaultLevel": 2}). Without the file the four built-in
// levels "Low", "Medium", "High" and "Ultra" apply.
//
// The current values start as a copy of the current level; the setters
// change the current values only, and selecting a level replaces them all.
// The renderer reads the current values every frame.

#include <string>
#include <vector>

namespace platform {

enum class ShadowQuality { Disable, HardOnly, All };
enum class ShadowResolution { Low, Medium, High, VeryHigh };

struct QualityLevel {
    std::string name = "Level";
    int pixelLightCount = 4;             // lights per object drawn per pixel
    ShadowQuality shadows = ShadowQuality::All;
    ShadowResolution shadowResolution = ShadowResolution::Medium;
    float shadowDistance = 40.0f;        // m from the camera
    int shadowCascades = 2;              // 1, 2 or 4
    int antiAliasing = 0;                // MSAA samples: 0, 2, 4 or 8
    float lodBias = 1.0f;                // multiplies level-of-detail distances
    int globalTextureMipmapLimit = 0;    // 0 full, 1 half, 2 quarter resolution...
    int anisotropicFiltering = 1;        // 0 off, 1 per texture, 2 forced on
    int vSyncCount = 0;                  // 0 off, else vertical blanks per frame
    bool softParticles = false;
};

namespace QualitySettings {

// Level names in order.
std::vector<std::string> names();
int levelCount();
const QualityLevel* level(int index); // nullptr outside the list
int getQualityLevel();
// Index outside the list: logged, nothing changes. applyExpensiveChanges
// is accepted for the callers' sake; the model applies everything at once.
void setQualityLevel(int index, bool applyExpensiveChanges = true);
// The current values.
const QualityLevel& current();

int globalTextureMipmapLimit();
void setGlobalTextureMipmapLimit(int limit); // clamped to 0..3
ShadowQuality shadows();
void setShadows(ShadowQuality quality);
ShadowResolution shadowResolution();
void setShadowResolution(ShadowResolution resolution);
float shadowDistance();
void setShadowDistance(float metres); // below 0 taken as 0
int shadowCascades();
void setShadowCascades(int cascades); // 1, 2 or 4 (others rounded to the nearest)
int pixelLightCount();
void setPixelLightCount(int count);
int antiAliasing();
void setAntiAliasing(int samples);
float lodBias();
void setLodBias(float bias);
int vSyncCount();
void setVSyncCount(int count);

// The engine's names of the enumerations ("HardOnly", "Medium", ...).
const char* nameOf(ShadowQuality quality);
const char* nameOf(ShadowResolution resolution);

// Reloads the levels from data and selects the default (test fixtures).
void reset();

} // namespace QualitySettings
} // namespace platform
