// A braking slide on asphalt as the player sees it, drawn offscreen: the
// locked wheels leave dark strips on the road behind the car. With
// SKIDMARKS_SCREENSHOT set the picture is also written there.

#include "DemoRenderTest.h"

#include "Others/VEKO_Skidmarks.h"
#include "Others/VEKO_SkidmarksManager.h"

#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"

using namespace platform;

namespace {

class SkidmarksRenderTest : public game_test::DemoRenderTest {
protected:
    SkidmarksRenderTest() : DemoRenderTest("SKIDMARKS_SCREENSHOT") {}
    void SetUp() override {
        DemoRenderTest::SetUp();
        frames(10);
    }
    void showMarks(bool shown) {
        for (VEKO_Skidmarks* s : runtime->findAllOfType<VEKO_Skidmarks>(true))
            if (auto* r = s->object().getComponent<MeshRenderer>()) r->setEnabled(shown);
    }
};

TEST_F(SkidmarksRenderTest, ABrakingSlideLeavesDarkStripsBehindTheWheels) {
    inputs->throttleInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return car->speed >= 60.0f; }, 20.0f));
    inputs->throttleInput = 0.0f;
    inputs->brakeInput = 1.0f;
    inputs->handbrakeInput = 1.0f;
    const Vec3 from = car->object().position();
    ASSERT_TRUE(runUntil([&] { return car->Rigid()->velocity().magnitude() < 0.5f; }, 8.0f));
    frames(2); // the last rebuild
    const Vec3 to = car->object().position();
    int sections = 0;
    for (VEKO_Skidmarks* s : runtime->findAllOfType<VEKO_Skidmarks>(true)) sections += s->numMarks;
    EXPECT_GT(sections, 10);

    // From above and behind the car, looking down on the path of the slide.
    const Vec3 mid = (from + to) * 0.5f;
    const Vec3 eye = mid + Vec3(0, 14, 0) + (from - to).normalized() * 6.0f;
    const Image marked = draw(eye, mid);
    if (const char* shot = screenshotPath()) {
        EXPECT_TRUE(marked.writePng(shot));
    }
    showMarks(false);
    const Image plain = draw(eye, mid);
    int darker = 0;
    for (int y = 0; y < marked.height; ++y)
        for (int x = 0; x < marked.width; ++x) {
            const Color a = marked.pixel(x, y), b = plain.pixel(x, y);
            const float la = a.r + a.g + a.b, lb = b.r + b.g + b.b;
            if (la < lb - 0.15f) ++darker;
        }
    EXPECT_GT(darker, marked.width * marked.height / 200);
}

} // namespace
