#pragma once
// Per-surface wheel friction, volume, particles, sound and skidmark.
// Entry 0 of frictions is the default surface.

#include "Data Assets/GroundMaterialFrictions.h"
#include "Data Assets/TerrainFrictions.h"

#include "platform/base/Ref.h"
#include "platform/data/Asset.h"

#include <vector>

class VEKO_GroundMaterials : public platform::Asset {
    PLATFORM_ASSET(VEKO_GroundMaterials)
public:
    using GroundMaterialFrictions = ::GroundMaterialFrictions;
    using TerrainFrictions = ::TerrainFrictions;

    // The loaded asset "VEKO_GroundMaterials"; none when missing.
    static VEKO_GroundMaterials* Instance();
    // Authoring aid: gives every ground-particle template that lacks one a
    // wheel-slip emitter.
    void CheckWheelPrefabsForMissingScript();

    static inline platform::Ref<VEKO_GroundMaterials> instance;
    int instanceId = 0;
    std::vector<GroundMaterialFrictions> frictions;
    std::vector<TerrainFrictions> terrainFrictions;
};
