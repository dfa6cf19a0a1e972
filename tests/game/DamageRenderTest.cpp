// A crashed car as the player sees it, drawn offscreen: after a 50 km/h hit
// on a wall the front bumper hangs from one end and the front is dented, so
// the picture of the front differs from the one before. With
// DAMAGE_SCREENSHOT set the picture after the crash is also written there
// (tools/make_damage_screenshot.sh makes docs/damage.png so).

#include "DemoRenderTest.h"

#include "Others/VEKO_DetachablePart.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

using namespace platform;

namespace {

class DamageRenderTest : public game_test::DemoRenderTest {
protected:
    DamageRenderTest() : DemoRenderTest("DAMAGE_SCREENSHOT") {}
    void SetUp() override {
        DemoRenderTest::SetUp();
        frames(10);
    }

    // From ahead and to the left of the car's front, looking at it.
    Image drawFront() {
        const Object& root = car->object();
        return draw(root.transformPoint(Vec3(-2.2f, 1.0f, 4.4f)), root.transformPoint(Vec3(-0.2f, 0.4f, 1.5f)));
    }
};

TEST_F(DamageRenderTest, ACrashedFrontShowsItsDentsAndAHangingBumper) {
    const Image before = drawFront();
    inputs->throttleInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return car->speed >= 50.0f; }, 20.0f));
    inputs->throttleInput = 0.0f;
    Object* wall = runtime->createObject("Wall");
    wall->setPosition(car->object().transformPoint(Vec3(0, 1.0f, 4.5f)));
    wall->addComponent<BoxCollider>()->size = Vec3(8, 2, 1);
    ASSERT_TRUE(runUntil([&] { return car->Rigid()->velocity().magnitude() < 0.5f; }, 3.0f));
    frames(60); // the bumper settles on its hinge
    runtime->destroyImmediate(wall); // out of the picture
    frames(1);

    Object* bumper = game_test::BodyPart(car->object(), "FrontBumper");
    ASSERT_NE(bumper, nullptr);
    const VEKO_DetachablePart* part = bumper->getComponent<VEKO_DetachablePart>();
    ASSERT_TRUE(part->IsLoose()) << part->strength;
    // It hangs from its left end: the right end has dropped.
    const Vec3 leftEnd = car->object().inverseTransformPoint(bumper->transformPoint(Vec3(0, 0, 0)));
    const Vec3 rightEnd = car->object().inverseTransformPoint(bumper->transformPoint(Vec3(1.5f, 0, 0)));
    EXPECT_LT(rightEnd.y, leftEnd.y - 0.1f);

    const Image after = drawFront();
    if (const char* shot = screenshotPath()) {
        EXPECT_TRUE(after.writePng(shot));
    }
    // The front of the car looks different: a good share of the picture changed.
    int changed = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x) {
            const Color a = before.pixel(x, y), b = after.pixel(x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.15f) ++changed;
        }
    EXPECT_GT(changed, after.width * after.height / 100);
}

} // namespace
