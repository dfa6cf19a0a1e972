// The minimap camera behind and above the player's car, the full-screen
// map's bounds and zoom, and the cars' map icons.

#include "HUDTestSupport.h"

#include "Manager/VEKO_SceneManager.h"
#include "UI/Minimap/CameraFollow.h"
#include "UI/Minimap/GPSMap.h"
#include "UI/Minimap/MinimapRate.h"
#include "UI/Minimap/NewGPSIcon.h"
#include "UI/Minimap/QOVA_MinimapItem.h"

#include "platform/core/Layers.h"
#include "platform/net/NetworkedView.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"

#include <memory>
#include <string>

namespace {

using platform::Color;
using platform::LogLevel;
using platform::Object;
using platform::Vec2;
using platform::Vec3;

// Runs the minimap parts on small scenes built in code and compares positions, sizes, colours and
// log texts with worked values. The fixture's helpers build the camera, the map with its corners
// and the icons, and a test then runs frames so the components can find their objects and act.
// Pure calculations such as ClampAxis, Zoom, PlayerColor and Place are called directly, without
// relying on a frame in between. Cars come from the HUD fixture or spawnCar, and online play is
// imitated with recorded network views.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Alpha is compared too, and each channel may differ by less than 1e-4, so computed colours
// needn't match bit for bit.
bool SameColor(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f && std::abs(a.b - b.b) < 1e-4f &&
           std::abs(a.a - b.a) < 1e-4f;
}

class MinimapTest : public game_test::HUDTest {
protected:
    // Each call makes another camera, so a test can compare one that was there early with one that
    // starts late.
    CameraFollow* minimapCamera() {
        Object* o = runtime->createObject("MinimapCamera");
        o->addComponent<platform::Camera>();
        return o->addComponent<CameraFollow>();
    }
    // A map camera of size 10 over corners at x -50..50 and z -30..30.
    GPSMap* map(float halfWidth = 50, float halfDepth = 30) {
        // The corners and Big_Camera must exist before GPSMap is added, since it looks for them
        // straight away and switches itself off when they are missing. Top left means the lowest x
        // and the highest z.
        Object* tl = runtime->createObject("topLeft_GPS");
        tl->setPosition(Vec3(-halfWidth, 0, halfDepth));
        Object* br = runtime->createObject("bottomRight_GPS");
        br->setPosition(Vec3(halfWidth, 0, -halfDepth));
        Object* camera = runtime->createObject("Big_Camera");
        // Off centre in x and z on purpose, so that a later position of 0 shows the map moved the
        // camera.
        camera->setPosition(Vec3(3, 200, 4));
        auto* c = camera->addComponent<platform::Camera>();
        c->setOrthographic(true);
        c->setOrthographicSize(10);
        c->createTargetTexture(64, 64);
        Object* holder = runtime->createObject("Map");
        return holder->addComponent<GPSMap>();
    }
    // A fresh icon in place of the one the car template carries (and its copy).
    NewGPSIcon* icon(Object* car, std::unique_ptr<platform::NetworkedView> view = nullptr) {
        // With the template's icon and copy gone, an icon or copy found later by name can only be
        // the one made here.
        for (const char* authored : {"IconGPS", "IconGPS_Maximap"})
            if (Object* o = car->find(authored)) runtime->destroyImmediate(o);
        // The view goes on the car before the icon exists, so ownership is known by the time the
        // icon starts. Without a view the car counts as the player's own.
        if (view) car->addComponent<platform::NetworkedObject>()->setView(std::move(view));
        Object* o = runtime->activeScene().createObject("IconGPS", car);
        auto* sprite = o->addComponent<platform::SpriteRenderer>();
        // Grey is the authored colour, which the blink test expects to see again between flashes.
        sprite->color = Color{0.5f, 0.5f, 0.5f, 1};
        // Inactive before NewGPSIcon is added, so a test can still set its position or layer name.
        // The test then activates the object itself.
        o->setActive(false);
        NewGPSIcon* i = o->addComponent<NewGPSIcon>();
        return i;
    }
};

// Heading north-east, the camera sits behind along the heading, up, pitched
// down and turned with the car; the icon lies flat, turned the same way.
TEST_F(MinimapTest, TheCameraFollowsTheCarFromBehindAndAbove) {
    Object* gps = car->object().find("IconGPS");
    ASSERT_NE(gps, nullptr) << "the car template carries its map icon";
    car->object().setPositionAndRotation(Vec3(10, 0.5f, 20), platform::Quat::euler(0, 45, 0));
    CameraFollow* follow = minimapCamera();
    frames(2);
    ASSERT_EQ(follow->target.get(), &car->object());
    ASSERT_EQ(follow->gpsIcon.get(), gps);
    // Read after the frames, because the car may have moved a little on its wheels since it was
    // placed.
    const Vec3 at = car->object().position();
    // The camera is about 135.5 m behind. At a heading of 45 degrees that splits into 135.5 x
    // 0.7071 = 95.81 on both x and z, with 93.4 m of height on top.
    ExpectNear(follow->object().position(), at + Vec3(-95.81f, 93.4f, -95.81f), 0.02f, "camera position");
    ExpectNear(follow->object().eulerAngles(), Vec3(23.2f, 45, 0), 0.01f, "camera rotation");
    ExpectNear(gps->eulerAngles(), Vec3(90, 45, 0), 0.01f, "icon rotation");
    EXPECT_TRUE(log.contains(LogLevel::Info, "Camera urmărește: " + car->object().name()));
}

// Offline the player's car is followed, also when another car was there
// first and the player's turned up later.
TEST_F(MinimapTest, OfflineThePlayersCarIsFollowedBeforeTheFirstCar) {
    VEKO_SceneManager* manager = VEKO_SceneManager::Instance();
    VEKO_CarController* player = spawnCar(Vec3(30, 0.5f, 0), "CityHatch");
    // Cleared so that only the first car can be found at first; the camera must later drop that
    // target for the player's car.
    manager->activePlayerVehicle = nullptr; // not spawned yet
    CameraFollow* follow = minimapCamera();
    frames(1);
    ASSERT_EQ(follow->target.get(), &car->object()) << "without a player car, the first car";
    manager->activePlayerVehicle = player;
    frames(1);
    EXPECT_EQ(follow->target.get(), &player->object());
    // The player's car faces along z, so behind it means a shift in z alone and the camera keeps
    // the car's x of 30.
    EXPECT_NEAR(follow->object().position().x, 30.0f, 0.01f);

    CameraFollow* later = minimapCamera();
    frames(1);
    EXPECT_EQ(later->target.get(), &player->object()) << "the player's car before the first";
}

// Without a car the search is reported once and retried quietly; online only
// the local player's car is taken.
TEST_F(MinimapTest, TheSearchLogsOnceAndOnlineTakesTheLocalCar) {
    runtime->destroyImmediate(&car->object());
    // Drops whatever was logged during setup, so the count below covers this search alone.
    log.clear();
    CameraFollow* follow = minimapCamera();
    frames(5);
    EXPECT_EQ(follow->target.get(), nullptr);
    EXPECT_EQ(log.count("Nu s-a găsit nicio mașină în scenă."), 1u);

    // Set while the camera is already running and still without a target, so the search has to
    // notice the change of mode.
    platform::KeyValueStore::current().setInt("IsMultiplayer", 1);
    VEKO_CarController* remote = spawnCar(Vec3(5, 0.5f, 0), "CityHatch");
    auto theirs = std::make_unique<platform::RecordingView>();
    // Has to be set before the view is moved into the car's NetworkedObject.
    theirs->mine = false;
    remote->object().addComponent<platform::NetworkedObject>()->setView(std::move(theirs));
    frames(2);
    EXPECT_EQ(follow->target.get(), nullptr) << "another player's car is not followed";
    EXPECT_EQ(log.count("Nu s-a găsit mașina locală."), 0u) << "retried quietly";
    VEKO_CarController* mine = spawnCar(Vec3(-5, 0.5f, 0), "CityHatch");
    // A RecordingView left at its defaults counts as the local player's, so this is the car to
    // follow.
    mine->object().addComponent<platform::NetworkedObject>()->setView(std::make_unique<platform::RecordingView>());
    frames(2);
    EXPECT_EQ(follow->target.get(), &mine->object());
    EXPECT_TRUE(log.contains(LogLevel::Info, "Camera urmărește mașina locală: " + mine->object().name()));
}

TEST_F(MinimapTest, TheMapStaysInsideItsCornersAndCentresWhereTheyAreNarrow) {
    struct Case {
        float value, lo, hi, expected;
    };
    // The last case has its limits crossed, as happens when the view is larger than the map. The
    // result is then the middle, (4 - 2) / 2 = 1, whatever the value.
    const Case cases[] = {{0, -5, 5, 0}, {9, -5, 5, 5}, {-9, -5, 5, -5}, {3, 4, -2, 1}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(GPSMap::ClampAxis(c.value, c.lo, c.hi), c.expected) << c.value;

    // 100 m wide, 14 m deep at size 10 (20 m of view height): x stays free, z is centred.
    GPSMap* m = map(50, 7);
    frames(1);
    platform::Camera* camera = m->mapCamera.get();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->orthographicSize(), 10.0f) << "opened fully zoomed out";
    // With a half depth of 7 and a half view of 10 the z limits are -7 + 10 = 3 and 7 - 10 = -3.
    // They cross, so z goes from 4 to the middle, 0.
    EXPECT_FLOAT_EQ(camera->object().position().z, 0.0f);
    EXPECT_FLOAT_EQ(camera->object().position().y, 200.0f);
    camera->object().setPosition(Vec3(500, 200, 3));
    m->ClampCameraPosition();
    // The view's half width is the size times the aspect, and it is kept inside the corner at x
    // 50. With an aspect of 1 the camera would stop at 40.
    EXPECT_FLOAT_EQ(camera->object().position().x, 50 - 10 * camera->aspect());
    EXPECT_FLOAT_EQ(camera->object().position().z, 0.0f);
}

TEST_F(MinimapTest, SpreadingTwoFingersZoomsInWithinTheLimits) {
    GPSMap* m = map();
    frames(1);
    platform::Camera* camera = m->mapCamera.get();
    ASSERT_NE(camera, nullptr);
    struct Case {
        float from, to, start, expected;
    };
    // The size drops by 0.1 for each pixel of spread and stays within 2 to 10. From 200 to 230
    // gives 10 - 3 = 7; from 200 to 300 would give 0 and stops at 2; pinching from 300 to 200
    // would give 12 and stops at 10.
    const Case cases[] = {{200, 300, 10, 2}, {200, 230, 10, 7}, {300, 200, 2, 10}, {200, 210, 5, 4}};
    for (const Case& c : cases) {
        camera->setOrthographicSize(c.start);
        // The first pair of points is where the fingers were, the second where they are now. Only
        // the distance within each pair matters to these cases.
        m->Zoom(Vec2(0, 0), Vec2(c.from, 0), Vec2(0, 0), Vec2(c.to, 0));
        EXPECT_FLOAT_EQ(camera->orthographicSize(), c.expected) << c.from << " -> " << c.to;
    }
}

TEST_F(MinimapTest, MissingCornersOrCameraSwitchTheMapOff) {
    Object* holder = runtime->createObject("Map");
    GPSMap* m = holder->addComponent<GPSMap>();
    // No frame has run yet, so the map must switch itself off while it is being added.
    EXPECT_FALSE(m->enabled());
    EXPECT_TRUE(log.contains(LogLevel::Error, "Nu am găsit camera 'Big_Camera' în scenă."));
}

TEST_F(MinimapTest, OtherPlayersColoursByActorNumberAndTheOwnIconRed) {
    NewGPSIcon colours;
    struct Case {
        int actor;
        Color expected;
    };
    // Actor numbers wrap around the colour list: 7 gets the colour of 1. Negative numbers wrap as
    // well, so -6 shares the colour of 6 and never reads outside the list.
    const Case cases[] = {{1, {0, 1, 0, 1}}, {6, {0, 0, 1, 1}}, {7, {0, 1, 0, 1}}, {-1, {1, 0.5f, 0, 1}},
                          {-6, {0, 0, 1, 1}}};
    for (const Case& c : cases) EXPECT_TRUE(SameColor(colours.PlayerColor(c.actor), c.expected)) << c.actor;
    colours.otherPlayerColors.resize(2);
    EXPECT_TRUE(SameColor(colours.PlayerColor(7), Color{0, 1, 0, 1})) << "a shorter list stays inside";
    // An empty list leaves nothing to wrap around, and white is the fallback.
    colours.otherPlayerColors.clear();
    EXPECT_TRUE(SameColor(colours.PlayerColor(3), Color::white()));

    // Own car: red, on top, on the minimap layer, with a larger copy for the map.
    car->object().setPosition(Vec3(10, 0.5f, 20));
    NewGPSIcon* own = icon(&car->object());
    own->object().setLocalPosition(Vec3(0, 15, 0));
    own->object().setActive(true);
    frames(1);
    auto* sprite = own->object().getComponent<platform::SpriteRenderer>();
    EXPECT_TRUE(SameColor(sprite->color, Color{1, 0, 0, 1}));
    EXPECT_EQ(sprite->sortingOrder, 100);
    // The icon and its copy sit on different layers, which lets each map camera draw its own size
    // of arrow.
    EXPECT_EQ(own->object().layer(), platform::Layers::nameToLayer("Icon_minimap"));
    ExpectNear(own->object().localScale(), Vec3(15, 18, 1), 1e-4f, "own icon size");
    Object* copy = own->MaximapCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "IconGPS_Maximap");
    EXPECT_EQ(copy->layer(), platform::Layers::nameToLayer("Icon_maximap"));
    // A copy that carried the component as well could start making copies of its own.
    EXPECT_EQ(copy->getComponent<NewGPSIcon>(), nullptr);
    ExpectNear(copy->localScale(), Vec3(54, 54, 1), 1e-4f, "copy size");
    // A child of the car and not of the icon, so the icon's 15 x 18 scale doesn't multiply into
    // the copy's 54 x 54.
    EXPECT_EQ(copy->parent(), &car->object());
    ExpectNear(copy->position(), own->object().position(), 1e-3f, "the copy sits on the icon");

    // Another player's car (actor 7) blinks green and its authored colour.
    VEKO_CarController* other = spawnCar(Vec3(8, 0.5f, 0), "CityHatch");
    auto view = std::make_unique<platform::RecordingView>();
    view->mine = false;
    // Owner 7 should give the green that the colour table above expects for that actor.
    view->owner = 7;
    NewGPSIcon* theirs = icon(&other->object(), std::move(view));
    theirs->object().setActive(true);
    frames(1);
    auto* theirSprite = theirs->object().getComponent<platform::SpriteRenderer>();
    EXPECT_TRUE(SameColor(theirSprite->color, Color{0, 1, 0, 1}));
    // Below the own icon's 100, so the player's arrow is drawn over the others where they overlap.
    EXPECT_EQ(theirSprite->sortingOrder, 0);
    frames(21); // just past 0.4 s
    EXPECT_TRUE(SameColor(theirSprite->color, Color{0.5f, 0.5f, 0.5f, 1})) << "the authored colour between blinks";
    // A second change, back to green, shows that the blink repeats and didn't just end on the
    // authored colour.
    frames(20);
    EXPECT_TRUE(SameColor(theirSprite->color, Color{0, 1, 0, 1}));
}

TEST_F(MinimapTest, AMissingLayerIsNamedAndNoCopyIsMade) {
    NewGPSIcon* own = icon(&car->object());
    own->maximapLayerName = "NoSuchLayer";
    own->object().setActive(true);
    frames(1);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Layer-ul 'NoSuchLayer' nu există!"));
    EXPECT_EQ(own->MaximapCopy(), nullptr);
    // Looks on the car too, in case a copy was made but not handed out by MaximapCopy.
    EXPECT_EQ(car->object().find("IconGPS_Maximap"), nullptr);
}

TEST_F(MinimapTest, AMarkerStaysAboveItsRootUnrotated) {
    car->object().setPositionAndRotation(Vec3(4, 1, -3), platform::Quat::euler(0, 30, 0));
    Object* marker = runtime->activeScene().createObject("Marker", &car->object());
    auto* item = marker->addComponent<QOVA_MinimapItem>();
    item->Place();
    EXPECT_EQ(item->root.get(), &car->object());
    // The marker sits 25 m above its root: the car's height of 1 gives 26. The car's 30 degree
    // turn must not reach the marker's world rotation, although it is a child.
    ExpectNear(marker->position(), Vec3(4, 26, -3), 1e-4f, "marker position");
    ExpectNear(marker->eulerAngles(), Vec3(0, 0, 0), 1e-3f, "marker rotation");
}

// The minimap camera draws one frame in four, the first frame included,
// however long the frames take (a loaded machine's 0.1 s frames too); at 1
// it draws every frame.
TEST_F(MinimapTest, TheMinimapCameraDrawsAtItsOwnRate) {
    struct Case {
        int interval;
        float frame;         // s a frame takes
        const char* pattern; // the camera on (x) or off (.) after each frame
    };
    // With an interval of 4 the camera is on in frames 0, 4 and 8. The pattern is the same at 0.1
    // s a frame, so frames are counted and not time. An interval of 0 acts like 1.
    for (const Case& c : {Case{4, 1.0f / 60.0f, "x...x...x..."}, Case{4, 0.1f, "x...x...x..."},
                          Case{1, 1.0f / 60.0f, "xxxxxxxxxxxx"}, Case{0, 0.1f, "xxxxxxxxxxxx"}}) {
        Object* o = runtime->createObject("MinimapCamera");
        auto* camera = o->addComponent<platform::Camera>();
        // Set before the first tick, so the whole pattern, first frame included, runs at this
        // interval.
        o->addComponent<MinimapRate>()->frameInterval = c.interval;
        std::string seen;
        for (int i = 0; i < 12; ++i) {
            runtime->tick(c.frame);
            seen += camera->enabled() ? 'x' : '.';
        }
        EXPECT_EQ(seen, c.pattern) << "one in " << c.interval << ", frames of " << c.frame << " s";
        // Removed at once, so the next case starts with a fresh camera and counter.
        runtime->destroyImmediate(o);
    }
}

} // namespace
