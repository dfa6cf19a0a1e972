#pragma once
// Vertex positions of one body mesh in an octree of axis-aligned boxes, in
// the mesh's local frame (m), answering "which stored vertex is nearest to
// this point". Built once from the mesh as it is and never updated.
//
// A leaf holds up to maxVerticesPerNode positions; one more splits it into
// 8 children (child i: +x when bit 1 of i is set, +y for bit 2, +z for bit
// 4), unless it sits at maxDepth. An inner node passes a position to the
// first child whose box holds it (faces included), or to the nearest child
// when none does, so every inserted position is stored.
//
// The nearest query gives the answer of a full walk over the children in
// index order with a strictly-nearer rule (ties: the first inserted within
// a leaf, the lower child index across leaves), pruning boxes that cannot
// hold a vertex as near as the best so far.

#include "Others/VEKO_OctreeNode.h"

class VEKO_Octree {
public:
    VEKO_Octree() = default;
    // The root's box is the mesh's local bounds; nothing is inserted here.
    explicit VEKO_Octree(platform::MeshFilter* meshFilter);
    explicit VEKO_Octree(const platform::Bounds& rootBounds);

    void Insert(const platform::Vec3& vertex);
    // The zero vector when nothing is stored.
    platform::Vec3 FindNearestVertex(const platform::Vec3& point) const;
    void Subdivide(VEKO_OctreeNode& node);

    size_t Count() const { return m_count; }
    int Depth() const; // of the deepest leaf; 0 for the root alone

    VEKO_OctreeNode root;
    int maxDepth = 20;
    int maxVerticesPerNode = 5000;

private:
    void Insert(VEKO_OctreeNode& node, const platform::Vec3& vertex, int depth);
    size_t m_count = 0;
};
