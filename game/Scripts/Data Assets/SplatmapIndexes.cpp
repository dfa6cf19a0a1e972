/*
 * Registers the layer number, the element type of TerrainFrictions' list.
 */
#include "Data Assets/SplatmapIndexes.h"

#include "platform/core/TypeRegistry.h"

PLATFORM_REGISTER_STRUCT(SplatmapIndexes) {
    t.field("index", &SplatmapIndexes::index);
}
