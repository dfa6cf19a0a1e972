// The wheel module on small cars built in code, standing on a ground box.

#include "TestRuntime.h"

#include "Data Assets/VEKO_GroundMaterials.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_SkidmarksManager.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/core/Layers.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/physics/WheelCollider.h"

#include <gtest/gtest.h>

#include <array>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using platform::Object;
using platform::Vec3;

namespace {

// Creation derives the wheels' spin mass from this value: the tests expect 1000 / 25 = 40 on each
// physics wheel.
constexpr float kBodyMass = 1000.0f; // kg
constexpr float kWheelRadius = 0.3f; // m

// The ground-materials table the tests drive on.
struct Surfaces {
    // The table below stores the addresses of these materials, so a Surfaces object has to stay
    // where it was built. A copy would have a table that still points into the first object.
    platform::PhysicsMaterial asphalt;
    platform::PhysicsMaterial grass;
    platform::PhysicsMaterial ice;   // not in the table
    VEKO_GroundMaterials table;

    // The order of the list is part of the fixture, because the tests compare groundIndex with it:
    // 0 is the fallback entry, 1 asphalt and 2 grass. Inserting an entry in between shifts those
    // expected indices.
    Surfaces() {
        GroundMaterialFrictions standard; // entry 0, no material
        standard.forwardStiffness = 0.9f;
        standard.sidewaysStiffness = 0.85f;
        standard.damp = 0.7f;
        GroundMaterialFrictions road;
        road.groundMaterial = &asphalt;
        road.forwardStiffness = 1.0f;
        road.sidewaysStiffness = 1.0f;
        road.damp = 1.0f;
        GroundMaterialFrictions lawn;
        lawn.groundMaterial = &grass;
        lawn.forwardStiffness = 0.6f;
        lawn.sidewaysStiffness = 0.5f;
        lawn.slip = 0.4f;
        lawn.damp = 2.0f;
        table.frictions = {standard, road, lawn};
    }
};

// Plain handles to objects that live in the runtime; nothing here owns or frees them. After a test
// destroys a component, the matching pointer must not be used again.
struct TestCar {
    Object* root = nullptr;
    platform::Rigidbody* body = nullptr;
    VEKO_CarController* car = nullptr;
    VEKO_Axle* front = nullptr;
    VEKO_Axle* rear = nullptr;
    // Front left, front right, rear left, rear right.
    std::array<VEKO_WheelCollider*, 4> wheels{};

    VEKO_WheelCollider& fl() const { return *wheels[0]; }
    VEKO_WheelCollider& fr() const { return *wheels[1]; }
    // Dereferences whatever physics wheel the module reports, so it is only for wheels that still
    // have one. A disabled physics wheel can still be reached this way.
    platform::WheelCollider& physics(int i) const { return *wheels[static_cast<size_t>(i)]->WheelCollider(); }
};

class WheelColliderTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The shared runtime copies come from the authored assets, never from
        // the stand-ins below (the scene manager reads the copy).
        VEKO_RuntimeSettings::VEKOSettingsInstance();
        VEKO_RuntimeSettings::VEKOGroundMaterialsInstance();
        // From here on, code that reads the static instances sees the fixture's own members, which
        // is how a test changes a setting or a table entry before building its car.
        VEKO_Settings::instance = &settings;
        VEKO_GroundMaterials::instance = &surfaces.table;
    }
    void TearDown() override {
        // The runtime is torn down first, while the settings and the table can still be reached.
        // The statics are cleared afterwards, before the members they point to are destroyed with
        // the fixture.
        RuntimeTest::TearDown();
        VEKO_Settings::instance = nullptr;
        VEKO_GroundMaterials::instance = nullptr;
    }

    Object* child(Object* parent, const std::string& name, const Vec3& localPosition = Vec3::zero()) {
        Object* o = runtime->createObject(name);
        // The world pose is not kept on parenting, and the next line gives the position relative
        // to the parent, so a child lands in the same place on a car built anywhere.
        o->setParent(parent, false);
        o->setLocalPosition(localPosition);
        return o;
    }

    // A flat box whose top is at y = 0.
    platform::BoxCollider* ground(platform::PhysicsMaterial* material, const Vec3& center = Vec3::zero(),
                                  float size = 200.0f) {
        Object* o = runtime->createObject("Ground");
        // The box is 1 m high, so lowering its centre by 0.5 m puts the top face at the height of
        // the given centre.
        o->setPosition(center + Vec3(0, -0.5f, 0));
        auto* box = o->addComponent<platform::BoxCollider>();
        box->size = Vec3(size, 1, size);
        box->setSharedMaterial(material);
        return box;
    }

    // Four wheels at +-0.75 m, 1.3 m ahead and behind, on two axles under an
    // axle container. modelMissing names a wheel built without a model.
    TestCar buildCar(const Vec3& position, const std::string& modelMissing = "") {
        TestCar t;
        t.root = runtime->createObject("Car");
        // The car is put together while inactive, so that its components start up only when the
        // whole hierarchy, the wheel models and the axle links are in place. Activating earlier
        // would let wheels start without a model and be disabled.
        t.root->setActive(false);
        t.root->setPosition(position);
        t.body = t.root->addComponent<platform::Rigidbody>();
        t.body->setMass(kBodyMass);
        auto* shape = t.root->addComponent<platform::BoxCollider>();
        shape->size = Vec3(1.6f, 0.5f, 3.8f);
        // Half the height of 0.5 m as offset puts the underside of the body at the root's own
        // height, level with the wheel mounts and clear of the ground while the suspension carries
        // the car.
        shape->center = Vec3(0, 0.25f, 0);
        t.car = t.root->addComponent<VEKO_CarController>();
        t.car->ineffectiveBehavior = true; // no preset rewrites the tyres

        Object* axles = child(t.root, "Axles");
        axles->addComponent<VEKO_Axles>();
        const std::array<const char*, 4> names{"WheelFL", "WheelFR", "WheelRL", "WheelRR"};
        for (int a = 0; a < 2; ++a) {
            Object* axleObject = child(axles, a == 0 ? "FrontAxle" : "RearAxle");
            auto* axle = axleObject->addComponent<VEKO_Axle>();
            (a == 0 ? t.front : t.rear) = axle;
            for (int s = 0; s < 2; ++s) {
                // Maps axle and side to the order of the wheels array: front gives 0 and 1, rear
                // left is 1 * 2 + 0 = 2 and rear right is 3.
                const int i = a * 2 + s;
                Object* w = child(axleObject, names[static_cast<size_t>(i)],
                                  Vec3(s == 0 ? -0.75f : 0.75f, 0.0f, a == 0 ? 1.3f : -1.3f));
                auto* physics = w->addComponent<platform::WheelCollider>();
                physics->radius = kWheelRadius;
                physics->suspensionDistance = 0.2f;
                physics->suspensionSpring.spring = 30000.0f;
                physics->suspensionSpring.damper = 3000.0f;
                auto* wheel = w->addComponent<VEKO_WheelCollider>();
                // The wheel named by modelMissing keeps an empty wheelModel. With the default
                // empty string no name matches, so each wheel gets a model.
                if (names[static_cast<size_t>(i)] != modelMissing) wheel->wheelModel = child(w, "Model");
                t.wheels[static_cast<size_t>(i)] = wheel;
                (s == 0 ? axle->leftWheelCollider : axle->rightWheelCollider) = wheel;
            }
        }
        // Gives the car a finite top speed (about 243 km/h with these wheels).
        auto* differential = child(t.root, "Differential")->addComponent<VEKO_Differential>();
        differential->connectedAxle = t.rear;
        // Startup of the finished car happens here, so the tests that look at creation results can
        // check them right after buildCar without running a frame.
        t.root->setActive(true);
        return t;
    }

    // A car resting on asphalt, wheel state settled.
    TestCar settledCar(platform::PhysicsMaterial* surface = nullptr) {
        // A null surface selects asphalt, so a ground without any material has to be built with
        // ground(nullptr) instead.
        ground(surface ? surface : &surfaces.asphalt);
        TestCar t = buildCar(Vec3(0, 0.4f, 0));
        // One second of simulation. The car is placed with its root at 0.4 m, between the wheel
        // radius of 0.3 m and radius plus travel of 0.5 m, so it has little to settle.
        frames(50);
        return t;
    }

    // Both members are rebuilt for each test, so a changed setting or table entry does not carry
    // over to the next one.
    VEKO_Settings settings;
    Surfaces surfaces;
};

// ---- creation --------------------------------------------------------------

TEST_F(WheelColliderTest, MissingModelDisablesTheWheelWithItsName) {
    ground(&surfaces.asphalt);
    TestCar t = buildCar(Vec3(0, 0.4f, 0), "WheelRL");
    const char* message = "Wheel model is not selected for WheelRL. Disabling this wheelcollider.";
    EXPECT_TRUE(log.contains(platform::LogLevel::Error, message));
    // The exact count shows that the message is logged once for the one faulty wheel, not repeated
    // and not logged for its neighbours.
    EXPECT_EQ(log.count(message), 1u);
    EXPECT_FALSE(t.wheels[2]->enabled());
    for (int i : {0, 1, 3}) EXPECT_TRUE(t.wheels[static_cast<size_t>(i)]->enabled()) << i;
}

TEST_F(WheelColliderTest, CreationPutsTheWheelOnTheSettingsLayerAndSetsTheSpinMass) {
    TestCar t = settledCar();
    const int layer = platform::Layers::nameToLayer(settings.VEKOWheelColliderLayer);
    // A negative result means that the layer name is unknown. Stopping here keeps the comparison
    // below from running against a layer that does not exist.
    ASSERT_GE(layer, 0);
    for (VEKO_WheelCollider* wheel : t.wheels) {
        EXPECT_EQ(wheel->object().layer(), layer);
        EXPECT_FLOAT_EQ(wheel->WheelCollider()->mass, kBodyMass / 25.0f);
        EXPECT_EQ(wheel->cachedGroundMaterials.get(), &surfaces.table);
    }
}

TEST_F(WheelColliderTest, WithoutFixedWheelCollidersTheSpinMassIsLeftAlone) {
    // Has to be set before the car is built, since the spin mass is written when the wheels are
    // created.
    settings.useFixedWheelColliders = false;
    TestCar t = settledCar();
    // buildCar does not set a mass, so 20 is the value the physics wheel starts with. With the
    // setting on it would be 40.
    EXPECT_FLOAT_EQ(t.physics(0).mass, 20.0f);
}

TEST_F(WheelColliderTest, WheelsKeepTheScenesSkidmarkManagerAndForgetADestroyedOne) {
    ground(&surfaces.asphalt);
    auto* manager = runtime->createObject("Skidmarks")->addComponent<VEKO_SkidmarksManager>();
    TestCar first = buildCar(Vec3(0, 0.4f, 0));
    for (VEKO_WheelCollider* wheel : first.wheels) EXPECT_EQ(wheel->cachedSkidmarksManager.get(), manager);
    // The immediate form removes the manager before the next line runs, so the second car starts
    // up in a scene that no longer has one. A reference kept from the first car's startup would
    // show up in its wheels.
    runtime->destroyImmediate(&manager->object());
    // Ten metres to the side keeps the two cars from touching.
    TestCar second = buildCar(Vec3(10, 0.4f, 0));
    for (VEKO_WheelCollider* wheel : second.wheels) EXPECT_EQ(wheel->cachedSkidmarksManager.get(), nullptr);
}

// ---- brake torque ------------------------------------------------------------

TEST_F(WheelColliderTest, BrakeTorqueBelowFiveNewtonMetresIsDropped) {
    TestCar t = settledCar();
    struct Case {
        std::array<float, 2> requests; // N·m, two calls in one step
        float abs;                     // ABS cut
        float applied;                 // N·m
    };
    // Requests add up first, then the ABS cut scales the sum, and the floor is tested last. 2 + 2
    // = 4 is dropped while 2 + 3 = 5 passes, so the limit itself is let through. 8 * (1 - 0.5) = 4
    // falls below it although the request was above.
    const Case cases[] = {
        {{2.0f, 2.0f}, 0.0f, 0.0f},
        {{2.0f, 3.0f}, 0.0f, 5.0f},
        {{1000.0f, 500.0f}, 0.0f, 1500.0f},
        {{1000.0f, 0.0f}, 0.5f, 500.0f},
        {{8.0f, 0.0f}, 0.5f, 0.0f}, // the cut takes it below the floor
        {{1000.0f, 0.0f}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        for (float r : c.requests) t.fl().AddBrakeTorque(r);
        if (c.abs != 0.0f) t.fl().CutBrakeABS(c.abs);
        frames(1);
        EXPECT_FLOAT_EQ(t.physics(0).brakeTorque, c.applied) << c.requests[0] << " + " << c.requests[1];
        // The step consumes both the request and the cut. This also keeps the cases independent,
        // as they share one wheel.
        EXPECT_EQ(t.fl().brakeTorque, 0.0f);
        EXPECT_EQ(t.fl().cutBrakeABS, 0.0f);
    }
    // The accumulator is per step.
    frames(1);
    EXPECT_EQ(t.physics(0).brakeTorque, 0.0f);
}

// ---- motor torque --------------------------------------------------------------

TEST_F(WheelColliderTest, MotorTorqueFollowsEngineStateAndNegativeFeedback) {
    TestCar t = settledCar();
    struct Case {
        bool engineRunning;
        float torque;   // N·m requested
        float feedback; // negative feedback intensity
        float applied;  // N·m at the physics wheel
    };
    // The expected values follow a blend from the drive torque towards minus half the requested
    // torque, by the feedback intensity. With a stopped engine the drive part is 0 but the target
    // still comes from the request: 0 + (-150 - 0) * 1 = -150.
    const Case cases[] = {
        {true, 300.0f, 0.0f, 300.0f},
        {true, 0.5f, 0.0f, 0.0f},    // too small to pass
        {true, 0.5f, 1.0f, -0.25f},  // but the feedback still brakes
        {true, 300.0f, 0.5f, 75.0f}, // 300 + (-150 - 300) * 0.5
        {true, -200.0f, 0.0f, -200.0f},
        {false, 300.0f, 0.0f, 0.0f}, // engine stopped: nothing reaches the road
        {false, 300.0f, 1.0f, -150.0f},
        {false, 300.0f, 2.0f, -150.0f}, // the intensity is clamped to 1
    };
    for (const Case& c : cases) {
        // Set again for each case, because the same car runs through them with the engine both on
        // and off.
        t.car->engineRunning = c.engineRunning;
        t.fl().AddMotorTorque(c.torque);
        if (c.feedback != 0.0f) t.fl().AddNegativeFeedback(c.feedback);
        frames(1);
        EXPECT_NEAR(t.physics(0).motorTorque, c.applied, 1e-4f)
            << "running " << c.engineRunning << ", torque " << c.torque << ", feedback " << c.feedback;
        EXPECT_EQ(t.fl().motorTorque, 0.0f);
        EXPECT_EQ(t.fl().negativeFeedbackIntensity, 0.0f);
        // A strongly driven wheel spins undamped; otherwise the surface damps it.
        EXPECT_FLOAT_EQ(t.physics(0).wheelDampingRate, std::abs(c.applied) >= 100.0f ? 0.0f : 1.0f);
    }
}

// The cuts read the filtered slips; the tests set the filter states and
// let the resting wheel's own (near zero) slip pull them.
TEST_F(WheelColliderTest, TractionCutsScaleWithTheFilteredSlip) {
    TestCar t = settledCar();
    t.car->engineRunning = true;
    VEKO_WheelCollider& wheel = t.fl();
    platform::WheelHit hit;
    ASSERT_TRUE(t.physics(0).getGroundHit(hit));
    // Repeats the wheel's filter: each read moves the state 15 percent of the way to the raw
    // value. The tests use it to predict what the step reads, so it has to match the wheel's own
    // factor.
    const auto step = [](float filter, float target) { return filter + (target - filter) * 0.15f; };

    // ESP: one read of the sideways slip.
    wheel._filteredSidewaysSlip = 0.5f;
    wheel.AddMotorTorque(300.0f);
    wheel.CutTractionESP(1.0f);
    frames(1);
    // With a raw slip near 0 the single read turns 0.5 into 0.425, which leaves about 300 * (1 -
    // 0.425) = 172.5 N·m.
    EXPECT_NEAR(t.physics(0).motorTorque, 300.0f * (1.0f - std::abs(step(0.5f, hit.sidewaysSlip))), 0.01f);
    EXPECT_EQ(wheel.cutTractionESP, 0.0f);

    // TCS on a forward-turning wheel: the slip is read for the test and
    // again for the cut.
    t.physics(0).getGroundHit(hit);
    wheel._filteredForwardSlip = 0.5f;
    // A positive state marks the wheel as turning forwards. The resting wheel's real speed only
    // pulls it towards zero, so the sign holds through the reads of this one step.
    wheel._filteredRpm = 10.0f;
    wheel.AddMotorTorque(300.0f);
    wheel.CutTractionTCS(0.5f);
    frames(1);
    const float twice = step(step(0.5f, hit.forwardSlip), hit.forwardSlip);
    // Two reads take 0.5 to 0.425 and then to about 0.361. At half strength the cut leaves about
    // 300 * (1 - 0.5 * 0.361) = 245.8 N·m.
    EXPECT_NEAR(t.physics(0).motorTorque, 300.0f * (1.0f - 0.5f * std::abs(twice)), 0.01f);
    EXPECT_EQ(wheel.cutTractionTCS, 0.0f);

    // Reverse drive is cut only while the wheel turns backwards.
    struct Case {
        float rpm;     // filter state before the step
        float slip;
        float applied; // of -200 N·m
    };
    t.physics(0).getGroundHit(hit);
    // Two reads take 0.4 to 0.34 and then to 0.289, so a full-strength cut leaves about -200 *
    // 0.711 = -142 N·m.
    const float reverseCut = -200.0f * (1.0f - std::abs(step(step(0.4f, hit.forwardSlip), hit.forwardSlip)));
    // The second case differs from the first only in the direction of turning, the third only in
    // the slip. Turning forwards, or a slip as small as 0.04, leaves the reverse torque whole.
    for (const Case& c : {Case{-10.0f, 0.4f, reverseCut}, Case{10.0f, 0.4f, -200.0f}, Case{-10.0f, 0.04f, -200.0f}}) {
        t.physics(0).getGroundHit(hit);
        // Both filter states are set again in each case, since the reads of the previous step have
        // moved them.
        wheel._filteredRpm = c.rpm;
        wheel._filteredForwardSlip = c.slip;
        wheel.AddMotorTorque(-200.0f);
        wheel.CutTractionTCS(1.0f);
        frames(1);
        EXPECT_NEAR(t.physics(0).motorTorque, c.applied, 1.0f) << c.rpm << " rpm, slip " << c.slip;
    }
}

TEST_F(WheelColliderTest, NoDriveAgainstAWheelSpinningFastTheOtherWay) {
    TestCar t = settledCar();
    t.car->engineRunning = true;
    VEKO_WheelCollider& wheel = t.fl();
    struct Case {
        // With the real speed near 0, two reads leave 800 * 0.85 * 0.85 = 578 rpm. A radius of 0.3
        // m gives 1.885 m per turn, hence 578 * 1.885 * 60 / 1000 = 65 km/h. The same sum for 300
        // rpm gives about 24 km/h.
        float rpm;      // filter state: about ±65 km/h after the step's two reads
        float torque;   // N·m requested
        float applied;
    };
    // The torque is dropped only when its sign is opposite to the fast spin. The same wheel speed
    // with a torque in its own direction passes unchanged.
    const Case cases[] = {
        {-800.0f, 300.0f, 0.0f},
        {-800.0f, -200.0f, -200.0f},
        {800.0f, -200.0f, 0.0f},
        {800.0f, 300.0f, 300.0f},
        {-300.0f, 300.0f, 300.0f}, // about 24 km/h: allowed
    };
    for (const Case& c : cases) {
        wheel._filteredRpm = c.rpm;
        wheel.AddMotorTorque(c.torque);
        frames(1);
        EXPECT_FLOAT_EQ(t.physics(0).motorTorque, c.applied) << c.rpm << " rpm, " << c.torque << " N·m";
    }
}

// No frame runs after the fields are set, so OverTorque sees exactly these values and not ones the
// car has recomputed. The car has no gearbox, which leaves the engine state and the top speed to
// decide.
TEST_F(WheelColliderTest, OverTorqueWithTheEngineStoppedOrAboveTopSpeed) {
    TestCar t = settledCar();
    VEKO_WheelCollider& wheel = t.fl();
    VEKO_CarController& car = *t.car;
    car.engineRunning = true;
    car.maximumSpeed = 100.0f;
    car.speed = 0.0f;
    wheel.wheelRPM2Speed = 0.0f;
    EXPECT_FALSE(wheel.OverTorque());

    car.speed = -100.5f; // either direction counts
    EXPECT_TRUE(wheel.OverTorque());
    car.speed = 100.0f;
    // Exactly the maximum is still allowed; the limit has to be exceeded.
    EXPECT_FALSE(wheel.OverTorque());
    car.speed = 0.0f;
    car.engineRunning = false;
    EXPECT_TRUE(wheel.OverTorque());
}

TEST_F(WheelColliderTest, OverTorqueAboveTheCurrentGearsTargetSpeed) {
    ground(&surfaces.asphalt);
    TestCar t = buildCar(Vec3(0, 0.4f, 0));
    // The car is switched off while the gearbox is attached and then on again, so the gearbox
    // joins before the car runs. The assertion further down confirms that the car found it.
    t.root->setActive(false);
    Object* gearboxObject = child(t.root, "Gearbox");
    auto* gearbox = gearboxObject->addComponent<VEKO_Gearbox>();
    t.root->setActive(true);
    frames(1);
    VEKO_CarController& car = *t.car;
    ASSERT_EQ(car.Gearbox(), gearbox);

    car.engineRunning = true;
    car.maximumSpeed = 200.0f;
    car.speed = 0.0f;
    // Target speed of gear i: top speed / ratio i × last ratio.
    for (int gear : {0, 2}) {
        gearbox->currentGear = gear;
        // A shorter gear has a larger ratio and so a lower target. With a ratio of 4 and a last
        // ratio of 1, for example, 200 km/h becomes 50. In the last gear the target equals the top
        // speed.
        const float target = 200.0f / gearbox->gearRatios[static_cast<size_t>(gear)] * gearbox->gearRatios.back();
        // The two factors, 1.019 and 1.021, enclose a margin of 2 percent above the target. The
        // second one is negative to show that the direction of rolling does not matter.
        t.fl().wheelRPM2Speed = 1.019f * target;
        EXPECT_FALSE(t.fl().OverTorque()) << gear;
        t.fl().wheelRPM2Speed = -1.021f * target;
        EXPECT_TRUE(t.fl().OverTorque()) << gear;
    }
    // A gear outside the list tests only the top speed.
    gearbox->currentGear = 99;
    // The wheel speed left from the loop was too high for gear 2, so the result is false only
    // because the gear test is skipped. The car's own speed of 0 is below the maximum.
    EXPECT_FALSE(t.fl().OverTorque());
}

// ---- steering ------------------------------------------------------------------

TEST_F(WheelColliderTest, AckermannTurnsTheInnerWheelMore) {
    TestCar t = settledCar();
    struct Case {
        float angle; // degrees handed by the axle
        float left;  // expected degrees
        float right;
    };
    // A positive angle turns right, which makes the right wheel the inner one: it gets more than
    // the 30 degrees handed in and the left wheel less. For -30 the two values swap sides and
    // signs.
    const Case cases[] = {
        {30.0f, 26.27f, 34.82f},
        {-30.0f, -34.82f, -26.27f},
        {0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // The angle reaches the physics wheel during the call, so no frame is needed. Running one
        // would let the axle hand out its own angle again.
        t.fl().ApplySteering(c.angle);
        t.fr().ApplySteering(c.angle);
        EXPECT_NEAR(t.physics(0).steerAngle, c.left, 0.01f) << c.angle;
        EXPECT_NEAR(t.physics(1).steerAngle, c.right, 0.01f) << c.angle;
    }
}

// ---- ground and friction ---------------------------------------------------------

TEST_F(WheelColliderTest, SurfaceStiffnessFromTheGroundTable) {
    struct Case {
        const char* surface;
        platform::PhysicsMaterial* material;
        int index;
        float forward;  // stiffness with grip 0.8
        float sideways;
        float damp;
    };
    // Stiffness is the table value times grip, for grass 0.6 * 0.8 = 0.48 forwards and 0.5 * 0.8 =
    // 0.4 sideways. Damping is not scaled by grip. A material missing from the table and no
    // material at all both end at entry 0.
    const Case cases[] = {
        {"asphalt", &surfaces.asphalt, 1, 0.8f, 0.8f, 1.0f},
        {"grass", &surfaces.grass, 2, 0.48f, 0.4f, 2.0f},
        {"unknown", &surfaces.ice, 0, 0.72f, 0.68f, 0.7f},
        {"no material", nullptr, 0, 0.72f, 0.68f, 0.7f},
    };
    // One ground patch and one car per case, side by side.
    std::vector<TestCar> cars;
    std::vector<platform::BoxCollider*> patches;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Patches of 20 m at a spacing of 40 m leave gaps of 20 m, so a car can only stand on its
        // own patch.
        const Vec3 at(40.0f * static_cast<float>(i), 0.0f, 0.0f);
        patches.push_back(ground(cases[i].material, at, 20.0f));
        cars.push_back(buildCar(at + Vec3(0, 0.4f, 0)));
        for (VEKO_WheelCollider* w : cars.back().wheels) w->grip = 0.8f;
    }
    frames(30);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const TestCar& t = cars[i];
        SCOPED_TRACE(c.surface);
        EXPECT_TRUE(t.fl().isGrounded);
        EXPECT_EQ(t.fl().wheelHit.collider, patches[i]);
        EXPECT_EQ(t.fl().groundIndex, c.index);
        EXPECT_NEAR(t.physics(0).forwardFriction.stiffness, c.forward, 1e-5f);
        EXPECT_NEAR(t.physics(0).sidewaysFriction.stiffness, c.sideways, 1e-5f);
        EXPECT_FLOAT_EQ(t.physics(0).wheelDampingRate, c.damp);
    }
}

// A 20 m square terrain centred on the origin with 2 x 2 splat cells of
// 10 m, so each wheel of a car at the origin stands on its own cell.
TEST_F(WheelColliderTest, TerrainLayerPicksTheSurfaceThroughTheSplatMap) {
    platform::PhysicsMaterial terrainGround; // only in the terrain table
    // The inner list turns a splat layer into an index of the frictions table: layer 0 to 1, layer
    // 1 to 2 and layer 2 to 0. No layer maps to its own number, so an index that skipped the
    // mapping would be noticed.
    surfaces.table.terrainFrictions = {{&terrainGround, {{1}, {2}, {0}}}};
    Object* terrainObject = runtime->createObject("Terrain");
    terrainObject->setPosition(Vec3(-10, 0, -10));
    auto* terrain = terrainObject->addComponent<platform::TerrainCollider>();
    terrain->setSharedMaterial(&terrainGround);
    terrain->resolution = 2;
    terrain->size = Vec3(20, 1, 20);
    terrain->heights.assign(4, 0.0f);
    terrain->alphamapWidth = 2;
    terrain->alphamapHeight = 2;
    terrain->alphamapLayers = 3;
    // Three weights per cell, cells along a row, then the next row: index (row * 2 + column) * 3 +
    // layer. The 0.99 of the front right cell is at (1 * 2 + 1) * 3 + 1 = 10.
    terrain->alphamaps = {
        0, 0, 0,       // row 0 (rear), column 0 (left): bare
        0, 0, 1,       // row 0, column 1: layer 2
        1, 0, 0,       // row 1 (front), column 0: layer 0
        0, 0.99f, 0.01f, // row 1, column 1: two layers, the heavier one counts
    };
    terrain->markDataChanged();
    TestCar t = buildCar(Vec3(0, 0.4f, 0));
    VEKO_WheelCollider& bare = *t.wheels[2];
    frames(10); // the scene manager caches the terrain a few steps in
    ASSERT_TRUE(VEKO_SceneManager::Instance()->terrainsInitialized);
    ASSERT_EQ(t.fl().wheelHit.collider, terrain);

    EXPECT_EQ(t.fl().groundIndex, 1);      // layer 0 → entry 1
    EXPECT_EQ(t.fr().groundIndex, 2);      // layer 1 → entry 2
    EXPECT_EQ(t.wheels[3]->groundIndex, 0); // layer 2 → entry 0
    EXPECT_FLOAT_EQ(t.physics(1).sidewaysFriction.stiffness, 0.5f);

    // A bare cell keeps the surface of the last step, unmapped.
    for (int index : {0, 2, 1}) {
        // Running a kept index through the layer table again would turn 0 into 1, 2 into 0 and 1
        // into 2, so each start value exposes that mistake. Three steps show that the value does
        // not drift either.
        bare.groundIndex = index;
        for (int i = 0; i < 3; ++i) {
            frames(1);
            EXPECT_EQ(bare.groundIndex, index);
        }
    }
}

TEST_F(WheelColliderTest, FullHandbrakeTakesTwentyPercentOfTheSidewaysGrip) {
    TestCar t = settledCar();
    const float sideways = t.physics(2).sidewaysFriction.stiffness;
    const float forward = t.physics(2).forwardFriction.stiffness;
    // Confirms the undisturbed value first, so that the factors below are measured from full grip.
    ASSERT_FLOAT_EQ(sideways, 1.0f);

    t.wheels[2]->AddHandbrakeTorque(1500.0f); // counts as one full share
    frames(1);
    EXPECT_FLOAT_EQ(t.physics(2).sidewaysFriction.stiffness, 0.8f * sideways);
    EXPECT_FLOAT_EQ(t.physics(2).forwardFriction.stiffness, forward);
    // The cap of one share concerns the grip only. The whole 1500 N·m still reaches the brake.
    EXPECT_FLOAT_EQ(t.physics(2).brakeTorque, 1500.0f);

    t.wheels[2]->AddHandbrakeTorque(500.0f);
    frames(1);
    // 500 N·m is half a share of 1000, so half of the 20 percent is taken: 1 - 0.5 * 0.2 = 0.9.
    EXPECT_FLOAT_EQ(t.physics(2).sidewaysFriction.stiffness, 0.9f * sideways);

    frames(1); // the share is per step
    EXPECT_FLOAT_EQ(t.physics(2).sidewaysFriction.stiffness, sideways);
}

// The cap holds per call, and the shares of several calls add up. Eight full shares would give 1 -
// 8 * 0.2 = -0.6, which has to be held at 0.
TEST_F(WheelColliderTest, ManyHandbrakeCallsNeverTurnTheGripNegative) {
    TestCar t = settledCar();
    for (int i = 0; i < 8; ++i) t.wheels[2]->AddHandbrakeTorque(1000.0f);
    frames(1);
    EXPECT_EQ(t.physics(2).sidewaysFriction.stiffness, 0.0f);
}

TEST_F(WheelColliderTest, TractionHelperDeflationAndDriftScaleTheStiffness) {
    TestCar t = settledCar();
    t.front->tractionHelpedSidewaysStiffness = 0.5f; // the axle's own step keeps it
    VEKO_WheelCollider& wheel = t.fl();
    wheel.driftMode = true;
    wheel.driftForwardStiffnessMultiplier = 0.9f;
    wheel.driftSidewaysStiffnessMultiplier = 0.6f;
    frames(1);
    EXPECT_NEAR(t.physics(0).forwardFriction.stiffness, 0.9f, 1e-5f);
    // The helper and the drift factor multiply to 0.3 here. The forward value above contains only
    // the drift factor, as the helper acts sideways alone.
    EXPECT_NEAR(t.physics(0).sidewaysFriction.stiffness, 0.5f * 0.6f, 1e-5f);

    wheel.driftMode = false; // multipliers count only in drift mode
    wheel.Deflate();
    frames(1);
    // A flat tyre keeps a quarter of its stiffness in both directions. Sideways the helper still
    // applies, giving 0.125.
    EXPECT_NEAR(t.physics(0).forwardFriction.stiffness, 0.25f, 1e-5f);
    EXPECT_NEAR(t.physics(0).sidewaysFriction.stiffness, 0.5f * 0.25f, 1e-5f);
}

TEST_F(WheelColliderTest, PresetCurvesKeepTheSurfaceStiffness) {
    TestCar t = settledCar(&surfaces.grass);
    // The arguments are extremum slip, extremum value, asymptote slip and asymptote value. The
    // stiffness is not among them and has to survive, or a preset would wipe out the surface until
    // the next step.
    t.fl().SetFrictionCurvesForward(0.3f, 1.1f, 0.7f, 0.6f);
    t.fl().SetFrictionCurvesSideways(0.25f, 1.2f, 0.55f, 0.8f);
    const platform::WheelFrictionCurve& f = t.physics(0).forwardFriction;
    const platform::WheelFrictionCurve& s = t.physics(0).sidewaysFriction;
    EXPECT_FLOAT_EQ(f.extremumSlip, 0.3f);
    EXPECT_FLOAT_EQ(f.extremumValue, 1.1f);
    EXPECT_FLOAT_EQ(f.asymptoteSlip, 0.7f);
    EXPECT_FLOAT_EQ(f.asymptoteValue, 0.6f);
    EXPECT_FLOAT_EQ(f.stiffness, 0.6f);
    EXPECT_FLOAT_EQ(s.extremumSlip, 0.25f);
    EXPECT_FLOAT_EQ(s.asymptoteValue, 0.8f);
    EXPECT_FLOAT_EQ(s.stiffness, 0.5f);
}

// ---- filtered readings ---------------------------------------------------------------

TEST_F(WheelColliderTest, EveryReadMovesItsFilterOnce) {
    TestCar t = settledCar();
    VEKO_WheelCollider& wheel = t.fl();
    platform::WheelCollider& physics = t.physics(0);
    platform::WheelHit hit;
    ASSERT_TRUE(physics.getGroundHit(hit));

    wheel._filteredRpm = 100.0f;
    const float rpm = physics.rpm();
    EXPECT_FLOAT_EQ(wheel.WheelRPM(), 100.0f + (rpm - 100.0f) * 0.15f);
    // A reading is not a plain getter: each call moves the stored state, so two calls in a row
    // return different values. Code that reads more often per step also filters faster.
    const float once = wheel._filteredRpm;
    EXPECT_FLOAT_EQ(wheel.WheelRPM(), once + (rpm - once) * 0.15f);

    wheel._filteredForwardSlip = 0.4f;
    wheel._filteredSidewaysSlip = -0.2f;
    const float forward = 0.4f + (hit.forwardSlip - 0.4f) * 0.15f;
    const float sideways = -0.2f + (hit.sidewaysSlip + 0.2f) * 0.15f;
    // TotalSlip reads each of the two slips once and adds their magnitudes, so a negative sideways
    // slip does not cancel the forward one.
    EXPECT_FLOAT_EQ(wheel.TotalSlip(), std::abs(forward) + std::abs(sideways));
    EXPECT_FLOAT_EQ(wheel._filteredForwardSlip, forward);
    EXPECT_FLOAT_EQ(wheel._filteredSidewaysSlip, sideways);
    EXPECT_FLOAT_EQ(wheel.ForwardSlip(), forward + (hit.forwardSlip - forward) * 0.15f);
}

TEST_F(WheelColliderTest, AirborneRpmHoldsAndSlipsFadeToZero) {
    TestCar t = buildCar(Vec3(0, 50, 0)); // no ground
    // Keeps gravity from pulling the car down, so the wheels stay off the ground for the whole
    // test.
    t.body->setKinematic(true);
    frames(2);
    VEKO_WheelCollider& wheel = t.fl();
    ASSERT_FALSE(t.physics(0).isGrounded());
    wheel._filteredRpm = 120.0f;
    wheel._filteredForwardSlip = 0.5f;
    EXPECT_FLOAT_EQ(wheel.WheelRPM(), 120.0f);
    // Without contact the slip target is 0, so 0.5 * 0.85 = 0.425 remains. The rpm above is not
    // filtered at all in the air and keeps its state.
    EXPECT_FLOAT_EQ(wheel.ForwardSlip(), 0.425f);
    frames(1);
    EXPECT_FALSE(wheel.isGrounded);
    EXPECT_EQ(wheel.groundIndex, 0);
    EXPECT_EQ(wheel.wheelHit.collider, nullptr);
}

TEST_F(WheelColliderTest, WithoutPhysicsWheelReadingsAreZeroAndRequestsDoNothing) {
    ground(&surfaces.asphalt);
    TestCar t = buildCar(Vec3(0, 0.4f, 0));
    VEKO_WheelCollider& wheel = t.fl();
    // The requests below are refused at the time of the call. No frame runs before the checks, so
    // zeros cannot come from a step that used the values up.
    t.physics(0).setEnabled(false);
    wheel.AddMotorTorque(100.0f);
    wheel.AddBrakeTorque(100.0f);
    wheel.AddHandbrakeTorque(1000.0f);
    wheel.AddNegativeFeedback(1.0f);
    wheel.CutTractionTCS(1.0f);
    wheel.ApplySteering(20.0f);
    EXPECT_EQ(wheel.motorTorque, 0.0f);
    EXPECT_EQ(wheel.brakeTorque, 0.0f);
    EXPECT_EQ(wheel.handbrakeInput, 0.0f);
    EXPECT_EQ(wheel.negativeFeedbackIntensity, 0.0f);
    EXPECT_EQ(wheel.cutTractionTCS, 0.0f);
    EXPECT_EQ(t.physics(0).steerAngle, 0.0f);

    runtime->destroyImmediate(t.wheels[1]->WheelCollider());
    EXPECT_EQ(t.wheels[1]->WheelCollider(), nullptr);
    t.wheels[1]->_filteredRpm = 50.0f;
    // The stored 50 rpm is ignored rather than faded out: without a physics wheel the result is 0
    // at once.
    EXPECT_EQ(t.wheels[1]->WheelRPM(), 0.0f);
    EXPECT_EQ(t.wheels[1]->TotalSlip(), 0.0f);
    frames(2); // the step does nothing without a physics wheel
}

// ---- tyre state and reset -----------------------------------------------------------

TEST_F(WheelColliderTest, DeflateOnceAndInflateBackToTheRecordedRadius) {
    TestCar t = settledCar();
    VEKO_WheelCollider& wheel = t.fl();
    wheel.Inflate(); // never deflated: nothing
    EXPECT_FLOAT_EQ(t.physics(0).radius, kWheelRadius);

    // Changed after creation, to show that Deflate records the radius it finds at that moment and
    // not the one the wheel was built with.
    t.physics(0).radius = 0.32f;
    wheel.Deflate();
    EXPECT_TRUE(wheel.deflated);
    EXPECT_FLOAT_EQ(t.physics(0).radius, 0.32f * 0.8f);
    // A second call must do nothing. Otherwise it would shrink 0.256 to 0.2048 and record the flat
    // radius as the one to return to.
    wheel.Deflate();
    EXPECT_FLOAT_EQ(t.physics(0).radius, 0.32f * 0.8f);

    wheel.Inflate();
    EXPECT_FALSE(wheel.deflated);
    EXPECT_FLOAT_EQ(t.physics(0).radius, 0.32f);
}

// Disabling and enabling clears the step state, but the recorded radius of a flat tyre has to
// outlive it. Without it Inflate could not get from 0.24 back to 0.3.
TEST_F(WheelColliderTest, ResetKeepsTheRadiusOfAFlatTyre) {
    TestCar t = settledCar();
    VEKO_WheelCollider& wheel = t.fl();
    wheel.Deflate();
    wheel.setEnabled(false);
    wheel.setEnabled(true);
    wheel.Inflate();
    EXPECT_FLOAT_EQ(t.physics(0).radius, kWheelRadius);
}

TEST_F(WheelColliderTest, EnablingOrDisablingClearsTheStepState) {
    TestCar t = settledCar();
    VEKO_WheelCollider& wheel = t.fl();
    wheel.motorTorque = 10.0f;
    wheel.brakeTorque = 20.0f;
    wheel.steerInput = 0.5f;
    wheel.handbrakeInput = 1.0f;
    wheel.negativeFeedbackIntensity = 0.5f;
    wheel.wheelRotation = 90.0f;
    wheel.cutTractionESP = wheel.cutTractionTCS = wheel.cutBrakeABS = 0.5f;
    wheel.bumpForce = wheel.oldForce = 100.0f;
    wheel.skidVolume = 0.5f;
    wheel.lastSkidmark = 7;
    // This tyre is not flat, so the recorded radius is stale and the reset returns it to -1, the
    // value for nothing recorded.
    wheel.defRadius = 0.3f;
    wheel.setEnabled(false);
    for (float v : {wheel.motorTorque, wheel.brakeTorque, wheel.steerInput, wheel.handbrakeInput,
                    wheel.negativeFeedbackIntensity, wheel.wheelRotation, wheel.cutTractionESP, wheel.cutTractionTCS,
                    wheel.cutBrakeABS, wheel.bumpForce, wheel.oldForce, wheel.skidVolume})
        EXPECT_EQ(v, 0.0f);
    // Zero would be a valid index, so -1 stands for no previous mark.
    EXPECT_EQ(wheel.lastSkidmark, -1);
    EXPECT_EQ(wheel.defRadius, -1.0f);
}

TEST_F(WheelColliderTest, TyreCoolsWhileRollingAndStaysInRange) {
    TestCar t = settledCar();
    VEKO_WheelCollider& wheel = t.fl();
    wheel.totalWheelTemp = 50.0f;
    frames(50); // one second
    EXPECT_FALSE(wheel.isSkidding);
    // Cooling runs at 1.5 degrees per second here, so 50 falls to 48.5 in 50 steps.
    EXPECT_NEAR(wheel.totalWheelTemp, 48.5f, 1e-3f);
    wheel.totalWheelTemp = 20.5f;
    frames(50);
    // Another second at that rate would reach 19, so the lower limit of 20 is what stops it. The
    // upper limit of 125 works within a single step.
    EXPECT_FLOAT_EQ(wheel.totalWheelTemp, 20.0f);
    wheel.totalWheelTemp = 130.0f;
    frames(1);
    EXPECT_FLOAT_EQ(wheel.totalWheelTemp, 125.0f);
}

// ---- visual model ---------------------------------------------------------------------

TEST_F(WheelColliderTest, ModelFollowsThePhysicsWheelAndHidesWithIt) {
    TestCar t = settledCar();
    VEKO_WheelCollider& wheel = t.fl();
    Object* model = wheel.wheelModel.get();
    Vec3 position;
    platform::Quat rotation;
    t.physics(0).getWorldPose(position, rotation);
    EXPECT_NEAR((model->position() - position).magnitude(), 0.0f, 1e-4f);

    wheel.offset = 0.05f; // a left wheel moves along +right
    frames(1);
    // The pose is read again after the frame, because the car may have moved slightly. It does not
    // contain the offset, which is added to the model only.
    t.physics(0).getWorldPose(position, rotation);
    EXPECT_NEAR((model->position() - (position + wheel.transform().right() * 0.05f)).magnitude(), 0.0f, 1e-4f);

    t.physics(0).setEnabled(false);
    frames(1);
    // The module itself keeps running while its physics wheel is disabled, and that is how the
    // model gets hidden here and shown again later.
    EXPECT_FALSE(model->activeSelf());
    t.physics(0).setEnabled(true);
    frames(1);
    EXPECT_TRUE(model->activeSelf());
}

} // namespace
