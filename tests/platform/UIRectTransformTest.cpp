// Anchors, pivots, canvas scaling and screen-to-local conversion.

#include "UITestSupport.h"

using namespace platform;
using namespace platform::ui;
using testing_support::expectRect;
using testing_support::UITest;

namespace {

// Layout results are checked as screen rectangles, measured in pixels from the bottom-left corner,
// while anchors, offsets, canvas scaling and rotation change. Each table row is built once under
// the fixture's canvas and read at two screen sizes, so its rectangle has to follow the screen
// without being rebuilt. The later tests change the canvas scale rule, nest and turn rectangles,
// and convert screen points back to local ones.
struct AnchorCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect at800x600;   // screen pixels, reference resolution (scale 1)
    Rect at1600x1200; // screen pixels, scale 2
};

TEST_F(UITest, AnchorsAndPivotsGiveScreenRectanglesAtTwoScreenSizes) {
    const AnchorCase cases[] = {
        {"centre", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {350, 275, 100, 50}, {700, 550, 200, 100}},
        {"bottom-left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}, {20, 40, 200, 100}},
        {"top-right, pivot top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}, {690, 540, 100, 50}, {1380, 1080, 200, 100}},
        {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 780, 560}, {20, 40, 1560, 1120}},
        {"stretched across the top", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, {0, 520, 800, 80}, {0, 1040, 1600, 160}},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = rect(nullptr, c.name, {0, 0}, c.position, c.size, c.pivot);
        // The helper placed both anchors at one point; spreading them makes the size an addition
        // to the anchor span. With full stretch at 800 wide, a size of -20 gives 780, leaving 10
        // on either side of the centred pivot.
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        // Set again for every row, since the previous one left the screen at 1600x1200.
        Screen::setSize(800, 600);
        const Rect a = rt->worldRect();
        expectRect(a, c.at800x600.x, c.at800x600.y, c.at800x600.width, c.at800x600.height);
        Screen::setSize(1600, 1200);
        const Rect b = rt->worldRect();
        expectRect(b, c.at1600x1200.x, c.at1600x1200.y, c.at1600x1200.width, c.at1600x1200.height);
    }
}

TEST_F(UITest, ScaleWithScreenSizeBlendsWidthAndHeightInLogSpace) {
    Screen::setSize(1600, 600); // twice as wide, as tall
    // Expand: the reference rectangle fits whichever way the screen is off its aspect.
    EXPECT_NEAR(canvas->scaleFactor(), 1.0f, 1e-5f);
    Screen::setSize(400, 600); // half as wide
    // The smaller ratio wins: 400/800 is 0.5 and 600/600 is 1. Dividing the screen width by 0.5
    // gives a canvas 800 units wide, so the reference still fits.
    EXPECT_NEAR(canvas->scaleFactor(), 0.5f, 1e-5f);
    EXPECT_GE(canvas->canvasSize().x, canvas->referenceResolution.x - 1e-3f);
    Screen::setSize(1600, 600);
    canvas->screenMatchMode = Canvas::ScreenMatchMode::MatchWidthOrHeight;
    canvas->matchWidthOrHeight = 0;
    EXPECT_NEAR(canvas->scaleFactor(), 2.0f, 1e-5f);
    canvas->matchWidthOrHeight = 1;
    EXPECT_NEAR(canvas->scaleFactor(), 1.0f, 1e-5f);
    canvas->matchWidthOrHeight = 0.5f;
    // The width ratio is 2 and the height ratio 1. Halfway between their logarithms lies the
    // square root of 2, about 1.414, where a plain average would give 1.5.
    EXPECT_NEAR(canvas->scaleFactor(), std::sqrt(2.0f), 1e-5f);
    canvas->scaleMode = Canvas::ScaleMode::ConstantPixelSize;
    canvas->constantScaleFactor = 1.5f;
    EXPECT_NEAR(canvas->scaleFactor(), 1.5f, 1e-5f);
    // The canvas rectangle always covers the screen.
    expectRect(rectOf(*canvasObject)->worldRect(), 0, 0, 1600, 600);
}

TEST_F(UITest, NestedRectanglesRotationAndScreenToLocal) {
    // The canvas centre is (400, 300), so the panel is centred at (500, 300) and covers x 400 to
    // 600 and y 250 to 350.
    RectTransform* panel = rect(nullptr, "panel", {0.5f, 0.5f}, {100, 0}, {200, 100});
    RectTransform* child = rect(&panel->object(), "child", {1, 1}, {0, 0}, {20, 20}, {1, 1});
    // Child's top-right corner sits on the panel's top-right corner.
    expectRect(child->worldRect(), 580, 330, 20, 20);

    Vec2 local;
    ASSERT_TRUE(panel->screenPointToLocal({500, 300}, local)); // panel centre
    EXPECT_NEAR(local.x, 0, 1e-4f);
    EXPECT_NEAR(local.y, 0, 1e-4f);

    // A quarter turn counter-clockwise about the pivot: the panel's right edge points up.
    panel->setRotation(90);
    EXPECT_NEAR(panel->rotation(), 90, 1e-3f);
    expectRect(panel->worldRect(), 450, 200, 100, 200, 1e-2f);
    // This point is 90 pixels above the pivot. Undoing the quarter turn lays that offset along the
    // panel's own x axis, giving (90, 0).
    ASSERT_TRUE(panel->screenPointToLocal({500, 390}, local));
    EXPECT_NEAR(local.x, 90, 1e-2f);
    EXPECT_NEAR(local.y, 0, 1e-2f);
    EXPECT_TRUE(panel->containsScreenPoint({500, 390}));
    // Inside the panel before the turn, but the turned panel only spans x 450 to 550.
    EXPECT_FALSE(panel->containsScreenPoint({590, 300}));

    // Collapsed scale: no conversion.
    panel->object().setLocalScale({0, 0, 1});
    EXPECT_FALSE(panel->screenPointToLocal({500, 300}, local));
}

TEST_F(UITest, OffsetsAndEdgeInsetsMoveTheRightCorners) {
    RectTransform* rt = rect(nullptr, "r", {0, 0}, {0, 0}, {0, 0});
    rt->anchorMax = {1, 1};
    // Offsets are measured from the anchors, so the anchors must be spread first. The corners land
    // at (10, 20) and (770, 560).
    rt->setOffsetMin({10, 20});
    rt->setOffsetMax({-30, -40});
    expectRect(rt->worldRect(), 10, 20, 760, 540);

    // Each call fixes one axis: the right edge lies at 800 - 5 = 795 and the left at 745, then the
    // top at 600 - 15 = 585 and the bottom at 560.
    rt->setInsetAndSizeFromParentEdge(RectTransform::Edge::Right, 5, 50);
    rt->setInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 15, 25);
    expectRect(rt->worldRect(), 745, 560, 50, 25);

    rt->setLocalPosition({0, 0}); // pivot to the canvas centre
    EXPECT_NEAR(rt->position().x, 400, 1e-3f);
    EXPECT_NEAR(rt->position().y, 300, 1e-3f);
}

} // namespace
