// The village's HUD drawn offscreen: the minimap in its corner shows the
// ground and the player's arrow, following the car; its tap opens the
// full-screen map, which pans by mouse drag, zooms by wheel and pinch, shows
// the car where it is, and closes again.

#include "MenuRoadTest.h"

#include "Manager/VEKO_SceneManager.h"
#include "UI/Minimap/GPSMap.h"
#include "UI/Minimap/MinimapRate.h"
#include "UI/Minimap/NewGPSIcon.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/input/InputSystem.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/ui/RawImage.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;
using MM = MissionsManagement;

constexpr int kWidth = 1280; // px
constexpr int kHeight = 720; // px

// The arrows are unlit pure red; the red car and the roofs are lit, never this pure.
bool Red(const Color& c) { return c.r > 0.9f && c.g < 0.1f && c.b < 0.1f; }
bool Greenish(const Color& c) { return c.g > c.r && c.g > c.b && c.g > 0.2f; }

// The red pixels of a rectangle of the frame: their count and centre, as
// fractions of the rectangle (0, 0 its bottom left).
struct RedSpot {
    int count = 0;
    Vec2 centre;
};

class MinimapVillageTest : public game_test::MenuRoadTest {
protected:
    void SetUp() override {
        MenuRoadTest::SetUp();
        context = OffscreenContext::create(kWidth, kHeight);
        ASSERT_NE(context, nullptr);
        renderer = std::make_unique<SceneRenderer>();
        ASSERT_TRUE(renderer->init());
    }
    void TearDown() override {
        InputSystem::instance().mouse().setButton("leftButton", false);
        renderer.reset();
        context.reset();
        MenuRoadTest::TearDown();
    }

    VEKO_CarController* Village() {
        if (!LoadVillage(false, MM::MissionMode::Parking)) return nullptr;
        VEKO_SceneManager* manager = VEKO_SceneManager::Existing();
        if (!manager || !runUntil([&] { return manager->activePlayerVehicle.get() != nullptr; }, 5.0f)) return nullptr;
        frames(60, kFrame); // on its wheels, the cameras behind it
        // Every frame drawn here is one the minimap draws too.
        if (auto* rate = runtime->findFirstOfType<MinimapRate>()) rate->frameInterval = 1;
        frames(1, kFrame);
        return manager->activePlayerVehicle.get();
    }
    // Renders a frame (the screen is the context's) and reads it back.
    Image Draw() {
        renderer->render(*runtime, *context);
        Image image = context->readPixels();
        if (const char* dir = std::getenv("MINIMAP_TEST_FRAMES")) // to look at what the test sees
            image.writePng(std::string(dir) + "/frame" + std::to_string(m_drawn++) + ".png");
        return image;
    }
    static Rect ScreenRect(Object& o) { return o.getComponent<ui::RectTransform>()->worldRect(); }
    // Pixel (x, y from the bottom) of the frame.
    static Color At(const Image& image, int x, int y) { return image.pixel(x, image.height - 1 - y); }
    static RedSpot Reds(const Image& image, const Rect& r) {
        RedSpot spot;
        Vec2 sum;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x)
                if (Red(At(image, x, y))) {
                    ++spot.count;
                    sum = sum + Vec2((x + 0.5f - r.x) / r.width, (y + 0.5f - r.y) / r.height);
                }
        if (spot.count) spot.centre = sum / static_cast<float>(spot.count);
        return spot;
    }
    static int Count(const Image& image, const Rect& r, bool (*test)(const Color&)) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) n += test(At(image, x, y));
        return n;
    }
    // Moves the car on the ground, at rest.
    void Teleport(VEKO_CarController& car, const Vec3& by) {
        Object& o = car.object();
        o.setPosition(o.position() + by); // the body takes the pose at the next step
        if (auto* body = o.getComponent<Rigidbody>()) body->setVelocity(Vec3());
        frames(3, kFrame);
    }

    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<SceneRenderer> renderer;

private:
    int m_drawn = 0;
};

TEST_F(MinimapVillageTest, TheCornerShowsTheGroundAndTheCarsArrowFollowingTheCar) {
    VEKO_CarController* car = Village();
    ASSERT_NE(car, nullptr);
    Object* corner = Find("MinimapCorner");
    ASSERT_NE(corner, nullptr);
    Object* view = corner->find("View");
    ASSERT_NE(view, nullptr);
    Draw(); // the screen takes the context's size
    const Rect r = ScreenRect(*view);
    EXPECT_GT(r.x, kWidth * 0.6f) << "in the right-hand corner";
    EXPECT_GT(r.y, kHeight * 0.2f);

    const Image before = Draw();
    const int area = static_cast<int>(r.width * r.height);
    EXPECT_GT(Count(before, r, Greenish), area / 3) << "the village's grass fills the minimap";
    const RedSpot arrow = Reds(before, r);
    EXPECT_GT(arrow.count, 15) << "the car's arrow shows";
    EXPECT_LT(arrow.count, area / 8) << "only the small arrow: the full map's copy is not on the minimap";
    EXPECT_NEAR(arrow.centre.x, 0.5f, 0.1f) << "the arrow is the car's, ahead of the camera";
    EXPECT_GT(arrow.centre.y, 0.15f);
    EXPECT_LT(arrow.centre.y, 0.6f);
    // The driving camera draws no map icons, even from above the car: without them it is the same picture.
    Camera* driving = Camera::main();
    ASSERT_NE(driving, nullptr);
    driving->object().setPositionAndRotation(car->object().position() + Vec3(0, 80, 0), Quat::euler(90, 0, 0));
    const Image fromAbove = Draw();
    std::vector<SpriteRenderer*> icons = runtime->findAllOfType<SpriteRenderer>(false);
    ASSERT_FALSE(icons.empty());
    for (SpriteRenderer* icon : icons) icon->setEnabled(false);
    const Image bare = Draw();
    for (SpriteRenderer* icon : icons) icon->setEnabled(true);
    const Rect minimap(r.x - 1, r.y - 1, r.width + 2, r.height + 2); // with its blended edge
    int differ = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (!minimap.contains(Vec2(x + 0.5f, y + 0.5f))) differ += !(At(bare, x, y) == At(fromAbove, x, y));
    EXPECT_EQ(differ, 0) << "the map icons show in the driving view";
    frames(1, kFrame); // the chase camera back behind the car

    // On another street: the arrow stays put, the ground under it moves.
    Teleport(*car, Vec3(100, 0, 0));
    const Image after = Draw();
    const RedSpot moved = Reds(after, r);
    EXPECT_GT(moved.count, 15);
    EXPECT_NEAR(moved.centre.x, arrow.centre.x, 0.05f);
    EXPECT_NEAR(moved.centre.y, arrow.centre.y, 0.05f);
    int changed = 0;
    for (int y = static_cast<int>(r.y); y < static_cast<int>(r.yMax()); ++y)
        for (int x = static_cast<int>(r.x); x < static_cast<int>(r.xMax()); ++x) {
            const Color a = At(before, x, y), b = At(after, x, y);
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 0.1f;
        }
    EXPECT_GT(changed, area / 20) << "the minimap shows the car's new surroundings";
}

TEST_F(MinimapVillageTest, TheFullMapOpensFromTheCornerPansZoomsShowsTheCarAndCloses) {
    VEKO_CarController* car = Village();
    ASSERT_NE(car, nullptr);
    Draw();
    Object* screen = runtime->findByName("MapScreen", true);
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->activeInHierarchy());
    Tap("MinimapCorner");
    ASSERT_TRUE(screen->activeInHierarchy()) << "a tap on the minimap opens the map";
    auto* map = screen->getComponent<GPSMap>();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->enabled()) << "the map found its camera and corners";
    Camera* camera = map->mapCamera.get();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), map->maxZoom) << "it opens fully zoomed out";

    // Fully out, the whole village shows, the car's arrow on it where the car is.
    Image image = Draw();
    const Rect full(0, 0, kWidth, kHeight);
    ASSERT_EQ(camera->targetTexture()->width(), kWidth) << "the map's texture is the screen's size";
    const Vec3 carScreen = camera->worldToViewportPoint(car->object().position());
    RedSpot arrow = Reds(image, full);
    EXPECT_GT(arrow.count, 20);
    EXPECT_NEAR(arrow.centre.x, carScreen.x, 0.05f);
    EXPECT_NEAR(arrow.centre.y, carScreen.y, 0.08f) << "car at " << car->object().position().x << ", "
                                                    << car->object().position().z << ", camera at "
                                                    << camera->object().position().z;
    EXPECT_GT(Count(image, full, Greenish), kWidth * kHeight / 3);

    // The car moves east: so does its arrow on the map.
    Teleport(*car, Vec3(80, 0, 0));
    image = Draw();
    const RedSpot east = Reds(image, full);
    EXPECT_GT(east.centre.x, arrow.centre.x + 0.05f);

    // The wheel zooms in (up) and out, inside the limits.
    Mouse& mouse = InputSystem::instance().mouse();
    mouse.setPosition(Vec2(kWidth / 2, kHeight / 2));
    mouse.addScroll(Vec2(0, 3));
    frames(1, kFrame);
    const float zoomed = camera->orthographicSize();
    EXPECT_FLOAT_EQ(zoomed, map->maxZoom - 3 * map->wheelZoomStep);
    for (int i = 0; i < 40; ++i) {
        mouse.addScroll(Vec2(0, 1));
        frames(1, kFrame);
    }
    EXPECT_FLOAT_EQ(camera->orthographicSize(), map->minZoom);

    // Zoomed in, a drag to the right moves the view west (the map follows the pointer).
    const float x0 = camera->object().position().x;
    mouse.setButton("leftButton", true);
    frames(1, kFrame);
    mouse.setPosition(Vec2(kWidth / 2 + 200, kHeight / 2));
    frames(1, kFrame);
    mouse.setButton("leftButton", false);
    frames(1, kFrame);
    EXPECT_LT(camera->object().position().x, x0 - 1.0f);

    // Two fingers spreading apart zoom in; the pinch stops at the limit.
    for (int i = 0; i < 3; ++i) {
        mouse.addScroll(Vec2(0, -1));
        frames(1, kFrame);
    }
    const float beforePinch = camera->orthographicSize();
    Touchscreen& touches = InputSystem::instance().touches();
    touches.begin(1, Vec2(300, 180));
    touches.begin(2, Vec2(340, 180));
    frames(1, kFrame);
    touches.move(1, Vec2(280, 180));
    touches.move(2, Vec2(360, 180));
    frames(1, kFrame);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), beforePinch - 40 * map->zoomSpeed);
    touches.end(1, Vec2(280, 180));
    touches.end(2, Vec2(360, 180));
    frames(2, kFrame);

    // CLOSE goes back to driving; the map's camera stops drawing.
    Tap("CloseButton");
    EXPECT_FALSE(screen->activeInHierarchy());
    EXPECT_FALSE(camera->isActiveAndEnabled());
    // Opened again it starts fully zoomed out.
    Tap("MinimapCorner");
    EXPECT_FLOAT_EQ(camera->orthographicSize(), map->maxZoom);
    Tap("CloseButton");
}

} // namespace
