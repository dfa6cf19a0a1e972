// Every authored car leans its body in a corner on the demo ground while its
// physics body keeps its shape, and what hangs on the leaning body (lamps,
// doors, paint) still works.

#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Camera/VEKO_Camera.h"
#include "Camera/VEKO_HoodCamera.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "OpenDoor.h"
#include "Others/VEKO_BodyTilt.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_PaintManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Scenes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace {

using platform::Object;
using platform::Quat;
using platform::Vec3;

constexpr float kStep = 0.02f; // s

bool isUnder(const Object& o, const Object& ancestor) {
    for (const Object* p = &o; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

class BodyLeanDrivingTest : public game_test::GameTest, public ::testing::WithParamInterface<std::string> {
protected:
    VEKO_CarController* start() {
        if (!platform::Scenes::loadImmediate("Demo")) return nullptr;
        const Object* spawn = runtime->findWithTag("SpawnPoint");
        const Object* prototype = platform::Resources::loadTemplate(GetParam());
        if (!spawn || !prototype) return nullptr;
        inputs = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(inputs);
        return VEKO::SpawnVKO(prototype, spawn->position(), spawn->rotation(), true, true, true);
    }
    std::shared_ptr<VEKO_Inputs> inputs;
};

TEST_P(BodyLeanDrivingTest, TheBodyRollsInACornerWhileThePhysicsBodyKeepsItsShape) {
    VEKO_CarController* car = start();
    ASSERT_NE(car, nullptr);
    runtime->tick(kStep); // the lean takes the body at the car's first frame
    VEKO_OtherAddons* addons = car->OtherAddonsManager();
    ASSERT_NE(addons, nullptr);
    VEKO_BodyTilt* tilt = addons->BodyTilt();
    ASSERT_NE(tilt, nullptr) << "the lean is an add-on of the car";
    Object* root = tilt->_tiltRoot();
    ASSERT_NE(root, nullptr);
    Object* body = game_test::BodyPart(car->object(), "Body");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(isUnder(*body, *root)) << "the body meshes lean";

    inputs->throttleInput = 0.6f;
    inputs->steerInput = 0.6f;
    for (int i = 0; i < 200; ++i) runtime->tick(kStep);
    platform::Rigidbody* rb = car->Rigid();
    const float yawRate = car->object().inverseTransformDirection(rb->angularVelocity()).y; // rad/s
    ASSERT_GT(car->speed, 15.0f) << "km/h: the car drives the corner";
    ASSERT_GT(std::abs(yawRate), 0.3f) << "the car turns";

    // The roll follows the yaw rate (forwards: its sign) and the tilt root shows it.
    const float roll = tilt->_currentTiltEuler.z;
    EXPECT_GT(std::abs(roll), 1.0f) << "degrees";
    EXPECT_EQ(roll > 0.0f, yawRate > 0.0f);
    EXPECT_TRUE(Quat::sameRotation(root->localRotation(), Quat::euler(tilt->_currentTiltEuler.x, 0, roll)));
    const float lean = Vec3::angle(body->up(), car->object().up());
    EXPECT_NEAR(lean, std::hypot(tilt->_currentTiltEuler.x, roll), 0.2f) << "the body leans on the car, by the lean";

    // The car's own colliders stay on the car, off the leaning body; a part with a body of
    // its own (a door, a bumper) keeps its colliders.
    for (platform::Collider* c : car->object().getComponentsInChildren<platform::Collider>(true)) {
        if (c->attachedRigidbody() == rb) {
            EXPECT_FALSE(isUnder(c->object(), *root)) << c->object().name() << " leans with the body";
        }
    }
    Object* bumper = game_test::BodyPart(car->object(), "FrontBumper");
    ASSERT_NE(bumper, nullptr);
    EXPECT_FALSE(bumper->getComponentsInChildren<platform::Collider>(true).empty());

    // Lamps: still the car's, on the leaning body, and the brake lights them.
    VEKO_Lights* lights = car->Lights();
    ASSERT_NE(lights, nullptr);
    ASSERT_FALSE(lights->lights.empty());
    for (const auto& lamp : lights->lights) {
        ASSERT_TRUE(lamp);
        EXPECT_TRUE(isUnder(lamp->object(), *root)) << lamp->object().name();
    }
    inputs->throttleInput = 0.0f;
    inputs->brakeInput = 1.0f;
    for (int i = 0; i < 10; ++i) runtime->tick(kStep);
    for (VEKO_Light* lamp : lights->Brakelights())
        EXPECT_GT(lamp->GetLight()->intensity, 0.5f) << lamp->object().name();

    // Doors open on the leaning body.
    OpenDoor* doors = car->object().getComponentInChildren<OpenDoor>(true);
    ASSERT_NE(doors, nullptr);
    ASSERT_FALSE(doors->doors.empty());
    const OpenDoor::DoorData& door = doors->doors.front();
    ASSERT_TRUE(door.door);
    doors->RequestToggle(0);
    for (int i = 0; i < 15; ++i) runtime->tick(kStep);
    EXPECT_TRUE(Quat::sameRotation(door.door->localRotation(), door.openRotation))
        << "the door stands open";

    // Paint reaches the leaning body.
    auto* paint = car->object().getComponentInChildren<VEKO_VehicleUpgrade_PaintManager>(true);
    ASSERT_NE(paint, nullptr);
    const platform::Color blue(0.1f, 0.2f, 0.9f, 0.5f);
    ASSERT_TRUE(paint->PaintWithoutSave(blue, 0.3f, 0.4f));
    const platform::Material* bodyPaint = body->getComponent<platform::MeshRenderer>()->sharedMaterial();
    ASSERT_NE(bodyPaint, nullptr);
    EXPECT_EQ(bodyPaint->getColor("_DiffuseColor"), blue);
}

// In the hood view the camera leans with the body: the cockpit holds still in
// view while the car corners, and the view rolls against the road instead.
TEST_P(BodyLeanDrivingTest, TheHoodViewLeansWithTheCockpitInACorner) {
    VEKO_CarController* car = start();
    ASSERT_NE(car, nullptr);
    auto* view = runtime->findFirstOfType<VEKO_Camera>();
    ASSERT_NE(view, nullptr);
    view->SetTarget(car);
    view->ChangeCamera(VEKO_Camera::CameraMode::FPS);
    for (int i = 0; i < 3; ++i) runtime->tick(kStep);
    ASSERT_EQ(view->cameraMode, VEKO_Camera::CameraMode::FPS);
    VEKO_HoodCamera* hood = car->object().getComponentInChildren<VEKO_HoodCamera>(true);
    ASSERT_NE(hood, nullptr);
    ASSERT_TRUE(view->object().isChildOf(hood->object())) << "the view sits on the hood mount";
    platform::Camera* camera = view->actualCamera.get();
    ASSERT_NE(camera, nullptr);
    Object* body = game_test::BodyPart(car->object(), "Body");
    ASSERT_NE(body, nullptr);
    auto cockpitInView = [&] { return Quat::inverse(camera->object().rotation()) * body->rotation(); };
    const Quat atRest = cockpitInView();

    inputs->throttleInput = 0.6f;
    inputs->steerInput = 0.6f;
    float worst = 0.0f, lean = 0.0f; // degrees
    for (int i = 0; i < 200; ++i) {
        runtime->tick(kStep);
        worst = std::max(worst, Quat::angle(atRest, cockpitInView()));
        lean = std::max(lean, Vec3::angle(body->up(), car->object().up()));
    }
    ASSERT_GT(lean, 1.0f) << "degrees: the body leans in the corner";
    EXPECT_LT(worst, 0.1f) << "degrees the cockpit rolled against the hood view";
    EXPECT_GT(Vec3::angle(camera->object().up(), car->object().up()), 1.0f) << "the view leans on the car";
}

INSTANTIATE_TEST_SUITE_P(Cars, BodyLeanDrivingTest, ::testing::ValuesIn(game_test::AuthoredCarNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
