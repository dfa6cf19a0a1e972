/*
 * Stores vertices in a tree of boxes and finds the one nearest to a point. Insert passes a vertex
 * down to a leaf and splits leaves that grow too full, while each node on the way takes it into
 * its content box. FindNearestVertex first makes a quick descent for an upper bound and then walks
 * the tree, skipping nodes whose content box lies too far away.
 */
#include "Others/VEKO_Octree.h"

#include <limits>

using platform::Vec3;

// Takes only the bounds from the mesh; the vertices still have to be passed to Insert.
VEKO_Octree::VEKO_Octree(platform::MeshFilter* meshFilter) {
    if (!meshFilter) return;
    root.meshFilter = meshFilter;
    if (const platform::Mesh* mesh = meshFilter->sharedMesh()) root.bounds = mesh->bounds();
}

VEKO_Octree::VEKO_Octree(const platform::Bounds& rootBounds) : root(rootBounds) {}

void VEKO_Octree::Insert(const Vec3& vertex) {
    Insert(root, vertex, 0);
    ++m_count;
}

void VEKO_Octree::Insert(VEKO_OctreeNode& node, const Vec3& vertex, int depth) {
    // Done on every node along the path, because the search prunes by content box and a vertex can
    // lie outside node.bounds.
    node.AddContent(vertex);
    if (node.IsLeaf()) {
        node.vertices.push_back(vertex);
        // maxDepth stops the splitting: many equal vertices all fall into the same child, so a
        // leaf at that depth may hold more than maxVerticesPerNode.
        if (static_cast<int>(node.vertices.size()) > maxVerticesPerNode && depth < maxDepth) {
            Subdivide(node);
            std::vector<Vec3> moved;
            // The new vertex is among the moved ones, so the loop places it too. The node has
            // children by now, so those calls descend instead of filling it again.
            moved.swap(node.vertices);
            for (const Vec3& v : moved) {
                // The content box already holds them; pass each straight down.
                Insert(node, v, depth);
            }
        }
        return;
    }
    auto& children = *node.children;
    VEKO_OctreeNode* target = nullptr;
    for (VEKO_OctreeNode& child : children) {
        if (child.bounds.contains(vertex)) {
            target = &child;
            break;
        }
    }
    if (!target) {
        // Past the outer faces: keep it in the nearest child instead of losing it.
        float best = std::numeric_limits<float>::infinity();
        for (VEKO_OctreeNode& child : children) {
            const float d = child.bounds.sqrDistance(vertex);
            if (d < best) {
                best = d;
                target = &child;
            }
        }
    }
    Insert(*target, vertex, depth + 1);
}

void VEKO_Octree::Subdivide(VEKO_OctreeNode& node) {
    if (!node.IsLeaf()) return;
    node.children = std::make_unique<std::array<VEKO_OctreeNode, 8>>();
    const Vec3 half = node.bounds.extents * 0.5f;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose the x, y and z side: i = 5 gives +x, -y, +z. With parent
        // extents of 4 the child centres lie 2 away on each axis.
        const Vec3 offset((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
        VEKO_OctreeNode& child = (*node.children)[static_cast<size_t>(i)];
        child.bounds.center = node.bounds.center + offset;
        child.bounds.extents = half;
    }
}

namespace {

struct Search {
    Vec3 point;
    float bestSq = std::numeric_limits<float>::infinity();
    const Vec3* best = nullptr;
    float bound = std::numeric_limits<float>::infinity(); // a vertex at most this far (squared) exists

    void walk(const VEKO_OctreeNode& node) {
        if (!node.HasContent()) return;
        const float boxSq = node.ContentSqrDistance(point);
        // A box at exactly the best distance may only hold ties, which lose.
        if (boxSq >= bestSq || boxSq > bound) return;
        if (node.IsLeaf()) {
            for (const Vec3& v : node.vertices) {
                const float sq = (v - point).sqrMagnitude();
                if (sq < bestSq) {
                    bestSq = sq;
                    best = &v;
                }
            }
            return;
        }
        for (const VEKO_OctreeNode& child : *node.children) walk(child);
    }
};

// A first bound: the nearest vertex of the leaf found by descending towards
// the point, so the ordered walk can prune from its first child on.
float DescentBound(const VEKO_OctreeNode& root, const Vec3& point) {
    const VEKO_OctreeNode* node = &root;
    while (!node->IsLeaf()) {
        const VEKO_OctreeNode* next = nullptr;
        float best = std::numeric_limits<float>::infinity();
        for (const VEKO_OctreeNode& child : *node->children) {
            if (!child.HasContent()) continue;
            const float d = child.ContentSqrDistance(point);
            if (d < best) {
                best = d;
                next = &child;
            }
        }
        if (!next) return std::numeric_limits<float>::infinity();
        node = next;
    }
    float bound = std::numeric_limits<float>::infinity();
    for (const Vec3& v : node->vertices) bound = std::min(bound, (v - point).sqrMagnitude());
    return bound;
}

int LeafDepth(const VEKO_OctreeNode& node) {
    if (node.IsLeaf()) return 0;
    int deepest = 0;
    for (const VEKO_OctreeNode& child : *node.children) deepest = std::max(deepest, LeafDepth(child));
    return deepest + 1;
}

} // namespace

// An empty tree gives the zero vector. The descent alone is not enough: it can end in a leaf
// beside the one that holds the nearest vertex.
Vec3 VEKO_Octree::FindNearestVertex(const Vec3& point) const {
    Search search{point};
    search.bound = DescentBound(root, point);
    search.walk(root);
    return search.best ? *search.best : Vec3();
}

int VEKO_Octree::Depth() const { return LeafDepth(root); }
