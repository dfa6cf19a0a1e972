// The visual side of every authored car on the demo ground: body and wheel
// meshes with their materials, and wheel models that follow their physics
// wheels (travel, steering and spin) while the car drives.

#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Scenes.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Object;
using platform::Quat;
using platform::Vec3;

constexpr float kStep = 0.02f; // s, one physics step per frame

class WheelVisualsTest : public game_test::GameTest, public ::testing::WithParamInterface<std::string> {
protected:
    VEKO_CarController* start(const std::string& carName) {
        if (!platform::Scenes::loadImmediate("Demo")) return nullptr;
        const Object* spawn = runtime->findWithTag("SpawnPoint");
        const Object* prototype = platform::Resources::loadTemplate(carName);
        if (!spawn || !prototype) return nullptr;
        return VEKO::SpawnVKO(prototype, spawn->position(), spawn->rotation(), true, true, true);
    }
    VEKO_Inputs& overrideRecord() {
        auto record = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(record);
        return *record;
    }
};

TEST_P(WheelVisualsTest, WheelModelsFollowTheirPhysicsWheelsWhileDriving) {
    VEKO_CarController* car = start(GetParam());
    ASSERT_NE(car, nullptr);
    VEKO_Inputs& record = overrideRecord();
    record.throttleInput = 0.6f;
    record.steerInput = 0.5f;
    const std::vector<platform::Ref<VEKO_WheelCollider>>& wheels = car->AllWheelColliders();
    ASSERT_EQ(wheels.size(), 4u);
    // How far each physics wheel turned, degrees.
    std::map<const VEKO_WheelCollider*, float> rolled;
    for (int i = 0; i < 100; ++i) {
        runtime->tick(kStep);
        for (const auto& ref : wheels)
            if (const platform::WheelCollider* physics = ref.get()->WheelCollider())
                rolled[ref.get()] += physics->rpm() * 6.0f * kStep;
    }
    ASSERT_GT(car->speed, 5.0f) << "the car drove";

    bool someSteered = false;
    for (const auto& ref : wheels) {
        VEKO_WheelCollider* wheel = ref.get();
        ASSERT_NE(wheel, nullptr);
        const platform::WheelCollider* physics = wheel->WheelCollider();
        const Object* model = wheel->wheelModel.get();
        ASSERT_TRUE(physics && model) << wheel->object().name();
        Vec3 position;
        Quat rotation;
        physics->getWorldPose(position, rotation);
        EXPECT_LT((model->position() - position).magnitude(), 1e-3f) << wheel->object().name() << ": suspension travel";
        // The axle (local x) carries steering only, whatever the spin.
        const Vec3 axle = model->right();
        EXPECT_LT(Vec3::angle(axle, rotation * Vec3::right()), 0.5f) << wheel->object().name() << ": steering";
        someSteered |= std::abs(physics->steerAngle) > 1.0f;

        // The model differs from the physics pose by a turn about the axle only ...
        const Quat spinOnly = Quat::inverse(rotation) * model->rotation();
        EXPECT_LT(Vec3::angle(spinOnly * Vec3::right(), Vec3::right()), 0.5f) << wheel->object().name();
        // ... and it turned as far as the physics wheel rolled (the wheel's
        // smoothed speed lags behind while it speeds up).
        ASSERT_GT(rolled[wheel], 360.0f) << wheel->object().name();
        EXPECT_NEAR(wheel->wheelRotation, rolled[wheel], 0.2f * rolled[wheel]) << wheel->object().name() << ": spin";
    }
    EXPECT_TRUE(someSteered);
}

TEST_P(WheelVisualsTest, TheCarAndTheGroundAreDrawnWithTheirMaterials) {
    VEKO_CarController* car = start(GetParam());
    ASSERT_NE(car, nullptr);
    runtime->tick(kStep);
    EXPECT_EQ(log.count(platform::LogLevel::Error), 0u);

    // Body, cabin and four wheels with tyre, rim and spoke.
    const std::vector<platform::MeshRenderer*> carRenderers =
        car->object().getComponentsInChildren<platform::MeshRenderer>(false);
    EXPECT_GE(carRenderers.size(), 2u + 4u * 3u);
    for (const platform::MeshRenderer* r : carRenderers) {
        ASSERT_NE(r->mesh(), nullptr) << r->object().name();
        ASSERT_GE(r->materialCount(), 1) << r->object().name();
        EXPECT_NE(r->sharedMaterial(), nullptr) << r->object().name();
    }
    const Object* body = game_test::BodyPart(car->object(), "Body");
    ASSERT_NE(body, nullptr);
    const platform::MeshRenderer* paint = body->getComponent<platform::MeshRenderer>();
    ASSERT_TRUE(paint && paint->sharedMaterial());
    EXPECT_EQ(paint->sharedMaterial()->name(), GetParam() + "Paint");
    EXPECT_GT(paint->mesh()->vertexCount(), 24) << "a subdivided body leaves vertices to dent";

    // Two cars from one template get their own meshes, so a dent stays on one car.
    const Object* spawn = runtime->findWithTag("GrassSpawnPoint");
    VEKO_CarController* second =
        VEKO::SpawnVKO(platform::Resources::loadTemplate(GetParam()), spawn->position(), spawn->rotation(), false, false, false);
    ASSERT_NE(second, nullptr);
    const platform::MeshRenderer* otherPaint = game_test::BodyPart(second->object(), "Body")->getComponent<platform::MeshRenderer>();
    EXPECT_NE(otherPaint->mesh(), paint->mesh());
    EXPECT_EQ(otherPaint->sharedMaterial(), paint->sharedMaterial()) << "the paint stays shared until someone reads it";

    const platform::RenderList list = platform::RenderWorld::collect(*runtime);
    ASSERT_EQ(list.lights.size(), 1u);
    EXPECT_EQ(list.lights[0]->type, platform::LightType::Directional);
    EXPECT_LT(list.lights[0]->object().forward().y, -0.5f) << "the sun shines down";
    auto named = [&list](const std::string& name) {
        for (const platform::MeshRenderer* r : list.meshRenderers)
            if (r->object().name() == name) return r;
        return static_cast<const platform::MeshRenderer*>(nullptr);
    };
    for (const char* name : {"Ground", "GrassStrip", "WallNorth", "ParkingWall", "BarrierBlock", "Cone1"}) {
        const platform::MeshRenderer* r = named(name);
        ASSERT_NE(r, nullptr) << name;
        EXPECT_NE(r->sharedMaterial(), nullptr) << name;
    }
    // The visual ground covers the physical one.
    EXPECT_NEAR(named("Ground")->bounds().max().y, 0.0f, 1e-4f);
    EXPECT_NEAR(named("GrassStrip")->bounds().max().y, 0.01f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cars, WheelVisualsTest, ::testing::ValuesIn(game_test::AuthoredCarNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
