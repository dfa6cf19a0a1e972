/*
 * Checks an octree of vertices against a brute-force nearest search. Points drawn from fixed seeds
 * go one by one into a tree over a small cube, and the same points are scanned linearly, so both
 * must name the same vertex for a query. Other cases walk the tree's nodes directly to pin down
 * when a leaf splits, where its vertices go and how deep splitting may run.
 */
#include "Others/VEKO_Octree.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using platform::Bounds;
using platform::Vec3;

const Bounds kUnitBox(Vec3(), Vec3(2, 2, 2)); // -1..1 on every axis

// The answer of a plain scan: nearest, the first inserted on ties.
Vec3 LinearNearest(const std::vector<Vec3>& points, const Vec3& q) {
    // Matches the tree's answer when nothing is stored, so the random test can include a count of
    // 0.
    if (points.empty()) return Vec3();
    Vec3 best = points.front();
    // The strict comparison keeps the earlier point at equal distance; with <= the last one would
    // win.
    for (const Vec3& p : points)
        if ((p - q).sqrMagnitude() < (best - q).sqrMagnitude()) best = p;
    return best;
}

// The generator is taken by reference, so a later call for query points continues the sequence
// instead of repeating the stored points.
std::vector<Vec3> RandomPoints(std::mt19937& rng, size_t count, float spread) {
    std::uniform_real_distribution<float> d(-spread, spread);
    std::vector<Vec3> points(count);
    for (Vec3& p : points) p = Vec3(d(rng), d(rng), d(rng));
    return points;
}

// Counts leaves only: a vertex left behind in a split node would show up as missing.
size_t StoredCount(const VEKO_OctreeNode& node) {
    if (node.IsLeaf()) return node.vertices.size();
    size_t n = 0;
    for (const VEKO_OctreeNode& child : *node.children) n += StoredCount(child);
    return n;
}

TEST(OctreeTest, UpToFiveThousandVerticesStayInTheRootLeaf) {
    std::mt19937 rng(1);
    VEKO_Octree tree(kUnitBox);
    const std::vector<Vec3> points = RandomPoints(rng, 5000, 1.0f);
    for (const Vec3& p : points) tree.Insert(p);
    EXPECT_TRUE(tree.root.IsLeaf());
    EXPECT_EQ(tree.root.vertices, points); // in vertex order
    for (const Vec3& q : RandomPoints(rng, 50, 1.5f)) EXPECT_EQ(tree.FindNearestVertex(q), LinearNearest(points, q));
}

// One vertex over the limit splits the root; spread evenly, about 625 land in each child, far too
// few for a second split.
TEST(OctreeTest, TheFiveThousandAndFirstSplitsTheRootOnce) {
    std::mt19937 rng(2);
    VEKO_Octree tree(kUnitBox);
    const std::vector<Vec3> points = RandomPoints(rng, 5001, 1.0f);
    for (const Vec3& p : points) tree.Insert(p);
    ASSERT_FALSE(tree.root.IsLeaf());
    EXPECT_TRUE(tree.root.vertices.empty());
    EXPECT_EQ(tree.Depth(), 1);
    size_t total = 0;
    for (int i = 0; i < 8; ++i) {
        const VEKO_OctreeNode& child = (*tree.root.children)[static_cast<size_t>(i)];
        EXPECT_TRUE(child.IsLeaf());
        // Child i lies on the + side of x, y, z for bits 1, 2, 4.
        EXPECT_EQ(child.bounds.center.x > 0, (i & 1) != 0);
        EXPECT_EQ(child.bounds.center.y > 0, (i & 2) != 0);
        EXPECT_EQ(child.bounds.center.z > 0, (i & 4) != 0);
        for (const Vec3& v : child.vertices) EXPECT_TRUE(child.bounds.contains(v));
        total += child.vertices.size();
    }
    EXPECT_EQ(total, points.size());
    for (const Vec3& q : RandomPoints(rng, 50, 1.5f)) EXPECT_EQ(tree.FindNearestVertex(q), LinearNearest(points, q));
}

// The root is split first, so the outer points have to be routed to a child even where no child's
// box contains them, as with (3, 0, 0).
TEST(OctreeTest, VerticesOnOrPastTheOuterFacesAreStillStored) {
    VEKO_Octree tree(kUnitBox);
    std::mt19937 rng(3);
    std::vector<Vec3> points = RandomPoints(rng, 5001, 1.0f);
    for (const Vec3& p : points) tree.Insert(p);
    const Vec3 outside[] = {Vec3(1, 1, 1), Vec3(3, 0, 0), Vec3(-2, -2, 5)};
    for (const Vec3& p : outside) {
        tree.Insert(p);
        points.push_back(p);
    }
    EXPECT_EQ(StoredCount(tree.root), points.size());
    // The query lies 0.01 from p on its outer side in x for (1, 1, 1), so no random point inside
    // the cube can be nearer.
    for (const Vec3& p : outside) EXPECT_EQ(tree.FindNearestVertex(p + Vec3(0.01f, 0, 0)), p);
}

TEST(OctreeTest, TiesGoToTheFirstInsertedAndAcrossLeavesToTheLowerChild) {
    VEKO_Octree small(kUnitBox);
    small.Insert(Vec3(0.5f, 0, 0));
    small.Insert(Vec3(-0.5f, 0, 0));
    EXPECT_EQ(small.FindNearestVertex(Vec3()), Vec3(0.5f, 0, 0));

    VEKO_Octree split(kUnitBox);
    split.maxVerticesPerNode = 4;
    const Vec3 plusX(0.5f, 0.5f, 0.5f);    // child 7
    const Vec3 minusX(-0.5f, 0.5f, 0.5f);  // child 6
    split.Insert(plusX);
    split.Insert(minusX);
    // These bring the count to five, one over the limit of 4, and sit about 2.2 from the query,
    // too far to win against the two at 0.5.
    for (int i = 0; i < 3; ++i) split.Insert(Vec3(-0.9f, -0.9f, -0.9f)); // child 0
    ASSERT_FALSE(split.root.IsLeaf());
    EXPECT_EQ(split.FindNearestVertex(Vec3(0, 0.5f, 0.5f)), minusX); // inserted second, lower child
}

TEST(OctreeTest, AnEmptyTreeAnswersZero) {
    VEKO_Octree tree(kUnitBox);
    // The query is not zero, so a tree that merely returned the query would fail.
    EXPECT_EQ(tree.FindNearestVertex(Vec3(3, 4, 5)), Vec3());
}

TEST(OctreeTest, AtDepthTwentyALeafGrowsWithoutSplitting) {
    VEKO_Octree tree(kUnitBox);
    const Vec3 p(0.3f, 0.3f, 0.3f);
    // Equal points can't be separated: each split hands them all to the same child, so only the
    // depth limit ends the splitting.
    for (int i = 0; i < 5200; ++i) tree.Insert(p);
    EXPECT_EQ(tree.Depth(), 20);
    const VEKO_OctreeNode* node = &tree.root;
    while (!node->IsLeaf()) {
        const VEKO_OctreeNode* next = nullptr;
        // Follows the one child that holds anything, directly or further down; its siblings are
        // empty leaves.
        for (const VEKO_OctreeNode& child : *node->children)
            if (!child.vertices.empty() || !child.IsLeaf()) next = &child;
        ASSERT_NE(next, nullptr);
        node = next;
    }
    EXPECT_EQ(node->vertices.size(), 5200u);
}

TEST(OctreeTest, PrunedQueriesMatchALinearScanOnRandomSets) {
    std::mt19937 rng(4);
    for (size_t count : {0u, 1u, 7u, 6000u, 30000u}) {
        VEKO_Octree tree(kUnitBox);
        std::vector<Vec3> points = RandomPoints(rng, count, 1.1f); // some past the faces
        // Duplicates and grid points make ties.
        for (size_t i = 0; i + 1 < points.size(); i += 97) points[i + 1] = points[i];
        for (const Vec3& p : points) tree.Insert(p);
        // Queries reach to 2 on each axis, so many start outside the root's box, where pruning
        // must still not drop the nearest leaf.
        for (const Vec3& q : RandomPoints(rng, 200, 2.0f))
            ASSERT_EQ(tree.FindNearestVertex(q), LinearNearest(points, q)) << count << " points";
    }
}

} // namespace
