// Body lean, brake calipers and the parent-constraint helper.

#include "FrameworkTestSupport.h"

#include "Others/VEKO_BodyTilt.h"
#include "Others/VEKO_DetachablePart.h"
#include "VEKO_Caliper.h"
#include "VEKO_ParentConst.h"
#include "Vehicle/VEKO_OtherAddons.h"

#include "platform/core/Layers.h"
#include "platform/core/Object.h"
#include "platform/physics/Collider.h"
#include "platform/physics/ParentConstraint.h"
#include "platform/physics/PhysicsMaterial.h"
#include "platform/physics/TerrainCollider.h"

#include <cmath>

namespace {

using platform::Object;
using platform::Quat;
using platform::Vec3;

// True when the distance between the two points is strictly below eps, so the tolerance covers all
// three axes together and not each one alone. It serves positions, scales and Euler angles alike,
// and eps is in whatever unit the caller compares.
bool near(const Vec3& a, const Vec3& b, float eps = 1e-4f) { return (a - b).magnitude() < eps; }

// Builds a car with an add-ons child, one body part half a metre up and a tilt component aimed at
// that part. The tests add their own parts and colliders first and only then activate the car and
// run a frame, because that is when the body is moved and its colliders are taken over. The tests
// of the plain lean arithmetic never activate the car.
class BodyLeanTest : public framework_test::FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        car = carRoot();
        child(car->object(), "OtherAddons")->addComponent<VEKO_OtherAddons>();
        body = child(car->object(), "Body", {0, 0.5f, 0});
        tilt = car->object().addComponent<VEKO_BodyTilt>();
        tilt->tiltTargets.emplace_back(body);
    }
    // Plain pointers to objects that live in the scene; the fixture never deletes them.
    VEKO_CarController* car = nullptr;
    Object* body = nullptr;
    VEKO_BodyTilt* tilt = nullptr;
};

// Calls the target calculation directly with angular velocities in rad/s and expects Euler
// degrees, with pitch in x and roll in z. No frame runs, so smoothing plays no part.
TEST_F(BodyLeanTest, LeanTargetsFromYawAndPitchRates) {
    struct Case {
        const char* what;
        Vec3 w;
        bool backwards;
        Vec3 expected;
    };
    // The unclamped rows fit 3.75 degrees of roll per rad/s of yaw (0.5 gives 1.875) and 17.5
    // degrees of pitch per rad/s (-0.1 gives -1.75). At those rates yaw 5 would give 18.75 and is
    // held at 7, and pitch 1 would give 17.5 and is held at 3.5. Driving backwards flips the sign
    // of the roll.
    const Case cases[] = {
        {"yaw 0.5 rad/s forwards", {0, 0.5f, 0}, false, {0, 0, 1.875f}},
        {"yaw 0.5 rad/s backwards", {0, 0.5f, 0}, true, {0, 0, -1.875f}},
        {"pitch 1 rad/s clamped to half the limit", {1, 0, 0}, false, {3.5f, 0, 0}},
        {"pitch -0.1 rad/s", {-0.1f, 0, 0}, false, {-1.75f, 0, 0}},
        {"yaw 5 rad/s clamped to the limit", {0, 5, 0}, false, {0, 0, 7}},
        {"roll rate alone leans nothing", {0, 0, 3}, false, {0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_TRUE(near(tilt->TiltTarget(c.w, c.backwards), c.expected)) << c.what;
}

TEST_F(BodyLeanTest, SmoothingMovesHalfWayPerFrameAtFiveTimesATenthOfASecond) {
    // The step covers 5 × 0.1 = 0.5 of the remaining distance. From zero towards {4, 0, 2} the
    // first call reaches {2, 0, 1}; the second covers half of what is left and reaches {3, 0,
    // 1.5}.
    tilt->Smooth({4, 0, 2}, 0.1f);
    EXPECT_TRUE(near(tilt->_currentTiltEuler, {2, 0, 1}));
    tilt->Smooth({4, 0, 2}, 0.1f);
    EXPECT_TRUE(near(tilt->_currentTiltEuler, {3, 0, 1.5f}));
    // A speed of zero means no smoothing, not a lean that never moves: the next call lands exactly
    // on its target.
    tilt->tiltSmoothSpeed = 0.0f; // at once
    tilt->Smooth({-1, 0, 0.5f}, 0.1f);
    EXPECT_TRUE(near(tilt->_currentTiltEuler, {-1, 0, 0.5f}));
}

TEST_F(BodyLeanTest, BodyMovesUnderTheTiltRootAndLeansWhileTheCarStaysLevel) {
    body->addComponent<platform::BoxCollider>()->size = Vec3(1.5f, 0.5f, 4);
    car->object().setActive(true);
    frames(1);
    Object* root = tilt->_tiltRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "TiltRoot");
    EXPECT_EQ(root->parent(), &car->object());
    EXPECT_EQ(body->parent(), root);
    // The body keeps its world position although its parent has changed, so taking it over must
    // not make the car visibly jump.
    EXPECT_TRUE(near(body->position(), {0, 0.5f, 0})); // world pose kept

    auto* rb = car->getComponent<platform::Rigidbody>();
    // The same 0.5 rad/s of yaw as in the table of lean targets, now read from the physics body.
    // The car moves forwards at 5 m/s, so the expected roll is the positive 1.875.
    rb->setAngularVelocity({0, 0.5f, 0});
    rb->setVelocity({0, 0, 5});
    // With smoothing off, a single frame shows the full target; at the default speed it would show
    // only part of it.
    tilt->tiltSmoothSpeed = 0.0f;
    frames(1);
    // Roll 1.875 degrees about the car's forward axis, pitch none; the car itself stays level.
    EXPECT_NEAR(tilt->_currentTiltEuler.z, 1.875f, 0.05f);
    EXPECT_NEAR(tilt->_currentTiltEuler.x, 0.0f, 0.05f);
    EXPECT_TRUE(Quat::sameRotation(root->localRotation(), Quat::euler(0, 0, tilt->_currentTiltEuler.z)));
    // The lean belongs to the tilt root alone. If it reached the car's own object, the physics
    // body would roll with it.
    EXPECT_NEAR(Vec3::angle(car->object().up(), Vec3::up()), 0.0f, 1.0f);
}

// Puts one collider of each kind on the body and its children, each with settings unlike the
// others, so that a copy that loses a field or mixes up two sources shows.
TEST_F(BodyLeanTest, CollidersOfEveryCopyableTypeStayOnTheCarAndOthersAreDroppedWithAWarning) {
    auto* material = platform::Resources::load<platform::PhysicsMaterial>("Asphalt");
    auto* box = body->addComponent<platform::BoxCollider>();
    box->center = Vec3(0, 0.1f, 0.2f);
    box->size = Vec3(1.4f, 0.5f, 3.9f);
    box->setSharedMaterial(material);
    Object* nose = child(*body, "Nose", {0, 0, 2});
    // The scale sits on the object and not in the radius. The copy hangs under another parent, so
    // it has to carry this scale itself to keep the sphere's real size.
    nose->setLocalScale({2, 2, 2});
    auto* sphere = nose->addComponent<platform::SphereCollider>();
    sphere->radius = 0.3f;
    sphere->setTrigger(true);
    Object* bar = child(*body, "Bar", {0, 0.4f, -1});
    auto* capsule = bar->addComponent<platform::CapsuleCollider>();
    capsule->radius = 0.1f;
    capsule->height = 1.2f;
    capsule->direction = 0;
    Object* shell = child(*body, "Shell");
    auto* mesh = shell->addComponent<platform::MeshCollider>();
    mesh->convex = true;
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh->triangles = {0, 1, 2, 0, 2, 3};
    // The one kind that cannot be copied. It comes last among the children, and its source is
    // still removed from the body.
    Object* ground = child(*body, "Ground");
    ground->addComponent<platform::TerrainCollider>();
    car->object().setActive(true);
    frames(1);

    Object* container = car->object().find("Body_Colliders");
    ASSERT_NE(container, nullptr);
    // Depth first: the target's own collider, then its children in order.
    ASSERT_EQ(container->childCount(), 5u);
    // Each copy is named after the object its collider came from, with a suffix, so the names also
    // prove the order.
    const char* names[] = {"Body_Collider", "Nose_Collider", "Bar_Collider", "Shell_Collider", "Ground_Collider"};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(container->child(i)->name(), names[i]);

    auto* b = container->child(0)->getComponent<platform::BoxCollider>();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(near(b->center, {0, 0.1f, 0.2f}));
    EXPECT_TRUE(near(b->size, {1.4f, 0.5f, 3.9f}));
    EXPECT_EQ(b->sharedMaterial(), material);
    // The copy stands where its source stood, at the body's height of 0.5; the box's own centre
    // offset is kept separately in the collider.
    EXPECT_TRUE(near(container->child(0)->position(), {0, 0.5f, 0}));
    auto* s = container->child(1)->getComponent<platform::SphereCollider>();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->radius, 0.3f);
    EXPECT_TRUE(s->isTrigger());
    EXPECT_TRUE(near(container->child(1)->localScale(), {2, 2, 2})); // the source's world scale
    auto* c = container->child(2)->getComponent<platform::CapsuleCollider>();
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->height, 1.2f);
    EXPECT_EQ(c->direction, 0);
    auto* m = container->child(3)->getComponent<platform::MeshCollider>();
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->convex);
    EXPECT_EQ(m->vertices.size(), 4u);
    EXPECT_EQ(m->triangles.size(), 6u);
    EXPECT_EQ(container->child(4)->componentCount(), 0u); // empty object left for the unsupported one

    // The sources are gone from the leaning body; the copies belong to the car's body.
    EXPECT_TRUE(body->getComponentsInChildren<platform::Collider>(true).empty());
    // The purpose of the copying: the shape now counts for the car's physics body while the meshes
    // lean without it.
    EXPECT_EQ(b->attachedRigidbody(), car->getComponent<platform::Rigidbody>());
    EXPECT_TRUE(log.contains(platform::LogLevel::Warning,
                             "[CarTilt] Unsupported collider type 'TerrainCollider' on 'Ground'. It will be destroyed."));
}

// A door or bumper hangs on a rigid body of its own: its colliders belong to
// that body, so they stay on the part, and the part with all it holds goes on
// the detachable layer.
TEST_F(BodyLeanTest, APartWithItsOwnBodyKeepsItsCollidersAndTakesThePartLayer) {
    // The door has a rigid body of its own, and its collider sits one level deeper on the panel.
    // The search for an owning body must therefore look up through the parents, not only at the
    // collider's own object.
    Object* door = child(*body, "Door", {-0.8f, 0, 0});
    door->addComponent<platform::Rigidbody>()->setKinematic(true);
    door->addComponent<VEKO_DetachablePart>();
    Object* panel = child(*door, "Panel");
    auto* box = panel->addComponent<platform::BoxCollider>();
    box->size = Vec3(0.05f, 0.6f, 1);
    car->object().setActive(true);
    frames(1);
    ASSERT_EQ(door->parent(), body);
    ASSERT_EQ(body->parent(), tilt->_tiltRoot());
    EXPECT_TRUE(box->isAlive());
    // The very same component is still there, not a copy that replaced it.
    EXPECT_EQ(panel->getComponent<platform::BoxCollider>(), box);
    EXPECT_EQ(box->attachedRigidbody(), door->getComponent<platform::Rigidbody>());
    Object* container = car->object().find("Body_Colliders");
    ASSERT_NE(container, nullptr);
    // The container is made for the target even when nothing is copied into it.
    EXPECT_EQ(container->childCount(), 0u) << "no copy joins the car's body";
    const int parts = platform::Layers::nameToLayer("VEKO_DetachablePart");
    // Rules out a negative index first, so that the comparisons below are made against a real
    // layer.
    ASSERT_GE(parts, 0);
    EXPECT_EQ(door->layer(), parts);
    // The panel carries no part component itself; it takes the layer from the door above it.
    EXPECT_EQ(panel->layer(), parts);
    EXPECT_EQ(body->layer(), platform::Layers::nameToLayer("VEKO_Vehicle"));
}

TEST_F(BodyLeanTest, LayersFollowTheSettings) {
    Object* axle = child(car->object(), "Axle");
    VEKO_WheelCollider* w = wheel(*axle, "Wheel", {1, 0, 1});
    car->object().setActive(true);
    frames(1);
    const int vehicle = platform::Layers::nameToLayer("VEKO_Vehicle");
    const int wheels = platform::Layers::nameToLayer("VEKO_WheelCollider");
    ASSERT_GE(vehicle, 0);
    ASSERT_GE(wheels, 0);
    EXPECT_EQ(car->object().layer(), vehicle);
    EXPECT_EQ(body->layer(), vehicle);
    EXPECT_EQ(w->object().layer(), wheels);
}

TEST_F(BodyLeanTest, MissingTargetsAreSkippedAndALooseAddOnSwitchesOff) {
    // The empty reference goes in front of the valid one, so the body is only reached if the loop
    // carries on past a missing target.
    tilt->tiltTargets.insert(tilt->tiltTargets.begin(), platform::Ref<Object>());
    Object* gone = child(car->object(), "Gone");
    tilt->tiltTargets.emplace_back(gone);
    // Destroyed before the car is activated, so the tilt meets a reference whose object is already
    // gone.
    runtime->destroyImmediate(gone);
    car->object().setActive(true);
    frames(2);
    EXPECT_TRUE(tilt->enabled());
    EXPECT_EQ(body->parent(), tilt->_tiltRoot());

    Object* loose = runtime->createObject("LooseTilt");
    auto* looseTilt = loose->addComponent<VEKO_BodyTilt>();
    frames(2);
    // Without a car above it the component disables itself, and it must do so before it creates a
    // tilt root.
    EXPECT_FALSE(looseTilt->enabled());
    EXPECT_EQ(loose->childCount(), 0u); // no tilt root made
}

// Calipers -----------------------------------------------------------------------

class CaliperTest : public framework_test::FrameworkTest {};

// In a quaternion product the rightmost turn acts first, so the product below reads y · x · z. The
// arguments of PivotTurn after the side are caster (x), steer (y) and camber (z).
TEST_F(CaliperTest, EulerAnglesApplyZThenXThenY) {
    // One order for every rotation of the body parts: z first, then x, then y.
    const Quat composed = Quat::angleAxis(30, Vec3::up()) * Quat::angleAxis(5, Vec3::right()) *
                          Quat::angleAxis(-2, Vec3::forward());
    EXPECT_TRUE(Quat::sameRotation(VEKO_Caliper::PivotTurn(false, 5, 30, -2), composed));
    // Left-handed, y up: +90 about y takes forward to right.
    EXPECT_TRUE(near(Quat::euler(0, 90, 0) * Vec3::forward(), Vec3::right()));
}

// On the left side caster and camber change sign while steer does not: {5, 12, -2} becomes {-5,
// 12, 2}. Both wheels still steer the same way.
TEST_F(CaliperTest, CaliperTurnsWithCasterSteerAndCamberMirroredOnTheLeft) {
    struct Case {
        bool left;
        Vec3 expected; // Euler degrees applied
    };
    for (const Case c : {Case{false, {5, 12, -2}}, Case{true, {-5, 12, 2}}})
        EXPECT_TRUE(Quat::sameRotation(VEKO_Caliper::PivotTurn(c.left, 5, 12, -2), Quat::euler(c.expected)))
            << (c.left ? "left" : "right");
}

TEST_F(CaliperTest, CaliperRidesOnItsWheelWithoutSpinning) {
    VEKO_CarController* car = carRoot();
    Object* axleObject = child(car->object(), "Axle");
    VEKO_WheelCollider* left = wheel(*axleObject, "WheelL", {-0.75f, 0.3f, 1.2f}, true);
    VEKO_WheelCollider* right = wheel(*axleObject, "WheelR", {0.75f, 0.3f, 1.2f}, true);
    left->caster = right->caster = 5;
    left->camber = right->camber = -2;
    // The calipers start as children of the car. The first frame puts a pivot under the wheel
    // collider's object and hangs the caliper on it.
    Object* calL = child(car->object(), "CaliperL", {-0.7f, 0.3f, 1.2f});
    Object* calR = child(car->object(), "CaliperR", {0.7f, 0.3f, 1.2f});
    calL->addComponent<VEKO_Caliper>()->wheelCollider = left;
    calR->addComponent<VEKO_Caliper>()->wheelCollider = right;
    car->object().setActive(true);
    frames(1);
    ASSERT_NE(calL->parent(), nullptr);
    EXPECT_EQ(calL->parent()->name(), "Pivot_CaliperL");
    EXPECT_EQ(calL->parent()->parent(), &left->object());

    // Steer is set straight on the physics wheels, which is where the caliper reads it; caster and
    // camber come from the values set above.
    left->WheelCollider()->steerAngle = right->WheelCollider()->steerAngle = 20;
    left->wheelModel->setLocalRotation(Quat::euler(77, 0, 0)); // spin: not followed
    frames(1);
    const Object* pivotL = calL->parent();
    const Object* pivotR = calR->parent();
    EXPECT_TRUE(Quat::sameRotation(pivotR->localRotation(), Quat::euler(5, 20, -2)));
    EXPECT_TRUE(Quat::sameRotation(pivotL->localRotation(), Quat::euler(-5, 20, 2)));
    // The pivot sits half the suspension travel above the wheel model, measured along the wheel's
    // own up direction, so it follows the model as the suspension moves.
    const float half = left->WheelCollider()->suspensionDistance * 0.5f;
    EXPECT_TRUE(near(pivotL->position(), left->wheelModel->position() + left->object().up() * half, 1e-3f));
}

TEST_F(CaliperTest, CaliperWithoutAWheelLogsAndSwitchesOff) {
    Object* o = runtime->createObject("LooseCaliper");
    auto* caliper = o->addComponent<VEKO_Caliper>();
    frames(1);
    EXPECT_FALSE(caliper->enabled());
    EXPECT_TRUE(log.contains(platform::LogLevel::Error, "WheelCollider is not selected for this caliper named LooseCaliper"));
}

TEST_F(CaliperTest, ParentConstHelperFindsOrAddsItsConstraintAndRestoresItsChildren) {
    Object* holder = runtime->createObject("Holder");
    holder->setPosition({1, 2, 3});
    Object* part = child(*holder, "Part", {0, 1, 0});
    // A reference that can tell when its object is destroyed; the plain holder pointer could not
    // be asked that safely afterwards.
    const platform::Ref<Object> holderRef(holder);
    auto* helper = holder->addComponent<VEKO_ParentConst>();
    platform::ParentConstraint* constraint = helper->ParentConstraint();
    ASSERT_NE(constraint, nullptr);
    EXPECT_EQ(helper->ParentConstraint(), constraint); // found again, not added twice
    // Restoring lets the children go and then removes the holder, so after the next frame neither
    // holder, helper nor constraint may be used.
    helper->Restore();
    frames(1);
    EXPECT_EQ(part->parent(), nullptr);
    // The part keeps its world position when it loses its parent: {1, 2, 3} plus its local {0, 1,
    // 0} gives {1, 3, 3}.
    EXPECT_TRUE(near(part->position(), {1, 3, 3}));
    EXPECT_TRUE(holderRef.missing());
}

} // namespace
