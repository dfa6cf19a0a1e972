// The car's lamps as the player sees them, drawn offscreen: brake lamps,
// a blinking indicator and the headlights on the road at night.
// With LIGHTS_DOCS_DIR set, the dusk and cockpit views are also written there
// at full size (tools/make_lights_screenshots.sh).

#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Camera/VEKO_Camera.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Light.h"
#include "Vehicle/VEKO_Lights.h"

#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/scene/Scenes.h"

#include <cstdlib>
#include <string>

using namespace platform;

namespace {

constexpr int kWidth = 256;  // pixels
constexpr int kHeight = 144; // pixels

class LightsRenderTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        open(kWidth, kHeight);
        ASSERT_TRUE(Scenes::loadImmediate("Demo"));
        const Object* spawn = runtime->findWithTag("SpawnPoint");
        ASSERT_NE(spawn, nullptr);
        car = VEKO::SpawnVKO(Resources::loadTemplate("CityHatch"), spawn->position(), spawn->rotation(), true, true,
                             false);
        ASSERT_NE(car, nullptr);
        auto shared = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(shared);
        inputs = shared.get();
        lights = car->Lights();
        ASSERT_NE(lights, nullptr);
        frames(50); // settled on its wheels
        Object* shot = runtime->createObject("ShotCamera");
        view = shot->addComponent<Camera>();
        view->depth = 50; // over the player's camera
        view->setFieldOfView(50);
    }
    void TearDown() override {
        Screen::reset();
        GameTest::TearDown();
    }
    void open(int width, int height) {
        renderer.reset(); // its GPU side goes with the context it was made on
        context.reset();
        context = OffscreenContext::create(width, height);
        renderer = std::make_unique<SceneRenderer>();
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(renderer->init());
        Screen::setSize(width, height);
    }
    // The sun off and little ambient light.
    void night() {
        for (Light* l : runtime->findAllOfType<Light>(true))
            if (l->type == LightType::Directional) l->setEnabled(false);
        renderer->ambient = Color(0.03f, 0.03f, 0.04f, 1.0f);
        view->backgroundColor = Color(0.01f, 0.01f, 0.03f, 1.0f);
    }
    // Places the shot camera at a point of the car's frame, looking at another.
    void look(const Vec3& fromLocal, const Vec3& atLocal) {
        const Object& c = car->object();
        view->object().setPosition(c.transformPoint(fromLocal));
        view->object().lookAt(c.transformPoint(atLocal));
    }
    Image draw() {
        renderer->render(*context);
        return context->readPixels();
    }
    // Mean brightness (r + g + b) of a 7×7 patch around where a world point is drawn.
    float brightnessAt(const Image& image, const Vec3& world) const {
        const Vec3 s = view->worldToScreenPoint(world);
        const int cx = static_cast<int>(s.x), cy = image.height - 1 - static_cast<int>(s.y);
        float sum = 0.0f;
        int n = 0;
        for (int y = cy - 3; y <= cy + 3; ++y)
            for (int x = cx - 3; x <= cx + 3; ++x, ++n) {
                const Color p = image.pixel(x, y);
                sum += p.r + p.g + p.b;
            }
        return sum / static_cast<float>(n);
    }
    // The body leans under the tilt root, so parts are looked up by name.
    static Object* named(Object& o, const std::string& name) {
        if (o.name() == name) return &o;
        for (size_t i = 0; i < o.childCount(); ++i)
            if (Object* found = named(*o.child(i), name)) return found;
        return nullptr;
    }
    VEKO_Light* lampNamed(const std::string& name) {
        Object* o = named(car->object(), name);
        return o ? o->getComponent<VEKO_Light>() : nullptr;
    }
    Vec3 glassOf(const std::string& lamp) {
        Object* o = named(car->object(), lamp);
        EXPECT_NE(o, nullptr) << lamp;
        Object* glass = o ? o->find("Glass") : nullptr;
        return glass ? glass->position() : Vec3();
    }
    void writeDoc(const std::string& name, const std::function<void()>& stage) {
        const char* dir = std::getenv("LIGHTS_DOCS_DIR");
        if (!dir) return;
        open(1280, 720);
        stage();
        EXPECT_TRUE(draw().writePng(std::string(dir) + "/" + name));
        open(kWidth, kHeight);
    }

    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<SceneRenderer> renderer;
    VEKO_CarController* car = nullptr;
    VEKO_Inputs* inputs = nullptr;
    VEKO_Lights* lights = nullptr;
    Camera* view = nullptr;
};

TEST_F(LightsRenderTest, BrakeLampsAreBrighterWithTheBrakePressed) {
    night();
    look({0.6f, 1.3f, -6.0f}, {0, 0.6f, 0});
    inputs->brakeInput = 0.0f;
    frames(5);
    ASSERT_FALSE(lights->brakeLights);
    const Image released = draw();
    inputs->brakeInput = 1.0f;
    frames(5);
    ASSERT_TRUE(lights->brakeLights);
    const Image pressed = draw();
    for (const char* lamp : {"LampBrakeL", "LampBrakeR"}) {
        const float off = brightnessAt(released, glassOf(lamp));
        const float on = brightnessAt(pressed, glassOf(lamp));
        EXPECT_GT(on, off + 0.3f) << lamp << ": " << off << " -> " << on;
    }
}

TEST_F(LightsRenderTest, ReverseLampsLightWhileTheCarReverses) {
    car->StartEngine();
    inputs->brakeInput = 1.0f; // held at a standstill, the automatic box selects reverse
    ASSERT_TRUE(runUntil([&] { return car->reversingNow; }, 5.0f));
    frames(2);
    EXPECT_TRUE(lights->reverseLights);
    EXPECT_GT(lampNamed("LampReverseL")->GetLight()->intensity, 0.9f);
    inputs->brakeInput = 0.0f;
    inputs->throttleInput = 1.0f;
    ASSERT_TRUE(runUntil([&] { return !car->reversingNow; }, 8.0f));
    frames(2);
    EXPECT_FALSE(lights->reverseLights);
    EXPECT_LT(lampNamed("LampReverseL")->GetLight()->intensity, 0.01f);
}

TEST_F(LightsRenderTest, AnIndicatorLampIsLitInOneFrameAndDarkHalfAPeriodLater) {
    night();
    look({-2.5f, 1.2f, 5.5f}, {-0.5f, 0.6f, 1.5f});
    lights->indicatorsLeft = true;
    frames(10); // 0.2 s into the blink
    ASSERT_LT(lights->indicatorTimer, 0.5f);
    const Image lit = draw();
    frames(25); // half a period later
    ASSERT_GE(lights->indicatorTimer, 0.5f);
    const Image dark = draw();
    const Vec3 lamp = glassOf("LampIndicatorFL");
    EXPECT_GT(brightnessAt(lit, lamp), brightnessAt(dark, lamp) + 0.3f)
        << brightnessAt(lit, lamp) << " vs " << brightnessAt(dark, lamp);
    // The right indicator stays dark throughout.
    EXPECT_LT(lampNamed("LampIndicatorFR")->GetLight()->intensity, 0.01f);
}

TEST_F(LightsRenderTest, AtNightTheHeadlightsLightTheRoadAheadOfTheCar) {
    night();
    look({0, 2.2f, -4.5f}, {0, 0, 12});
    frames(2);
    const Image off = draw();
    lights->lowBeamHeadlights = true;
    frames(2);
    const Image on = draw();
    // Road points a few metres ahead of the bumper, and one behind the car that stays dark.
    for (float z : {8.0f, 12.0f}) {
        const Vec3 road = car->object().transformPoint({0, 0.02f, z});
        EXPECT_GT(brightnessAt(on, road), brightnessAt(off, road) + 0.06f)
            << z << " m: " << brightnessAt(off, road) << " -> " << brightnessAt(on, road);
    }
    const Vec3 behind = car->object().transformPoint({2.5f, 0.02f, -3.5f});
    EXPECT_NEAR(brightnessAt(on, behind), brightnessAt(off, behind), 0.05f);

    writeDoc("lights_dusk.png", [&] {
        renderer->ambient = Color(0.2f, 0.17f, 0.22f, 1.0f);
        view->backgroundColor = Color(0.3f, 0.16f, 0.24f, 1.0f);
        look({-4.0f, 1.5f, -5.0f}, {0.2f, 0.4f, 2.5f});
        frames(2);
    });
}

} // namespace

namespace {

bool isNeedle(const Color& c) { return c.r > 0.8f && c.g > 0.2f && c.g < 0.5f && c.b < 0.2f; }

// Mean position (pixels) of the needle-coloured pixels in the lower half of the picture; -1 without any.
Vec2 needleCentre(const Image& image) {
    float sx = 0, sy = 0;
    int n = 0;
    for (int y = image.height / 2; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (isNeedle(image.pixel(x, y))) {
                sx += static_cast<float>(x);
                sy += static_cast<float>(y);
                ++n;
            }
    return n ? Vec2(sx / static_cast<float>(n), sy / static_cast<float>(n)) : Vec2(-1, -1);
}

TEST_F(LightsRenderTest, TheHoodViewShowsTheCockpitWithItsNeedlesMoving) {
    view->setEnabled(false);
    VEKO_Camera* player = VEKO_SceneManager::Instance()->activePlayerCamera.get();
    ASSERT_NE(player, nullptr);
    player->ChangeCamera(VEKO_Camera::CameraMode::FPS);
    frames(5);
    const Vec2 atRest = needleCentre(draw());
    ASSERT_GE(atRest.x, 0.0f) << "no needle in view";
    car->StartEngine();
    inputs->throttleInput = 1.0f;
    frames(100);
    ASSERT_GT(car->absoluteSpeed(), 10.0f);
    const Vec2 revving = needleCentre(draw());
    EXPECT_GT((revving - atRest).magnitude(), 1.0f) << "rest " << atRest.x << "," << atRest.y << " revving "
                                                    << revving.x << "," << revving.y;
    writeDoc("lights_cockpit.png", [&] {
        lights->lowBeamHeadlights = true;
        frames(2);
    });
}

} // namespace

namespace {

TEST_F(LightsRenderTest, HeadlightFlaresGlowAroundTheLampsSeenFromAhead) {
    night();
    look({1.5f, 1.0f, 9.0f}, {0, 0.6f, 0});
    lights->lowBeamHeadlights = true;
    frames(10); // past the lamps' once-a-second camera lookup
    for (const auto& l : lights->lights) l->mainCam = view; // the lamps judge their flare from this camera
    frames(2);
    const Image withFlares = draw();
    if (const char* dir = std::getenv("LIGHTS_FLARE_PICTURE")) withFlares.writePng(dir);
    VEKO_Light* head = lampNamed("LampHeadL");
    ASSERT_NE(head, nullptr);
    ASSERT_TRUE(head->lensFlare);
    ASSERT_TRUE(head->mainCam);
    ASSERT_GT(head->finalFlareBrightness, 0.0f);
    for (LensFlare* f : runtime->findAllOfType<LensFlare>(true)) f->setEnabled(false);
    frames(1);
    const Image without = draw();
    // Just above the lamp, off its glass: lit by the glow only.
    const Vec3 above = glassOf("LampHeadL") + car->object().up() * 0.2f;
    EXPECT_GT(brightnessAt(withFlares, above), brightnessAt(without, above) + 0.2f)
        << brightnessAt(without, above) << " -> " << brightnessAt(withFlares, above);
}

} // namespace
