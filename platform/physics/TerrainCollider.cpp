/*
 * Answers height, bounds and splat-weight queries on a height grid and hands that grid to the
 * physics world. The public arrays can be resized freely, so the queries recheck them through
 * hasHeights and hasSplatData and fall back to flat ground or zero weight. Positions are offsets
 * from the object's position alone. describe passes on a version number besides the sizes, so code
 * that edits samples in place must call markDataChanged for the version to move.
 */
#include "platform/physics/TerrainCollider.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/detail/WorldImpl.h"

#include <algorithm>
#include <cmath>

namespace platform {

// Two samples per side make the smallest cell, and the positive x and z sizes keep the divisions
// in sampleHeight valid. The product is taken in size_t so that a large resolution does not
// overflow int.
bool TerrainCollider::hasHeights() const {
    return resolution >= 2 && heights.size() == static_cast<size_t>(resolution) * static_cast<size_t>(resolution) &&
           size.x > 0 && size.z > 0;
}

bool TerrainCollider::hasSplatData() const {
    return alphamapWidth > 0 && alphamapHeight > 0 && alphamapLayers > 0 &&
           alphamaps.size() == static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight) *
                                   static_cast<size_t>(alphamapLayers);
}

bool TerrainCollider::hasData() const { return hasHeights() && hasSplatData(); }

float TerrainCollider::splatWeight(int row, int column, int layer) const {
    if (!hasSplatData() || row < 0 || column < 0 || layer < 0 || row >= alphamapHeight || column >= alphamapWidth ||
        layer >= alphamapLayers)
        return 0.0f;
    // With 4 columns and 3 layers, row 1, column 2, layer 1 gives (1·4 + 2)·3 + 1 = 19.
    const size_t index = (static_cast<size_t>(row) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(column)) *
                             static_cast<size_t>(alphamapLayers) +
                         static_cast<size_t>(layer);
    return alphamaps[index];
}

Vec3 TerrainCollider::terrainPosition() const { return object().position(); }

float TerrainCollider::sampleHeight(float x, float z) const {
    const Vec3 p = terrainPosition();
    if (!hasHeights()) return p.y;
    // Grid coordinates: with 5 samples over 100 m, a point 30 m from the corner gives u = 1.2,
    // that is cell 1 and fraction 0.2.
    const float u = (x - p.x) / size.x * static_cast<float>(resolution - 1);
    const float v = (z - p.z) / size.z * static_cast<float>(resolution - 1);
    // The negated comparisons also catch NaN, which must not reach the integer casts below.
    if (!(u >= 0.0f) || !(v >= 0.0f) || u > static_cast<float>(resolution - 1) || v > static_cast<float>(resolution - 1))
        return p.y;
    // On the far edge u equals resolution - 1; holding the cell at resolution - 2 gives a fraction
    // of 1 and keeps column c0 + 1 inside the array.
    const int c0 = std::min(static_cast<int>(u), resolution - 2), r0 = std::min(static_cast<int>(v), resolution - 2);
    const float fu = u - static_cast<float>(c0), fv = v - static_cast<float>(r0);
    auto h = [&](int r, int c) { return heights[static_cast<size_t>(r) * static_cast<size_t>(resolution) + static_cast<size_t>(c)]; };
    const float top = math::lerp(h(r0, c0), h(r0, c0 + 1), fu);
    const float bottom = math::lerp(h(r0 + 1, c0), h(r0 + 1, c0 + 1), fu);
    return p.y + math::lerp(top, bottom, fv) * size.y;
}

// Scans all the samples on each call. Without usable heights the box is flat at the object's y.
Bounds TerrainCollider::bounds() const {
    const Vec3 p = terrainPosition();
    float lo = 0.0f, hi = 0.0f;
    if (hasHeights()) {
        auto [mn, mx] = std::minmax_element(heights.begin(), heights.end());
        lo = *mn * size.y;
        hi = *mx * size.y;
    }
    Bounds b;
    b.setMinMax(Vec3(p.x, p.y + lo, p.z), Vec3(p.x + size.x, p.y + hi, p.z + size.z));
    return b;
}

// Measured against the bounding box, not the height surface.
Vec3 TerrainCollider::closestPoint(const Vec3& p) const { return bounds().closestPoint(p); }

void TerrainCollider::describe(physics_detail::ShapeDesc& out) const {
    out.kind = physics_detail::ShapeKind::Terrain;
    out.size = size;
    out.vertexCount = heights.size();
    // For a terrain this field carries the samples per side; a negative resolution becomes 0
    // instead of wrapping to a huge size_t.
    out.indexCount = static_cast<size_t>(std::max(resolution, 0));
    out.version = m_dataVersion;
    out.terrain = this;
}

PLATFORM_REGISTER_COMPONENT(TerrainCollider, Collider) {
    t.field("resolution", &TerrainCollider::resolution);
    t.field("size", &TerrainCollider::size);
    t.field("heights", &TerrainCollider::heights);
    t.field("alphamapWidth", &TerrainCollider::alphamapWidth);
    t.field("alphamapHeight", &TerrainCollider::alphamapHeight);
    t.field("alphamapLayers", &TerrainCollider::alphamapLayers);
    t.field("alphamaps", &TerrainCollider::alphamaps);
}

} // namespace platform
