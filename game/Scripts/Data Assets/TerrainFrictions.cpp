/*
 * Registers a physics material together with the list of terrain layers that count as it.
 */
#include "Data Assets/TerrainFrictions.h"

#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsMaterial.h"

PLATFORM_REGISTER_STRUCT(TerrainFrictions) {
    t.field("groundMaterial", &TerrainFrictions::groundMaterial);
    t.field("splatmapIndexes", &TerrainFrictions::splatmapIndexes);
}
