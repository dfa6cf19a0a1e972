// Wheel blur on the authored CityHatch: one disc per wheel, blur that
// follows the wheel speed, the shown spin, and the reset on enabling.

#include "GameTest.h"

#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_WheelBlur.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/physics/WheelCollider.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

using namespace platform;

namespace {

constexpr float kRpmToSpin = 2.0f * 3.14159265f / 60.0f; // rad/s per RPM

class WheelBlurTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        car = carOnGround();
        ASSERT_NE(car, nullptr);
        runtime->tick(0.02f);
        blur = car->OtherAddonsManager()->_wheelBlur.get();
        ASSERT_NE(blur, nullptr);
    }
    // Late frames of 20 ms with every wheel held at rpm.
    void spin(float rpm, int count) {
        for (int i = 0; i < count; ++i) {
            for (const auto& w : car->AllWheelColliders()) w->WheelCollider()->state().spin = rpm * kRpmToSpin;
            static_cast<Component&>(*blur).onLateFrame();
        }
    }
    float shown(size_t i) { return blur->wheelBlurRenderers[i].blurredWheel->material()->getFloat("_BlurIntensity"); }

    VEKO_CarController* car = nullptr;
    VEKO_WheelBlur* blur = nullptr;
};

TEST_F(WheelBlurTest, OneDiscPerWheelUnderTheAddOn) {
    ASSERT_EQ(blur->wheelBlurRenderers.size(), car->AllWheelColliders().size());
    EXPECT_EQ(blur->object().childCount(), blur->wheelBlurRenderers.size());
    for (const VEKO_WheelBlur::Wheel& w : blur->wheelBlurRenderers) {
        ASSERT_NE(w.blurredWheel.get(), nullptr);
        EXPECT_NE(&w.blurredWheel->object(), &blur->object());
    }
    blur->CreateRenderers(); // again: the old discs go
    EXPECT_EQ(blur->object().childCount(), blur->wheelBlurRenderers.size());
}

TEST_F(WheelBlurTest, BlurSettlesAtTheWheelSpeedOver2000Rpm) {
    struct Case {
        float rpm, blur;
    } cases[] = {{1000, 0.5f}, {-1000, 0.5f}, {2000, 1.0f}, {3000, 1.5f}, {0, 0.0f}};
    for (const Case& c : cases) {
        spin(c.rpm, 30);
        for (size_t i = 0; i < blur->blurIntensity.size(); ++i) {
            EXPECT_NEAR(blur->blurIntensity[i], c.blur, 1e-3f) << c.rpm;
            EXPECT_NEAR(shown(i), c.blur, 1e-3f) << c.rpm;
        }
    }
    // It fades rather than jumps: one frame from 0 to 1000 RPM moves dt × smoothness of the way.
    spin(1000, 1);
    EXPECT_NEAR(blur->blurIntensity[0], 0.5f * 0.02f * 20.0f, 1e-4f);
}

TEST_F(WheelBlurTest, TheDiscTurnsAFifthOfTheWheelTimesTheSpinFactor) {
    spin(500, 1);
    VEKO_WheelBlur::Wheel& w = blur->wheelBlurRenderers[0];
    EXPECT_NEAR(w.wheelRPM, 600.0f * 0.02f, 1e-3f);
    Object* root = w.blurredWheel->object().parent();
    ASSERT_EQ(root->parent(), &blur->object());
    // The root turns about the car's right axis by the shown angle (no steer, no camber here).
    const float steer = w.wheelCollider->WheelCollider()->steerAngle;
    const Quat expected = car->object().rotation() * Quat::euler(600.0f * 0.02f * blur->rotationSpeed, steer, 0.0f);
    const Quat camber = Quat::angleAxis(root->localPosition().x > 0 ? w.wheelCollider->camber : -w.wheelCollider->camber,
                                        car->object().forward());
    EXPECT_LT(Quat::angle(root->rotation(), camber * expected), 0.01f);
    // Each side sits outward of its wheel by offset.
    for (const VEKO_WheelBlur::Wheel& e : blur->wheelBlurRenderers) {
        const float wheelX = car->object().inverseTransformPoint(e.wheelCollider->wheelModel->position()).x;
        const float discX = car->object().inverseTransformPoint(e.blurredWheel->object().parent()->position()).x;
        EXPECT_NEAR(std::abs(discX) - std::abs(wheelX), blur->offset.x, 1e-3f);
        EXPECT_NEAR(e.blurredWheel->object().localScale().x, blur->scale, 1e-6f);
    }
}

// A steady wheel writes its blur once; small steps are held back but a step,
// or a write by anyone else, shows again.
TEST_F(WheelBlurTest, SteadyBlurIsWrittenOnceAndRewrittenWhenItStepsOrIsTouched) {
    spin(1000, 40);
    platform::Material* material = blur->wheelBlurRenderers[0].blurredWheel->material();
    const uint64_t settled = material->version();
    spin(1000, 5);
    EXPECT_EQ(material->version(), settled) << "a steady blur is written again";
    spin(1000.5f, 1); // a change of 1/4000: not shown
    EXPECT_EQ(material->version(), settled);
    spin(1100, 1);
    EXPECT_GT(shown(0), 0.5f + 0.5f * VEKO_WheelBlur::kBlurStep);
    material->setFloat("_BlurIntensity", 0.0f);
    spin(1100, 1);
    EXPECT_NEAR(shown(0), blur->blurIntensity[0], 1e-6f);
}

TEST_F(WheelBlurTest, EnablingResetsSpinAndShownBlurButKeepsTheStoredBlur) {
    spin(2000, 30);
    ASSERT_GT(blur->wheelBlurRenderers[0].wheelRPM, 0.0f);
    blur->setEnabled(false);
    for (size_t i = 0; i < blur->wheelBlurRenderers.size(); ++i) {
        EXPECT_EQ(blur->wheelBlurRenderers[i].wheelRPM, 0.0f);
        EXPECT_EQ(shown(i), 0.0f);
        EXPECT_NEAR(blur->blurIntensity[i], 1.0f, 1e-3f);
    }
    blur->setEnabled(true);
    spin(2000, 1);
    EXPECT_NEAR(shown(0), 1.0f, 1e-3f) << "fading resumes from the stored value";
}

} // namespace
