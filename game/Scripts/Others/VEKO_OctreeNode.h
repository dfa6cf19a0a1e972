#pragma once
// One box of a vertex octree (see VEKO_Octree). Positions are in the mesh's
// local frame (m).
//
// bounds is the box the node was split from; contentMin/contentMax is the
// box of the vertices actually stored below the node, which the nearest
// query prunes by (it also covers vertices kept past the outer faces).

#include "platform/base/Ref.h"
#include "platform/math/Bounds.h"
#include "platform/render/MeshFilter.h"

#include <array>
#include <memory>
#include <vector>

class VEKO_OctreeNode {
public:
    VEKO_OctreeNode() = default;
    explicit VEKO_OctreeNode(const platform::Bounds& box) : bounds(box) {}

    bool IsLeaf() const { return children == nullptr; }
    bool HasContent() const { return hasContent; }
    // Grows the content box to hold the position.
    void AddContent(const platform::Vec3& position);
    // Squared distance (m²) from the point to the content box; 0 inside.
    float ContentSqrDistance(const platform::Vec3& point) const;

    platform::Ref<platform::MeshFilter> meshFilter; // the root only
    platform::Bounds bounds;
    platform::Vec3 contentMin;
    platform::Vec3 contentMax;
    bool hasContent = false;
    std::vector<platform::Vec3> vertices; // a leaf's own; empty in an inner node
    std::unique_ptr<std::array<VEKO_OctreeNode, 8>> children;
};
