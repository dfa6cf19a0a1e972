// The interface's draw list: what it leaves out and how it groups.

#include "platform/render/DrawList2D.h"

#include <gtest/gtest.h>

namespace {

using platform::Color32;
using platform::DrawList2D;
using platform::DrawState2D;
using platform::DrawVertex2D;
using platform::Vec2;

const Vec2 kCorners[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
const Vec2 kUvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

TEST(DrawList2DTest, FullyTransparentShapesAreLeftOutAndSplitNothing) {
    DrawList2D list;
    const DrawState2D white;
    DrawState2D other;
    other.clipped = true;
    list.addQuad(kCorners, kUvs, Color32{255, 255, 255, 255}, white);
    list.addQuad(kCorners, kUvs, Color32{255, 0, 0, 0}, other); // invisible: would open a command
    list.addFan({{kCorners[0], kUvs[0], Color32{0, 0, 0, 0}}, {kCorners[1], kUvs[1], Color32{0, 0, 0, 0}},
                 {kCorners[2], kUvs[2], Color32{0, 0, 0, 0}}},
                other);
    list.addQuad(kCorners, kUvs, Color32{0, 0, 255, 1}, white); // faint but seen
    ASSERT_EQ(list.commands.size(), 1u);
    EXPECT_EQ(list.commands[0].indexCount, 12u);
    EXPECT_EQ(list.vertices.size(), 8u);
    // A fan with one visible corner is kept.
    list.addFan({{kCorners[0], kUvs[0], Color32{0, 0, 0, 0}}, {kCorners[1], kUvs[1], Color32{0, 0, 0, 0}},
                 {kCorners[2], kUvs[2], Color32{0, 0, 0, 9}}},
                other);
    EXPECT_EQ(list.commands.size(), 2u);
}

} // namespace
