// The follow camera: made as the main camera when the scene has none, behind
// and above its target along the target's heading, level when the target
// pitches, easing after the first frame.

#include "TestRuntime.h"

#include "Camera/SimpleFollowCamera.h"

#include "platform/core/Object.h"
#include "platform/render/Camera.h"

namespace {

using namespace platform;

class SimpleFollowCameraTest : public testing_support::RuntimeTest {};

TEST_F(SimpleFollowCameraTest, SitsBehindTheHeadingAndLooksAtTheTarget) {
    Object* car = runtime->createObject("Car");
    car->setPosition(Vec3(10, 0, 5));
    SimpleFollowCamera* follow = SimpleFollowCamera::Create(*car);
    ASSERT_NE(follow, nullptr);
    ASSERT_EQ(Camera::main(), follow->object().getComponent<Camera>());
    EXPECT_EQ(SimpleFollowCamera::Create(*car), follow); // one camera, not two

    struct Case {
        Vec3 euler;   // degrees of the car
        Vec3 behind;  // expected unit offset of the camera in the ground plane
    };
    for (const Case c : {Case{Vec3(0, 0, 0), Vec3(0, 0, -1)}, Case{Vec3(0, 90, 0), Vec3(-1, 0, 0)},
                         Case{Vec3(-20, 180, 0), Vec3(0, 0, 1)}}) { // nose up: the camera stays level
        car->setEulerAngles(c.euler);
        follow->positionDamping = 0.0f;
        frames(1);
        const Vec3 at = follow->object().position();
        const Vec3 expected = car->position() + c.behind * follow->distance + Vec3(0, follow->height, 0);
        EXPECT_NEAR(at.x, expected.x, 1e-3f) << c.euler.y;
        EXPECT_NEAR(at.y, expected.y, 1e-3f) << c.euler.y;
        EXPECT_NEAR(at.z, expected.z, 1e-3f) << c.euler.y;
        const Vec3 look = car->position() + Vec3(0, follow->lookHeight, 0) - at;
        const Vec3 forward = follow->object().forward();
        const float len = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
        EXPECT_NEAR(forward.x * look.x / len + forward.y * look.y / len + forward.z * look.z / len, 1.0f, 1e-3f);
    }
}

TEST_F(SimpleFollowCameraTest, EasesTowardsTheGoalAfterSnappingOnce) {
    Object* car = runtime->createObject("Car");
    SimpleFollowCamera* follow = SimpleFollowCamera::Create(*car);
    frames(1);
    const float startZ = follow->object().position().z;
    car->setPosition(Vec3(0, 0, 10)); // a jump forward
    frames(1, 0.02f);
    const float movedZ = follow->object().position().z;
    EXPECT_GT(movedZ, startZ);
    EXPECT_LT(movedZ, startZ + 10.0f); // not there yet
    frames(200, 0.02f);
    EXPECT_NEAR(follow->object().position().z, 10.0f - follow->distance, 1e-2f);
}

TEST_F(SimpleFollowCameraTest, TargetDestroyedLeavesTheCameraWhereItWas) {
    Object* car = runtime->createObject("Car");
    SimpleFollowCamera* follow = SimpleFollowCamera::Create(*car);
    frames(1);
    const Vec3 before = follow->object().position();
    runtime->destroyImmediate(car);
    frames(2);
    EXPECT_EQ(follow->object().position(), before);
}

} // namespace
