/*
 * Keeps the list of quality levels and a working copy of the selected one, which the getters read
 * and the setters change. The first access to any setting loads the list through state(), from the
 * data asset or else from the built-in levels, and picks the default level. Setters for single
 * values touch only the working copy, never the list, so choosing a level again brings back its
 * listed values. reset makes the next access load everything anew.
 */
#include "platform/render/QualitySettings.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Asset.h"
#include "platform/data/Resources.h"

#include <algorithm>
#include <cmath>

namespace platform {

// The authored level list.
class QualitySettingsAsset : public Asset {
    PLATFORM_ASSET(QualitySettingsAsset)
public:
    std::vector<QualityLevel> levels;
    int defaultLevel = -1; // -1: the last level
};

namespace QualitySettings {
namespace {

constexpr const char* kDataName = "QualitySettings";

// The same four levels as the shipped data file, for a build without it.
std::vector<QualityLevel> builtInLevels() {
    using SQ = ShadowQuality;
    using SR = ShadowResolution;
    // Members not named here keep the defaults declared in QualityLevel. Designated initialisers
    // must follow the order of that declaration.
    return {
        {.name = "Low", .pixelLightCount = 0, .shadows = SQ::Disable, .shadowResolution = SR::Low, .shadowDistance = 15.0f,
         .shadowCascades = 1, .antiAliasing = 0, .lodBias = 0.4f, .globalTextureMipmapLimit = 1},
        {.name = "Medium", .pixelLightCount = 1, .shadows = SQ::HardOnly, .shadowResolution = SR::Low, .shadowDistance = 20.0f,
         .shadowCascades = 1, .antiAliasing = 0, .lodBias = 0.7f, .globalTextureMipmapLimit = 0},
        {.name = "High", .pixelLightCount = 2, .shadows = SQ::All, .shadowResolution = SR::Medium, .shadowDistance = 40.0f,
         .shadowCascades = 2, .antiAliasing = 0, .lodBias = 1.0f, .globalTextureMipmapLimit = 0},
        {.name = "Ultra", .pixelLightCount = 4, .shadows = SQ::All, .shadowResolution = SR::High, .shadowDistance = 150.0f,
         .shadowCascades = 4, .antiAliasing = 4, .lodBias = 2.0f, .globalTextureMipmapLimit = 0},
    };
}

// index tells which level was chosen last; current may have moved away from that entry through the
// setters.
struct State {
    bool loaded = false;
    std::vector<QualityLevel> levels;
    int index = 0;
    QualityLevel current;
};

// The single way to the shared state: every function here calls it, so none can see the list
// before it is loaded.
State& state() {
    static State s;
    if (!s.loaded) {
        // Set before loading, so missing or empty data is not looked up again on each call.
        s.loaded = true;
        s.levels.clear();
        int defaultLevel = -1;
        // Checked first, so load is called only when the data exists; otherwise the built-in
        // levels are used.
        if (Resources::pathOf(kDataName)) {
            if (const auto* asset = Resources::load<QualitySettingsAsset>(kDataName)) {
                s.levels = asset->levels;
                defaultLevel = asset->defaultLevel;
            }
        }
        // Guarantees at least one level, so last is never negative and the index below is valid.
        if (s.levels.empty()) s.levels = builtInLevels();
        const int last = static_cast<int>(s.levels.size()) - 1;
        // Anything outside the list means the last level: with four levels, -1 and 4 both give 3,
        // while 1 gives 1.
        s.index = defaultLevel < 0 || defaultLevel > last ? last : defaultLevel;
        s.current = s.levels[static_cast<size_t>(s.index)];
    }
    return s;
}

} // namespace

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const QualityLevel& l : state().levels) out.push_back(l.name);
    return out;
}

int levelCount() { return static_cast<int>(state().levels.size()); }

// Returns the level as listed, without changes made by the setters, or nullptr outside the list.
// The pointer is good until the list is reloaded after reset.
const QualityLevel* level(int index) {
    State& s = state();
    return index < 0 || index >= static_cast<int>(s.levels.size()) ? nullptr : &s.levels[static_cast<size_t>(index)];
}

int getQualityLevel() { return state().index; }

void setQualityLevel(int index, bool /*applyExpensiveChanges*/) {
    State& s = state();
    // A bad index is logged and leaves the selection and its values as they were.
    if (index < 0 || index >= static_cast<int>(s.levels.size())) {
        Log::error("Quality level " + std::to_string(index) + " does not exist (there are " +
                   std::to_string(s.levels.size()) + ")");
        return;
    }
    s.index = index;
    // Overwrites the whole working copy, so values set one by one are lost, even when the same
    // level is chosen again.
    s.current = s.levels[static_cast<size_t>(index)];
}

// The reference follows later changes: setters, level switches and reloads all write into this
// same object.
const QualityLevel& current() { return state().current; }

int globalTextureMipmapLimit() { return state().current.globalTextureMipmapLimit; }
void setGlobalTextureMipmapLimit(int limit) { state().current.globalTextureMipmapLimit = std::clamp(limit, 0, 3); }
ShadowQuality shadows() { return state().current.shadows; }
void setShadows(ShadowQuality quality) { state().current.shadows = quality; }
ShadowResolution shadowResolution() { return state().current.shadowResolution; }
void setShadowResolution(ShadowResolution resolution) { state().current.shadowResolution = resolution; }
float shadowDistance() { return state().current.shadowDistance; }
void setShadowDistance(float metres) { state().current.shadowDistance = std::max(0.0f, metres); }
int shadowCascades() { return state().current.shadowCascades; }
// Only 1, 2 or 4 are stored, rounding up in between: 0 gives 1, 3 gives 4, and larger values are
// cut to 4.
void setShadowCascades(int cascades) { state().current.shadowCascades = cascades <= 1 ? 1 : (cascades <= 2 ? 2 : 4); }
int pixelLightCount() { return state().current.pixelLightCount; }
void setPixelLightCount(int count) { state().current.pixelLightCount = std::max(0, count); }
int antiAliasing() { return state().current.antiAliasing; }
void setAntiAliasing(int samples) {
    // Rounds down to 0, 2, 4 or 8, unlike the cascades: 1 gives 0, 3 gives 2, 6 gives 4 and 16
    // gives 8.
    state().current.antiAliasing = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
}
float lodBias() { return state().current.lodBias; }
void setLodBias(float bias) { state().current.lodBias = std::max(0.0f, bias); }
int vSyncCount() { return state().current.vSyncCount; }
void setVSyncCount(int count) { state().current.vSyncCount = std::clamp(count, 0, 4); }

// The spellings match the names registered below for data. Without a default case, compilers can
// warn when a new enumerator is not handled; the last return serves values outside the enum.
const char* nameOf(ShadowQuality quality) {
    switch (quality) {
    case ShadowQuality::Disable: return "Disable";
    case ShadowQuality::HardOnly: return "HardOnly";
    case ShadowQuality::All: return "All";
    }
    return "";
}

const char* nameOf(ShadowResolution resolution) {
    switch (resolution) {
    case ShadowResolution::Low: return "Low";
    case ShadowResolution::Medium: return "Medium";
    case ShadowResolution::High: return "High";
    case ShadowResolution::VeryHigh: return "VeryHigh";
    }
    return "";
}

// Clears only the flag; the old list and settings stay in place until the next call of state()
// replaces them, dropping all changes made through the setters.
void reset() { state().loaded = false; }

} // namespace QualitySettings
} // namespace platform

using platform::QualityLevel;
using platform::QualitySettingsAsset;
// Strings stand in enumerator order, here and in the next line, so reordering an enum means
// reordering its names.
PLATFORM_REGISTER_ENUM(platform::ShadowQuality, "Disable", "HardOnly", "All");
PLATFORM_REGISTER_ENUM(platform::ShadowResolution, "Low", "Medium", "High", "VeryHigh");
// Data values are stored as written; the ranges kept by the setters apply to calls only.
PLATFORM_REGISTER_STRUCT(QualityLevel) {
    t.field("name", &QualityLevel::name);
    t.field("pixelLightCount", &QualityLevel::pixelLightCount);
    t.field("shadows", &QualityLevel::shadows);
    t.field("shadowResolution", &QualityLevel::shadowResolution);
    t.field("shadowDistance", &QualityLevel::shadowDistance);
    t.field("shadowCascades", &QualityLevel::shadowCascades);
    t.field("antiAliasing", &QualityLevel::antiAliasing);
    t.field("lodBias", &QualityLevel::lodBias);
    t.field("globalTextureMipmapLimit", &QualityLevel::globalTextureMipmapLimit);
    t.field("anisotropicFiltering", &QualityLevel::anisotropicFiltering);
    t.field("vSyncCount", &QualityLevel::vSyncCount);
    t.field("softParticles", &QualityLevel::softParticles);
}
PLATFORM_REGISTER_ASSET(QualitySettingsAsset, platform::Asset) {
    t.field("levels", &QualitySettingsAsset::levels);
    // An index into levels, checked against the list when state() loads it rather than here.
    t.field("defaultLevel", &QualitySettingsAsset::defaultLevel);
}
