// Camera projections and conversions between world, viewport, screen and
// rays, for perspective and orthographic cameras on several target shapes.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/data/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"

#include <cmath>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Checks a camera's projection by sending known points through it and back, and by comparing
// results with numbers worked out by hand. Each test makes its cameras through the fixture, sets
// projection, viewport or target, then queries them. The parameterised round trip takes points in
// the camera's own frame to world, screen, viewport and ray and expects to land on the start.
// Later tests cover clip planes, target textures, the choice of main camera and cameras built from
// data. The screen size is shared static state, so the fixture resets it after every test.
constexpr float kDegToRad = 3.14159265358979f / 180.0f;

// Subtracts from the offset its part along the ray, which leaves the perpendicular distance. This
// needs a unit direction. The ray counts as an endless line here, so a point behind the origin can
// also give a distance near zero.
float distanceToRay(const Ray& ray, const Vec3& p) {
    const Vec3 d = p - ray.origin;
    return (d - ray.direction * Vec3::dot(d, ray.direction)).magnitude();
}

class RenderCameraTest : public testing_support::RuntimeTest {
protected:
    void TearDown() override {
        // The screen size outlives the runtime's objects, so without this a size set by one test
        // would change the aspect seen by the next.
        Screen::reset();
        RuntimeTest::TearDown();
    }
    // The returned reference lives only as long as the new object, so a test that destroys the
    // object must not use it afterwards.
    Camera& makeCamera(const Vec3& position, const Vec3& euler) {
        Object* o = runtime->createObject("Camera");
        o->setPosition(position);
        o->setEulerAngles(euler);
        return *o->addComponent<Camera>();
    }
};

struct ProjectionCase {
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    std::string name;
    int width, height;  // px of the screen
    bool orthographic;
    float fovOrSize;    // degrees, or half height (m)
    // Position and size as fractions of the screen: {0.5, 0.25, 0.5, 0.5} on 1280 x 720 is a
    // rectangle of 640 x 360 px.
    Rect viewport;
};

class RenderCameraRoundTrip : public RenderCameraTest, public ::testing::WithParamInterface<ProjectionCase> {};

TEST_P(RenderCameraRoundTrip, WorldToScreenToRayHitsTheSamePoint) {
    const ProjectionCase& c = GetParam();
    Screen::setSize(c.width, c.height);
    // An offset position with both pitch and yaw makes a missing translation or a swapped rotation
    // show up, which a camera at the origin would hide.
    Camera& cam = makeCamera(Vec3(1.0f, 2.0f, -10.0f), Vec3(10.0f, 20.0f, 0.0f));
    cam.setOrthographic(c.orthographic);
    if (c.orthographic)
        cam.setOrthographicSize(c.fovOrSize);
    else
        cam.setFieldOfView(c.fovOrSize);
    cam.setRect(c.viewport);
    // The viewport's shape counts, not just the screen's: a quarter of 800 x 600 each way is 200 x
    // 150 px, an aspect of 1.333.
    EXPECT_FLOAT_EQ(cam.aspect(), (c.width * c.viewport.width) / (c.height * c.viewport.height));

    const Object& o = cam.object();
    // Given in the camera's frame, so z is the expected depth. The last point is outside some
    // views: at depth 0.5 a 40 degree view reaches only 0.5 * tan(20°) = 0.18 up, less than 0.2.
    // The conversions must hold there too.
    const std::vector<Vec3> localPoints = {{0, 0, 5}, {1.5f, -0.7f, 8}, {-2, 1, 20}, {0.3f, 0.2f, 0.5f}};
    for (const Vec3& local : localPoints) {
        const Vec3 world = o.transformPoint(local);
        const Vec3 screen = cam.worldToScreenPoint(world);
        EXPECT_NEAR(screen.z, local.z, 1e-3f) << "depth along forward";
        const Ray ray = cam.screenPointToRay(screen);
        EXPECT_LT(distanceToRay(ray, world), 2e-3f) << c.name << " point " << local.x << "," << local.y;
        // The distance check above accepts a ray pointing the opposite way, so the direction needs
        // its own check.
        EXPECT_GT(Vec3::dot(world - ray.origin, ray.direction), 0.0f) << "the point lies ahead on the ray";
        // The depth kept in screen.z picks one point on the ray; x and y alone could not restore
        // it.
        const Vec3 back = cam.screenToWorldPoint(screen);
        EXPECT_LT((back - world).magnitude(), 2e-3f) << c.name;
        // Viewport and screen agree through the pixel rectangle.
        const Vec3 vp = cam.worldToViewportPoint(world);
        const Vec3 viaViewport = cam.viewportToScreenPoint(vp);
        EXPECT_NEAR(viaViewport.x, screen.x, 1e-2f);
        EXPECT_NEAR(viaViewport.y, screen.y, 1e-2f);
        const Vec3 vpBack = cam.screenToViewportPoint(screen);
        EXPECT_NEAR(vpBack.x, vp.x, 1e-5f);
        EXPECT_NEAR(vpBack.y, vp.y, 1e-5f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, RenderCameraRoundTrip,
    ::testing::Values(ProjectionCase{"Wide", 1920, 1080, false, 60.0f, {0, 0, 1, 1}},
                      ProjectionCase{"FourThree", 1024, 768, false, 40.0f, {0, 0, 1, 1}},
                      ProjectionCase{"Square", 512, 512, false, 90.0f, {0, 0, 1, 1}},
                      ProjectionCase{"Portrait", 720, 1280, false, 75.0f, {0, 0, 1, 1}},
                      ProjectionCase{"HalfViewport", 1280, 720, false, 60.0f, {0.5f, 0.25f, 0.5f, 0.5f}},
                      ProjectionCase{"OrthoWide", 1920, 1080, true, 5.0f, {0, 0, 1, 1}},
                      ProjectionCase{"OrthoPortrait", 720, 1280, true, 50.0f, {0, 0, 1, 1}},
                      ProjectionCase{"OrthoCorner", 800, 600, true, 2.0f, {0, 0, 0.25f, 0.25f}}),
    [](const ::testing::TestParamInfo<ProjectionCase>& info) { return info.param.name; });

TEST_F(RenderCameraTest, HalvingTheViewAngleOrSizeMagnifiesOffsetsByTheTangentRatio) {
    Screen::setSize(1000, 1000);
    Camera& cam = makeCamera(Vec3::zero(), Vec3::zero());
    // Chosen to stay in view even at the narrowest angle used: at 5 degrees the half height at
    // depth 10 is 10 * tan(2.5°) = 0.437, just above 0.4.
    const Vec3 point(0.4f, -0.3f, 10.0f);
    const float centre = 500.0f;
    struct Row {
        float fov;
    };
    for (const Row r : {Row{60.0f}, Row{90.0f}, Row{10.0f}}) {
        cam.setFieldOfView(r.fov);
        const Vec3 wide = cam.worldToScreenPoint(point);
        cam.setFieldOfView(r.fov * 0.5f);
        const Vec3 narrow = cam.worldToScreenPoint(point);
        EXPECT_GT(wide.x, centre) << "right of the view axis is right on screen";
        EXPECT_LT(wide.y, centre) << "below the view axis is low on screen";
        // An offset on screen is proportional to 1 / tan(fov / 2), so halving the angle scales it
        // by this ratio. For 60 degrees it is 0.5774 / 0.2679 = 2.155, for 90 degrees 2.414, for
        // 10 degrees 2.004.
        const float expected = std::tan(r.fov * 0.5f * kDegToRad) / std::tan(r.fov * 0.25f * kDegToRad);
        EXPECT_NEAR((narrow.x - centre) / (wide.x - centre), expected, 1e-3f) << r.fov;
        EXPECT_NEAR((narrow.y - centre) / (wide.y - centre), expected, 1e-3f) << r.fov;
    }
    // A narrow view is nearly linear: half of 10 degrees doubles the offset within 0.4 %.
    cam.setFieldOfView(10.0f);
    const float wide = cam.worldToScreenPoint(point).x - centre;
    cam.setFieldOfView(5.0f);
    EXPECT_NEAR((cam.worldToScreenPoint(point).x - centre) / wide, 2.0f, 0.01f);
    // Orthographic: half the size is exactly twice the offset.
    cam.setOrthographic(true);
    // The size is half the view's height, so 8 gives 500 / 8 = 62.5 px per metre and puts x = 0.4
    // at 25 px from the centre; size 4 puts it at 50 px.
    cam.setOrthographicSize(8.0f);
    const float orthoWide = cam.worldToScreenPoint(point).x - centre;
    cam.setOrthographicSize(4.0f);
    EXPECT_NEAR((cam.worldToScreenPoint(point).x - centre) / orthoWide, 2.0f, 1e-4f);
}

TEST_F(RenderCameraTest, ProjectionMapsTheClipPlanesToTheGlDepthRange) {
    Camera& cam = makeCamera(Vec3(0, 0, 0), Vec3::zero());
    cam.setNearClipPlane(0.5f);
    cam.setFarClipPlane(200.0f);
    for (bool ortho : {false, true}) {
        cam.setOrthographic(ortho);
        const Mat4 p = cam.projectionMatrix();
        // The matrix takes points with z pointing forward. Dividing by w serves both modes, since
        // an orthographic projection leaves w at 1 while in perspective it grows with depth.
        const Vec4 nearClip = p * Vec4(0.1f, 0.1f, 0.5f, 1.0f);
        const Vec4 farClip = p * Vec4(0.1f, 0.1f, 200.0f, 1.0f);
        EXPECT_NEAR(nearClip.z / nearClip.w, -1.0f, 1e-4f) << ortho;
        EXPECT_NEAR(farClip.z / farClip.w, 1.0f, 1e-4f) << ortho;
        // Negating the whole matrix would leave both quotients above unchanged, so the sign of w
        // is checked separately.
        EXPECT_GT(nearClip.w, 0.0f);
    }
    // The near-plane corners sit at the viewport corners, and the centre ray runs along forward.
    cam.setOrthographic(false);
    const Vec3 corner = cam.viewportToWorldPoint(Vec3(1, 1, 0.5f));
    // Near distance times the tangent of half the view angle: 0.5 * tan(30°) = 0.2887. The angle
    // is never set here, so this also fixes the default field of view at 60 degrees.
    const float halfHeight = 0.5f * std::tan(30.0f * kDegToRad);
    EXPECT_NEAR(corner.y, halfHeight, 1e-5f);
    EXPECT_NEAR(corner.x, halfHeight * cam.aspect(), 1e-5f);
    const Ray centre = cam.viewportPointToRay(Vec3(0.5f, 0.5f, 0));
    EXPECT_LT((centre.direction - Vec3::forward()).magnitude(), 1e-5f);
    // Rays start on the near plane, not at the camera's position.
    EXPECT_NEAR(centre.origin.z, 0.5f, 1e-5f);
}

TEST_F(RenderCameraTest, APointBehindTheCameraHasNegativeDepthAndLiesOutsideTheView) {
    Camera& cam = makeCamera(Vec3::zero(), Vec3::zero());
    EXPECT_LT(cam.worldToScreenPoint(Vec3(0, 0, -5)).z, 0.0f);
    EXPECT_FALSE(cam.isVisible(Bounds(Vec3(0, 0, -5), Vec3::one())));
    EXPECT_TRUE(cam.isVisible(Bounds(Vec3(0, 0, 5), Vec3::one())));
    // Holds only while the default far plane is nearer than this box, as the test sets none.
    EXPECT_FALSE(cam.isVisible(Bounds(Vec3(0, 0, 2000), Vec3::one()))) << "beyond the far plane";
    EXPECT_FALSE(cam.isVisible(Bounds(Vec3(50, 0, 5), Vec3::one()))) << "off to the side";
    // The centre is behind the camera, so a check of the centre alone would reject a box that is
    // partly in view.
    EXPECT_TRUE(cam.isVisible(Bounds(Vec3(0, 0, -0.5f), Vec3(2, 2, 2)))) << "a box reaching past the near plane";
}

TEST_F(RenderCameraTest, ATargetTextureSetsThePixelRectangleAndAspect) {
    Screen::setSize(1920, 1080);
    Camera& cam = makeCamera(Vec3::zero(), Vec3::zero());
    RenderTexture target(256, 512);
    cam.setTargetTexture(&target);
    EXPECT_EQ(cam.pixelWidth(), 256);
    EXPECT_EQ(cam.pixelHeight(), 512);
    EXPECT_FLOAT_EQ(cam.aspect(), 0.5f);
    EXPECT_NEAR(cam.worldToScreenPoint(Vec3(0, 0, 3)).x, 128.0f, 1e-3f);
    // A set aspect overrides the one derived from the target, 256 / 512 = 0.5, until it is reset.
    cam.setAspect(2.0f);
    EXPECT_FLOAT_EQ(cam.aspect(), 2.0f);
    cam.resetAspect();
    EXPECT_FLOAT_EQ(cam.aspect(), 0.5f);
    // A texture that goes away leaves the camera on the screen.
    {
        RenderTexture gone(64, 64);
        cam.setTargetTexture(&gone);
    }
    // The camera only refers to a texture it was given, so when that texture is destroyed the
    // reference reads as null and pixel sizes come from the screen again.
    EXPECT_EQ(cam.targetTexture(), nullptr);
    EXPECT_EQ(cam.pixelWidth(), 1920);
}

TEST_F(RenderCameraTest, MainIsTheFirstEnabledCameraTaggedMainCameraAndAllAreOrderedByDepth) {
    Camera& plain = makeCamera(Vec3::zero(), Vec3::zero());
    plain.depth = 5.0f;
    Camera& disabledMain = makeCamera(Vec3::zero(), Vec3::zero());
    disabledMain.object().setTag("MainCamera");
    disabledMain.setEnabled(false);
    Camera& main = makeCamera(Vec3::zero(), Vec3::zero());
    main.object().setTag("MainCamera");
    main.depth = -1.0f;
    EXPECT_EQ(Camera::main(), &main);
    // The disabled camera is left out, and the rest go from low to high depth: -1 comes before 5
    // although the other camera was created first.
    const std::vector<Camera*> all = Camera::allCameras();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], &main);
    EXPECT_EQ(all[1], &plain);
    main.object().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    main.object().setActive(true);
    disabledMain.setEnabled(true);
    EXPECT_EQ(Camera::main(), &disabledMain) << "of two, the first in scene order";
    runtime->destroyImmediate(&disabledMain.object());
    EXPECT_EQ(Camera::main(), &main);
    main.object().setTag("Untagged");
    EXPECT_EQ(Camera::main(), nullptr) << "the tag is read when asked";

    // Nested: the earlier sibling's camera, however deep, before the later sibling's.
    Object* rig = runtime->createObject("Rig");
    // Created before its sibling but parented after it, and given its camera first, so that
    // creation order and hierarchy order give different answers and only the hierarchy gives the
    // expected one.
    Object* second = runtime->createObject("Second");
    Object* first = runtime->createObject("First");
    first->setParent(rig);
    second->setParent(rig);
    Object* deep = runtime->createObject("Deep");
    deep->setParent(first);
    second->setTag("MainCamera");
    second->addComponent<Camera>();
    deep->setTag("MainCamera");
    Camera* earlier = deep->addComponent<Camera>();
    EXPECT_EQ(Camera::main(), earlier);
}

TEST_F(RenderCameraTest, AMapCameraFromDataOwnsItsTargetAndACopyGetsItsOwn) {
    const Json tree = Json::parse(R"({"name": "Big_Camera", "components": [{"type": "Camera",
        "orthographic": true, "orthographicSize": 120, "farClipPlane": 400, "cullingMask": 16384,
        "clearFlags": "SolidColor", "depth": 2, "targetTextureSize": [512, 256]}]})");
    std::unique_ptr<Object> proto = Resources::buildTree(tree, "inline");
    ASSERT_TRUE(proto);
    Camera* cam = proto->getComponent<Camera>();
    ASSERT_TRUE(cam);
    EXPECT_TRUE(cam->orthographic());
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 120.0f);
    EXPECT_FLOAT_EQ(cam->farClipPlane(), 400.0f);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::SolidColor);
    ASSERT_NE(cam->targetTexture(), nullptr);
    EXPECT_EQ(cam->pixelWidth(), 512);
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);

    Object* copy = instantiate(*proto);
    Camera* copied = copy->getComponent<Camera>();
    ASSERT_TRUE(copied && copied->targetTexture());
    // With a shared target, resizing the copy's texture below would also resize the prototype's.
    EXPECT_NE(copied->targetTexture(), cam->targetTexture());
    EXPECT_EQ(copied->targetTexture()->height(), 256);
    // The map screen resizes the target to the screen: release, resize, create.
    RenderTexture* target = copied->targetTexture();
    target->release();
    target->setSize(1920, 1080);
    target->create();
    EXPECT_EQ(copied->pixelHeight(), 1080);
    // Taken before the target is cleared, because the raw pointer dangles after that and only the
    // Ref can still be asked.
    Ref<RenderTexture> owned(target);
    copied->setTargetTexture(nullptr);
    EXPECT_TRUE(owned.missing()) << "a camera lets go of the target it made";
}

TEST_F(RenderCameraTest, FieldOfViewAndClipPlanesStayUsable) {
    Camera& cam = makeCamera(Vec3::zero(), Vec3::zero());
    cam.setFieldOfView(500.0f);
    EXPECT_FLOAT_EQ(cam.fieldOfView(), Camera::kMaxFieldOfView);
    cam.setFieldOfView(-3.0f);
    // Only the sign is fixed here, not the exact minimum: at zero, tan(fov / 2) is zero and the
    // perspective scale has no finite value.
    EXPECT_GT(cam.fieldOfView(), 0.0f);
    cam.setNearClipPlane(0.0f);
    EXPECT_GT(cam.nearClipPlane(), 0.0f);
    // With near and far equal the depth mapping would divide by zero, so the setter has to keep a
    // gap between them.
    cam.setFarClipPlane(cam.nearClipPlane() * 0.5f);
    EXPECT_GT(cam.farClipPlane(), cam.nearClipPlane()) << "a far plane in front of the near one is pushed past it";
}

} // namespace
