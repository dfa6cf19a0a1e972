#pragma once
// Terrain texture layers that act as one physics material.

#include "Data Assets/SplatmapIndexes.h"

#include <vector>

namespace platform {
class PhysicsMaterial;
}

struct TerrainFrictions {
    platform::PhysicsMaterial* groundMaterial = nullptr;
    std::vector<SplatmapIndexes> splatmapIndexes;
};
