#pragma once
// Static height-field ground with texture splat weights.
//
// The terrain spans x in [p.x, p.x + size.x] and z in [p.z, p.z + size.z]
// from its object's position p (rotation and scale are not applied).
// heights is resolution x resolution samples, row-major: row = z index,
// column = x index, each 0..1 of size.y above p.y. alphamaps is
// alphamapHeight rows x alphamapWidth columns x alphamapLayers weights,
// index (row * alphamapWidth + column) * alphamapLayers + layer.
// Static only: on a body it is kept static with a warning.

#include "platform/physics/Collider.h"

#include <vector>

namespace platform {

class TerrainCollider : public Collider {
    PLATFORM_COMPONENT(TerrainCollider)
public:
    int resolution = 0;              // samples per side, >= 2 for a usable terrain
    Vec3 size = Vec3(100, 10, 100);  // extent (m); y is the height of a sample of 1
    std::vector<float> heights;      // resolution² values, 0..1

    int alphamapWidth = 0;           // splat columns (along x)
    int alphamapHeight = 0;          // splat rows (along z)
    int alphamapLayers = 0;          // texture layers per cell
    std::vector<float> alphamaps;    // weights, 0..1

    // Weight of layer at (row, column); 0 outside the map.
    float splatWeight(int row, int column, int layer) const;
    // Heights and splat weights sized consistently with the counts above.
    bool hasData() const;
    bool hasHeights() const;
    bool hasSplatData() const;
    Vec3 terrainPosition() const;     // the terrain's minimum corner (m)
    // World height of the surface at (x, z), bilinear; terrainPosition().y outside.
    float sampleHeight(float x, float z) const;
    void markDataChanged() { ++m_dataVersion; markShapeChanged(); }

    Bounds bounds() const override;
    Vec3 closestPoint(const Vec3& p) const override;
    void describe(physics_detail::ShapeDesc& out) const override;

private:
    uint64_t m_dataVersion = 0;
};

} // namespace platform
