// The forward renderer on the offscreen context (Mesa llvmpipe, no display),
// checked by pixels rather than by exact images: projection, render
// textures, lights and shadows, world-to-screen agreement, mesh edits,
// transparency, sprites, text, particles and batching.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace platform;

constexpr int kWidth = 96;  // pixels
constexpr int kHeight = 64; // pixels
const Color kClear{0.0f, 0.0f, 1.0f};

bool near(const Color& a, const Color& b, float tolerance = 0.03f) {
    return std::abs(a.r - b.r) < tolerance && std::abs(a.g - b.g) < tolerance && std::abs(a.b - b.b) < tolerance;
}
float brightness(const Color& c) { return c.r + c.g + c.b; }

class RenderSceneGLTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        QualitySettings::reset();
        QualitySettings::setAntiAliasing(0); // edges are measured to the pixel
        context = OffscreenContext::create(kWidth, kHeight);
        ASSERT_NE(context, nullptr);
        renderer = std::make_unique<SceneRenderer>();
        ASSERT_TRUE(renderer->init());
        Screen::setSize(kWidth, kHeight); // for projections before the first frame
    }
    void TearDown() override {
        renderer.reset();
        context.reset();
        Screen::reset();
        QualitySettings::reset();
        RuntimeTest::TearDown();
    }

    // A camera at z = -distance looking along +z at the origin.
    Camera* camera(float distance = 5.0f, const char* name = "Camera") {
        Object* o = runtime->createObject(name);
        o->setPosition(Vec3(0, 0, -distance));
        Camera* c = o->addComponent<Camera>();
        c->clearFlags = CameraClearFlags::SolidColor;
        c->backgroundColor = kClear;
        return c;
    }
    Material* material(const Color& colour, const char* shader = "Unlit") {
        materials.push_back(std::make_unique<Material>(shader));
        materials.back()->setColor(colour);
        return materials.back().get();
    }
    MeshRenderer* shape(MeshShape s, const Vec3& at, Material* mat, const char* name = "Shape") {
        Object* o = runtime->createObject(name);
        o->setPosition(at);
        o->addComponent<MeshFilter>()->setShape(s);
        MeshRenderer* r = o->addComponent<MeshRenderer>();
        r->setSharedMaterial(mat);
        return r;
    }
    // A square of the given side facing the camera, showing the texture.
    MeshRenderer* picture(float side, Texture* texture, const char* name) {
        Material* mat = material(Color::white());
        mat->setMainTexture(texture);
        MeshShape quad;
        quad.shape = MeshShapeKind::Quad;
        quad.size = Vec3(side, side, 1);
        return shape(quad, Vec3::zero(), mat, name);
    }
    MeshRenderer* box(const Vec3& at, const Vec3& size, Material* mat) {
        MeshShape s;
        s.shape = MeshShapeKind::Box;
        s.size = size;
        return shape(s, at, mat, "Box");
    }
    // A white ground under a sun straight above, seen from above and in front; the sun casts
    // soft shadows.
    Light* groundUnderSun(Camera*& c) {
        c = camera();
        c->object().setPosition(Vec3(0, 6, -6));
        c->object().lookAt(Vec3::zero());
        MeshShape ground;
        ground.shape = MeshShapeKind::Plane;
        ground.size = Vec3(20, 1, 20);
        shape(ground, Vec3::zero(), material(Color::white(), "Standard"), "Ground");
        Object* sunObject = runtime->createObject("Sun");
        sunObject->setEulerAngles(Vec3(90, 0, 0));
        Light* sun = sunObject->addComponent<Light>();
        sun->type = LightType::Directional;
        sun->shadows = LightShadows::Soft;
        return sun;
    }
    // The same with a slab floating over the ground.
    Light* slabOverGround(Camera*& c) {
        Light* sun = groundUnderSun(c);
        box(Vec3(0, 1.5f, 0), Vec3(1.5f, 0.2f, 1.5f), material(Color::red(), "Standard"));
        return sun;
    }
    // RENDER_TEST_PNG_DIR=dir keeps every frame as a picture to look at.
    Image frame() {
        renderer->render(*runtime, *context);
        Image image = context->readPixels();
        if (const char* dir = std::getenv("RENDER_TEST_PNG_DIR")) {
            const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
            image.writePng(std::string(dir) + "/" + info->name() + "_" + std::to_string(++m_frames) + ".png");
        }
        return image;
    }
    // Pixels along the middle row (or a given row from the top) close to the colour.
    static int widthOf(const Image& image, const Color& colour, int row = kHeight / 2) {
        int count = 0;
        for (int x = 0; x < image.width; ++x) count += near(image.pixel(x, row), colour, 0.1f) ? 1 : 0;
        return count;
    }

    std::unique_ptr<OffscreenContext> context;
    std::unique_ptr<SceneRenderer> renderer;
    std::vector<std::unique_ptr<Material>> materials;

private:
    int m_frames = 0;
};

TEST_F(RenderSceneGLTest, RedBoxShowsRedAtTheCentreAndTheClearColourInTheCorners) {
    camera();
    box(Vec3::zero(), Vec3(1, 1, 1), material(Color::red()));
    Screen::setSize(10, 10);
    const Image image = frame();
    EXPECT_TRUE(near(image.pixel(kWidth / 2, kHeight / 2), Color::red()));
    for (const auto& [x, y] : {std::pair{1, 1}, {kWidth - 2, 1}, {1, kHeight - 2}, {kWidth - 2, kHeight - 2}})
        EXPECT_TRUE(near(image.pixel(x, y), kClear)) << x << "," << y;
    EXPECT_EQ(Screen::width(), kWidth); // the screen follows the surface
    EXPECT_EQ(Screen::height(), kHeight);
}

// One view, two programs: the box with vertex colours of its own takes
// them times the material's colour, the one without shows the material's.
TEST_F(RenderSceneGLTest, AMeshsOwnVertexColoursTintItsMaterial) {
    Camera* c = camera();
    MeshRenderer* tinted = box(Vec3(-1, 0, 0), Vec3(1, 1, 1), material(Color(1, 1, 0)));
    box(Vec3(1, 0, 0), Vec3(1, 1, 1), material(Color(1, 1, 0)));
    Mesh* mesh = tinted->mesh();
    mesh->setColors(std::vector<Color>(static_cast<size_t>(mesh->vertexCount()), Color(1, 0, 1)));
    const Image image = frame();
    const auto at = [&](const Vec3& world) {
        const Vec3 p = c->worldToScreenPoint(world);
        return image.pixel(static_cast<int>(p.x), kHeight - 1 - static_cast<int>(p.y));
    };
    EXPECT_TRUE(near(at(Vec3(-1, 0, -0.5f)), Color::red())) << "yellow times magenta";
    EXPECT_TRUE(near(at(Vec3(1, 0, -0.5f)), Color(1, 1, 0)));
}

TEST_F(RenderSceneGLTest, HalvingTheFieldOfViewWidensTheBox) {
    Camera* c = camera(8.0f);
    box(Vec3::zero(), Vec3(1, 1, 1), material(Color::red()));
    c->setFieldOfView(40.0f);
    const int wide = widthOf(frame(), Color::red());
    c->setFieldOfView(20.0f);
    const int narrow = widthOf(frame(), Color::red());
    ASSERT_GT(wide, 4);
    // tan(20) / tan(10) = 2.06 for the front face; the box's depth adds a little.
    EXPECT_NEAR(static_cast<float>(narrow) / static_cast<float>(wide), 2.06f, 0.25f);
}

TEST_F(RenderSceneGLTest, MultisamplingBlendsTheEdgesOfATurnedBox) {
    camera();
    MeshRenderer* r = box(Vec3::zero(), Vec3(1.5f, 1.5f, 1), material(Color::red()));
    r->object().setEulerAngles(Vec3(0, 0, 30)); // no edge along a pixel row or column
    // Red between the box's red and the black around it: an edge pixel partly covered.
    const auto blended = [](const Image& image) {
        int count = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const Color c = image.pixel(x, y);
                count += c.r > 0.15f && c.r < 0.85f ? 1 : 0;
            }
        return count;
    };
    for (const auto& [samples, edgesBlended] : {std::pair{0, false}, {4, true}}) {
        QualitySettings::setAntiAliasing(samples);
        const Image image = frame();
        EXPECT_GT(widthOf(image, Color::red()), 10) << samples << " samples: the box is drawn";
        if (edgesBlended)
            EXPECT_GT(blended(image), 40) << samples << " samples";
        else
            EXPECT_EQ(blended(image), 0) << samples << " samples";
    }
}

TEST_F(RenderSceneGLTest, DoublingTheOrthographicSizeHalvesTheWidth) {
    Camera* c = camera();
    c->setOrthographic(true);
    box(Vec3::zero(), Vec3(1, 1, 1), material(Color::red()));
    c->setOrthographicSize(1.0f); // 2 m of height in 64 px: the 1 m box is 32 px wide
    const int large = widthOf(frame(), Color::red());
    c->setOrthographicSize(2.0f);
    const int small = widthOf(frame(), Color::red());
    EXPECT_NEAR(large, kHeight / 2, 1);
    EXPECT_NEAR(small, kHeight / 4, 1);
}

TEST_F(RenderSceneGLTest, CameraIntoARenderTextureIsShownOnAQuadByAnother) {
    // Far off to the side: a green box seen only by the texture camera.
    Camera* eye = camera(5.0f, "TextureCamera");
    eye->object().setPosition(Vec3(100, 0, -5));
    eye->backgroundColor = Color(1, 1, 0); // yellow around the box
    eye->depth = 5;                        // higher depth than the screen camera: still drawn first
    RenderTexture target(32, 32);
    eye->setTargetTexture(&target);
    box(Vec3(100, 0, 0), Vec3(1, 1, 1), material(Color::green()));

    camera();
    picture(3.0f, &target, "Screen");

    const Image image = frame();
    EXPECT_TRUE(target.isCreated());
    EXPECT_TRUE(near(image.pixel(kWidth / 2, kHeight / 2), Color::green()));
    EXPECT_TRUE(near(image.pixel(kWidth / 2 - 15, kHeight / 2 - 15), Color(1, 1, 0))); // the texture's border
    EXPECT_TRUE(near(image.pixel(1, 1), kClear));
    const Image inside = renderer->readRenderTexture(target);
    ASSERT_EQ(inside.width, 32);
    EXPECT_TRUE(near(inside.pixel(16, 16), Color::green()));
}

// What a renderer draws is worked out once a frame and shared by the views:
// a box two cameras see shows in both, and a box on a layer one camera
// leaves out shows only in the other.
TEST_F(RenderSceneGLTest, ViewsShareARenderersDrawsButEachKeepsItsOwnLayers) {
    constexpr int kHidden = 8;
    Camera* eye = camera(5.0f, "TextureCamera");
    RenderTexture target(32, 32);
    eye->setTargetTexture(&target);
    eye->cullingMask &= ~(1u << kHidden);
    box(Vec3::zero(), Vec3(1, 1, 1), material(Color::red()));
    MeshRenderer* side = box(Vec3(1.5f, 0, 0), Vec3(1, 1, 1), material(Color::green()));
    side->object().setLayer(kHidden);

    camera(); // the screen's, every layer
    const Image screen = frame();
    const Image inside = renderer->readRenderTexture(target);
    ASSERT_EQ(inside.width, 32);
    EXPECT_TRUE(near(screen.pixel(kWidth / 2, kHeight / 2), Color::red()));
    EXPECT_TRUE(near(inside.pixel(16, 16), Color::red()));
    EXPECT_GT(widthOf(screen, Color::green()), 0) << "the screen draws every layer";
    int green = 0;
    for (int x = 0; x < inside.width; ++x) green += near(inside.pixel(x, 16), Color::green(), 0.1f) ? 1 : 0;
    EXPECT_EQ(green, 0) << "the texture camera leaves the layer out";
}

TEST_F(RenderSceneGLTest, LightSwitchedOffDarkensTheLitFace) {
    camera();
    box(Vec3::zero(), Vec3(2, 2, 1), material(Color::white(), "Standard"));
    struct Case {
        LightType type;
        Vec3 position;
    };
    for (const Case c : {Case{LightType::Directional, Vec3(0, 0, -3)}, Case{LightType::Point, Vec3(0, 0, -2)},
                         Case{LightType::Spot, Vec3(0, 0, -2)}}) {
        Object* o = runtime->createObject("Light");
        o->setPosition(c.position);
        Light* light = o->addComponent<Light>();
        light->type = c.type;
        light->range = 10.0f;
        light->spotAngle = 90.0f;
        light->intensity = 1.0f;
        const float lit = brightness(frame().pixel(kWidth / 2, kHeight / 2));
        light->setEnabled(false);
        const float dark = brightness(frame().pixel(kWidth / 2, kHeight / 2));
        EXPECT_GT(lit, dark + 0.5f) << static_cast<int>(c.type);
        EXPECT_GT(dark, 0.1f) << "ambient still shows the face";
        runtime->destroyImmediate(o);
    }
}

TEST_F(RenderSceneGLTest, SpotLightsOnlyInsideTheirCone) {
    camera(6.0f);
    box(Vec3(0, 0, 1), Vec3(8, 8, 0.2f), material(Color::white(), "Standard"));
    Object* o = runtime->createObject("Spot");
    o->setPosition(Vec3(0, 0, -1)); // 2 m from the wall, facing it
    Light* spot = o->addComponent<Light>();
    spot->type = LightType::Spot;
    spot->spotAngle = 30.0f;
    spot->innerSpotAngle = 20.0f;
    spot->intensity = 2.0f;
    const Image image = frame();
    EXPECT_GT(brightness(image.pixel(kWidth / 2, kHeight / 2)), brightness(image.pixel(8, kHeight / 2)) + 0.5f);
}

TEST_F(RenderSceneGLTest, NearestLightsWinWhenThereAreMoreThanAViewTakes) {
    camera();
    box(Vec3::zero(), Vec3(2, 2, 1), material(Color::white(), "Standard"));
    for (int i = 0; i < 12; ++i) { // far away, made first
        Object* o = runtime->createObject("FarLamp");
        o->setPosition(Vec3(200.0f + static_cast<float>(i), 0, 0));
        o->addComponent<Light>()->range = 2.0f;
    }
    const float unlit = brightness(frame().pixel(kWidth / 2, kHeight / 2));
    Object* near = runtime->createObject("NearLamp");
    near->setPosition(Vec3(0, 0, -2));
    near->addComponent<Light>()->range = 10.0f;
    EXPECT_GT(brightness(frame().pixel(kWidth / 2, kHeight / 2)), unlit + 0.5f);
}

TEST_F(RenderSceneGLTest, SunShadowFallsUnderTheBoxAtTheQualitySettings) {
    Camera* c = nullptr;
    Light* sun = slabOverGround(c);

    const Vec3 away = c->worldToScreenPoint(Vec3(3, 0, 0));
    const auto at = [](const Image& image, const Vec3& screen) {
        return brightness(image.pixel(static_cast<int>(screen.x), kHeight - 1 - static_cast<int>(screen.y)));
    };
    // The slab hides the point under it from the camera too: look just in front of it.
    const Vec3 shadowed = c->worldToScreenPoint(Vec3(0, 0, -0.6f));
    Image image = frame();
    EXPECT_LT(at(image, shadowed), at(image, away) - 0.5f);

    QualitySettings::setShadows(ShadowQuality::Disable);
    image = frame();
    EXPECT_NEAR(at(image, shadowed), at(image, away), 0.1f);

    QualitySettings::setShadows(ShadowQuality::All);
    c->renderShadows = false; // a view that skips its shadow pass
    image = frame();
    EXPECT_NEAR(at(image, shadowed), at(image, away), 0.1f);
    c->renderShadows = true;
    sun->shadowStrength = 0.0f; // a shadow that takes no light away
    image = frame();
    EXPECT_NEAR(at(image, shadowed), at(image, away), 0.1f);
}

// The shadow map is drawn again only when a caster or the sun's box moves;
// kept, it still shows where the slab is.
TEST_F(RenderSceneGLTest, AShadowMapKeptWhileNothingMovesFollowsTheSlabWhenItDoes) {
    Camera* c = nullptr;
    slabOverGround(c);
    Object* slab = runtime->findByName("Box", false);
    ASSERT_NE(slab, nullptr);
    const auto at = [&](const Image& image, const Vec3& world) {
        const Vec3 screen = c->worldToScreenPoint(world);
        return brightness(image.pixel(static_cast<int>(screen.x), kHeight - 1 - static_cast<int>(screen.y)));
    };
    const Vec3 under(0, 0, -0.6f), aside(2.5f, 0, -0.6f), away(-3, 0, 0);
    Image image = frame();
    EXPECT_EQ(renderer->stats().shadowMapsKept, 0);
    image = frame();
    EXPECT_EQ(renderer->stats().shadowMapsKept, 1);
    EXPECT_LT(at(image, under), at(image, away) - 0.5f);

    slab->setPosition(Vec3(2.5f, 1.5f, 0));
    image = frame();
    EXPECT_EQ(renderer->stats().shadowMapsKept, 0);
    EXPECT_LT(at(image, aside), at(image, away) - 0.5f);
    EXPECT_NEAR(at(image, under), at(image, away), 0.1f);
}

// How a renderer's casting mode shows: on, the slab and its shadow; off,
// the slab alone; shadows only, the shadow alone, where the slab is the
// ground shows through.
TEST_F(RenderSceneGLTest, AShadowsOnlySlabCastsItsShadowAndIsNotDrawn) {
    struct Case {
        ShadowCastingMode mode;
        bool drawn;
        bool casts;
    };
    Camera* c = nullptr;
    groundUnderSun(c);
    MeshRenderer* slab = box(Vec3(0, 1.5f, 0), Vec3(1.5f, 0.2f, 1.5f), material(Color::red(), "Standard"));
    const auto at = [](const Image& image, const Vec3& world, const Camera& cam) {
        const Vec3 screen = cam.worldToScreenPoint(world);
        return image.pixel(static_cast<int>(screen.x), kHeight - 1 - static_cast<int>(screen.y));
    };
    const Vec3 top(0, 1.6f, 0), under(0, 0, -0.6f), away(3, 0, 0);
    for (const Case k : {Case{ShadowCastingMode::On, true, true}, Case{ShadowCastingMode::Off, true, false},
                         Case{ShadowCastingMode::ShadowsOnly, false, true}}) {
        SCOPED_TRACE(static_cast<int>(k.mode));
        slab->shadowCastingMode = k.mode;
        const Image image = frame();
        const Color slabPixel = at(image, top, *c);
        EXPECT_EQ(slabPixel.r > slabPixel.g + 0.3f, k.drawn);
        const float shadow = brightness(at(image, under, *c)), lit = brightness(at(image, away, *c));
        if (k.casts) EXPECT_LT(shadow, lit - 0.5f);
        else EXPECT_NEAR(shadow, lit, 0.1f);
    }
}

// The shadow pass draws only the faces of closed meshes that look at the
// sun: a one-sided square marked closed casts when it faces the sun and not
// when it faces away, while an open one casts either way.
TEST_F(RenderSceneGLTest, ClosedMeshesCastFromTheirFacesTowardsTheSunOnly) {
    struct Case {
        const char* name;
        float pitch; // degrees about x: 90 faces the square up, at the sun
        bool closed;
        bool casts;
    };
    const Case cases[] = {
        {"closed, facing the sun", 90.0f, true, true},
        {"closed, facing away", -90.0f, true, false},
        {"open, facing away", -90.0f, false, true},
    };
    Camera* c = nullptr;
    groundUnderSun(c)->shadows = LightShadows::Hard;
    MeshShape square;
    square.shape = MeshShapeKind::Quad;
    square.size = Vec3(1.5f, 1.5f, 1);
    MeshRenderer* slab = shape(square, Vec3(0, 1.5f, 0), material(Color::red(), "Standard"), "Square");

    const auto at = [](const Image& image, const Vec3& screen) {
        return brightness(image.pixel(static_cast<int>(screen.x), kHeight - 1 - static_cast<int>(screen.y)));
    };
    const Vec3 away = c->worldToScreenPoint(Vec3(3, 0, 0));
    const Vec3 under = c->worldToScreenPoint(Vec3(0, 0, -0.6f)); // just in front of the square's foot
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        slab->object().setEulerAngles(Vec3(k.pitch, 0, 0));
        slab->mesh()->setClosed(k.closed);
        const Image image = frame();
        if (k.casts) EXPECT_LT(at(image, under), at(image, away) - 0.5f);
        else EXPECT_NEAR(at(image, under), at(image, away), 0.1f);
    }
}

// An undented subdivided box draws its plain stand-in: a small part of the
// triangles for the same picture (under the sun, its shadow and a point
// light beside it) as the full mesh, to within a few edge pixels.
TEST_F(RenderSceneGLTest, AnUndentedSubdividedBoxLooksTheSameFromItsStandIn) {
    Camera* c = nullptr;
    groundUnderSun(c)->object().setEulerAngles(Vec3(50, 30, 0));
    MeshShape body;
    body.shape = MeshShapeKind::SubdividedBox;
    body.size = Vec3(2, 1, 3);
    body.segments = 12;
    MeshRenderer* r = shape(body, Vec3(0, 0.5f, 0), material(Color(0.8f, 0.2f, 0.1f), "Standard"), "Body");
    Object* lamp = runtime->createObject("Lamp");
    lamp->setPosition(Vec3(1.6f, 0.8f, -1.2f));
    Light* point = lamp->addComponent<Light>();
    point->type = LightType::Point;
    point->range = 4.0f;
    point->intensity = 2.0f;

    ASSERT_NE(r->mesh()->standIn(), nullptr);
    const Image coarse = frame();
    const int64_t coarseTriangles = renderer->stats().triangles;
    r->mesh()->setStandIn(nullptr);
    const Image fine = frame();
    const int64_t fineTriangles = renderer->stats().triangles;
    const int64_t bodyTriangles = static_cast<int64_t>(r->mesh()->triangles().size() / 3);
    EXPECT_GE(fineTriangles - coarseTriangles, bodyTriangles - 12) << "the main pass at least";
    int differing = 0, onBody = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            differing += near(coarse.pixel(x, y), fine.pixel(x, y), 0.02f) ? 0 : 1;
            onBody += near(fine.pixel(x, y), Color::white(), 0.3f) ? 0 : 1;
        }
    EXPECT_LE(differing, 4);
    EXPECT_GT(onBody, 300) << "the body and its shadow fill part of the frame";
}

TEST_F(RenderSceneGLTest, HardOnlyQualityDrawsASoftLightsShadowWithANarrowerEdge) {
    Camera* c = nullptr;
    Light* sun = slabOverGround(c);
    // Coarse texels, so the edge spans pixels.
    QualitySettings::setShadowResolution(ShadowResolution::Low);
    QualitySettings::setShadowDistance(80.0f);

    // Pixels between shadow and light along the ground in front of the slab, across its left edge.
    const auto edgePixels = [&](const Image& image) {
        const Vec3 inside = c->worldToScreenPoint(Vec3(0, 0, -0.6f));
        const Vec3 outside = c->worldToScreenPoint(Vec3(-2, 0, -0.6f));
        const int row = kHeight - 1 - static_cast<int>(inside.y);
        const float dark = brightness(image.pixel(static_cast<int>(inside.x), row));
        const float lit = brightness(image.pixel(static_cast<int>(outside.x), row));
        int between = 0;
        for (int x = static_cast<int>(outside.x); x <= static_cast<int>(inside.x); ++x) {
            const float b = brightness(image.pixel(x, row));
            between += b > dark + 0.1f * (lit - dark) && b < lit - 0.1f * (lit - dark) ? 1 : 0;
        }
        return between;
    };
    QualitySettings::setShadows(ShadowQuality::All);
    const int soft = edgePixels(frame());
    QualitySettings::setShadows(ShadowQuality::HardOnly);
    const int hard = edgePixels(frame());
    EXPECT_GT(soft, hard);
    sun->shadows = LightShadows::Hard; // a hard light stays hard at every level
    QualitySettings::setShadows(ShadowQuality::All);
    EXPECT_EQ(edgePixels(frame()), hard);
}

TEST_F(RenderSceneGLTest, TextureMipmapLimitOfTheQualityLevelIsSampled) {
    camera();
    Texture2D checker(2, 2); // red and green columns
    checker.setFilterMode(FilterMode::Point);
    for (int y = 0; y < 2; ++y) {
        checker.setPixel(0, y, Color::red());
        checker.setPixel(1, y, Color::green());
    }
    picture(4.0f, &checker, "Picture");

    Image image = frame();
    EXPECT_TRUE(near(image.pixel(kWidth / 2 - 8, kHeight / 2), Color::red()));
    EXPECT_TRUE(near(image.pixel(kWidth / 2 + 8, kHeight / 2), Color::green()));
    QualitySettings::setGlobalTextureMipmapLimit(1); // half size: one texel, the average
    image = frame();
    EXPECT_TRUE(near(image.pixel(kWidth / 2 - 8, kHeight / 2), Color(0.5f, 0.5f, 0.0f), 0.05f));
    EXPECT_TRUE(near(image.pixel(kWidth / 2 + 8, kHeight / 2), Color(0.5f, 0.5f, 0.0f), 0.05f));
}

TEST_F(RenderSceneGLTest, WorldToScreenPointLandsOnThePixelWhereItIsDrawn) {
    Camera* c = camera(6.0f);
    c->object().setPosition(Vec3(0.5f, 1.0f, -6.0f));
    c->object().lookAt(Vec3(0.3f, 0.2f, 0.0f));
    struct Case {
        Vec3 point;
        bool orthographic;
    };
    for (const Case k : {Case{Vec3(1.2f, 0.8f, 0.5f), false}, Case{Vec3(-1.5f, -0.4f, 1.0f), false},
                         Case{Vec3(1.0f, -0.6f, 0.0f), true}}) {
        c->setOrthographic(k.orthographic);
        c->setOrthographicSize(2.0f);
        MeshRenderer* marker = box(k.point, Vec3(0.12f, 0.12f, 0.12f), material(Color::red()));
        const Vec3 screen = c->worldToScreenPoint(k.point);
        const Image image = frame();
        // Screen y runs up from the bottom; the image's rows run down.
        EXPECT_TRUE(near(image.pixel(static_cast<int>(screen.x), kHeight - 1 - static_cast<int>(screen.y)),
                         Color::red(), 0.1f))
            << k.point.x << "," << k.point.y << " at " << screen.x << "," << screen.y;
        runtime->destroyImmediate(&marker->object());
    }
}

TEST_F(RenderSceneGLTest, MovingAMeshVertexMovesThePixels) {
    camera();
    MeshRenderer* r = box(Vec3::zero(), Vec3(1, 1, 1), material(Color::red()));
    const Vec2 probe(kWidth / 2 + 20, kHeight / 2); // right of the box
    EXPECT_TRUE(near(frame().pixel(static_cast<int>(probe.x), static_cast<int>(probe.y)), kClear));
    Mesh* mesh = r->object().getComponent<MeshFilter>()->mesh();
    std::vector<Vec3> vertices = mesh->vertices();
    for (Vec3& v : vertices)
        if (v.x > 0) v.x += 2.0f; // stretch the right side
    mesh->setVertices(vertices);
    EXPECT_TRUE(near(frame().pixel(static_cast<int>(probe.x), static_cast<int>(probe.y)), Color::red()));
}

// What a renderer draws is kept from frame to frame: every change made
// after a frame must still show in the next one.
TEST_F(RenderSceneGLTest, ARendererDrawnOnceShowsEveryLaterChange) {
    camera();
    const Color kGreen(0, 1, 0);
    Material* green = material(kGreen);
    const std::unique_ptr<Mesh> wide = Mesh::box(Vec3(5, 1, 1));
    box(Vec3::zero(), Vec3(1, 1, 1), nullptr);
    const Color unmaterialled = frame().pixel(kWidth / 2, kHeight / 2);
    ASSERT_FALSE(near(unmaterialled, Color::red()));
    struct Case {
        const char* what;
        std::function<void(MeshRenderer&, Material&)> change;
        Color centre; // after the change
        int probeDx;  // pixels right of the centre where the second check looks
        Color probe;
    };
    const Case cases[] = {
        {"material colour", [](MeshRenderer&, Material& m) { m.setColor(Color(0, 1, 0)); }, kGreen, 0, kGreen},
        {"material swapped", [&](MeshRenderer& r, Material&) { r.setSharedMaterial(green); }, kGreen, 0, kGreen},
        {"material destroyed", [&](MeshRenderer&, Material&) { materials.pop_back(); }, unmaterialled, 0, unmaterialled},
        {"mesh replaced", [](MeshRenderer& r, Material&) { r.object().getComponent<MeshFilter>()->setMesh(Mesh::box(Vec3(5, 1, 1))); },
         Color::red(), 20, Color::red()},
        {"object moved", [](MeshRenderer& r, Material&) { r.object().setPosition(Vec3(20, 0, 0)); }, kClear, 0, kClear},
        {"parent moved", [&](MeshRenderer& r, Material&) {
             Object* parent = runtime->createObject("Parent");
             r.object().setParent(parent);
             parent->setPosition(Vec3(0, 20, 0));
         }, kClear, 0, kClear},
        {"shadows only", [](MeshRenderer& r, Material&) { r.shadowCastingMode = ShadowCastingMode::ShadowsOnly; }, kClear, 0, kClear},
        {"renderer disabled", [](MeshRenderer& r, Material&) { r.setEnabled(false); }, kClear, 0, kClear},
        {"object deactivated", [](MeshRenderer& r, Material&) { r.object().setActive(false); }, kClear, 0, kClear},
        {"vertices moved", [](MeshRenderer& r, Material&) {
             Mesh* mesh = r.object().getComponent<MeshFilter>()->mesh();
             std::vector<Vec3> vertices = mesh->vertices();
             for (Vec3& v : vertices) v.x *= 5.0f;
             mesh->setVertices(vertices);
         }, Color::red(), 20, Color::red()},
        {"mesh cleared", [](MeshRenderer& r, Material&) { r.object().getComponent<MeshFilter>()->mesh()->clear(); },
         kClear, 0, kClear},
        {"shared mesh set", [&](MeshRenderer& r, Material&) { r.object().getComponent<MeshFilter>()->setSharedMesh(wide.get()); },
         Color::red(), 20, Color::red()},
        {"filter destroyed", [&](MeshRenderer& r, Material&) { runtime->destroyImmediate(r.object().getComponent<MeshFilter>()); },
         kClear, 0, kClear},
        {"instance recoloured", [](MeshRenderer& r, Material&) { r.material()->setColor(Color(0, 1, 0)); }, kGreen, 0, kGreen},
        {"renderer replaced", [&](MeshRenderer& r, Material&) {
             Object* o = &r.object();
             runtime->destroyImmediate(o);
             box(Vec3::zero(), Vec3(1, 1, 1), green);
         }, kGreen, 0, kGreen},
    };
    for (const Case& c : cases) {
        runtime->resetActiveScene(c.what, -1);
        camera();
        Material* red = material(Color::red());
        MeshRenderer* r = box(Vec3::zero(), Vec3(1, 1, 1), red);
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(near(frame().pixel(kWidth / 2, kHeight / 2), Color::red())) << c.what;
        c.change(*r, *red);
        const Image image = frame();
        EXPECT_TRUE(near(image.pixel(kWidth / 2, kHeight / 2), c.centre)) << c.what;
        EXPECT_TRUE(near(image.pixel(kWidth / 2 + c.probeDx, kHeight / 2), c.probe)) << c.what;
    }
}

// Among many kept renderers, a change shows on exactly those that use what
// changed, whether it is one renderer's own material, one shared by all, a
// shared mesh, or a filter handed another mesh; and still when a frame
// makes more changes than can be told apart one by one.
TEST_F(RenderSceneGLTest, AChangeAmongManyKeptRenderersShowsOnThoseThatUseIt) {
    const Color kGreen(0, 1, 0);
    constexpr int kBoxes = 12;
    constexpr int kChanged = 5;
    std::unique_ptr<Mesh> sharedBox; // made again for each case
    const std::unique_ptr<Mesh> speck = Mesh::box(Vec3(0.01f, 0.01f, 0.01f));
    const auto boxAt = [](int i) { return Vec3(static_cast<float>(i % 4) * 2.0f - 3.0f, static_cast<float>(i / 4) * 2.0f - 2.0f, 0); };
    struct Case {
        const char* what;
        bool sharedMaterial, sharedMesh;
        std::function<void(std::vector<MeshRenderer*>&)> change;
        bool all; // every box changes, else only box kChanged
        Color changed;
    };
    const Case cases[] = {
        {"one renderer's material recoloured", false, false,
         [&](std::vector<MeshRenderer*>& r) { r[kChanged]->sharedMaterial()->setColor(kGreen); }, false, kGreen},
        {"one renderer's instance recoloured", false, false,
         [&](std::vector<MeshRenderer*>& r) { r[kChanged]->material()->setColor(kGreen); }, false, kGreen},
        {"shared material recoloured", true, false,
         [&](std::vector<MeshRenderer*>& r) { r[0]->sharedMaterial()->setColor(kGreen); }, true, kGreen},
        {"shared mesh's vertices moved away", false, true,
         [&](std::vector<MeshRenderer*>&) {
             std::vector<Vec3> vertices = sharedBox->vertices();
             for (Vec3& v : vertices) v.y += 100.0f;
             sharedBox->setVertices(vertices);
         }, true, kClear},
        {"filter handed another shared mesh", false, true,
         [&](std::vector<MeshRenderer*>& r) { r[kChanged]->object().getComponent<MeshFilter>()->setSharedMesh(speck.get()); },
         false, kClear},
        {"more changes than the log holds", false, false,
         [&](std::vector<MeshRenderer*>& r) {
             r[kChanged]->sharedMaterial()->setColor(kGreen);
             Material* scratch = material(Color::white());
             for (int i = 0; i < 3000; ++i) scratch->setColor(Color(static_cast<float>(i % 2), 0, 0));
         }, false, kGreen},
    };
    for (const Case& c : cases) {
        runtime->resetActiveScene(c.what, -1);
        sharedBox = Mesh::box(Vec3(1, 1, 1));
        Camera* cam = camera(12.0f);
        Material* shared = material(Color::red());
        std::vector<MeshRenderer*> boxes;
        for (int i = 0; i < kBoxes; ++i) {
            boxes.push_back(box(boxAt(i), Vec3(1, 1, 1), c.sharedMaterial ? shared : material(Color::red())));
            if (c.sharedMesh) boxes.back()->object().getComponent<MeshFilter>()->setSharedMesh(sharedBox.get());
        }
        const auto colourOf = [&](const Image& image, int i) {
            const Vec3 p = cam->worldToScreenPoint(boxAt(i) - Vec3(0, 0, 0.5f));
            return image.pixel(static_cast<int>(p.x), kHeight - 1 - static_cast<int>(p.y));
        };
        for (int frames = 0; frames < 2; ++frames) {
            const Image image = frame();
            for (int i = 0; i < kBoxes; ++i) ASSERT_TRUE(near(colourOf(image, i), Color::red())) << c.what << ", box " << i;
        }
        c.change(boxes);
        const Image image = frame();
        for (int i = 0; i < kBoxes; ++i) {
            const Color expected = c.all || i == kChanged ? c.changed : Color::red();
            EXPECT_TRUE(near(colourOf(image, i), expected)) << c.what << ", box " << i;
        }
    }
}

// A renderer drawn with nothing (no filter) for some frames, then given one.
TEST_F(RenderSceneGLTest, AFilterAddedLaterIsDrawnInTheNextFrame) {
    camera();
    Object* o = runtime->createObject("Late");
    o->addComponent<MeshRenderer>()->setSharedMaterial(material(Color::red()));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(near(frame().pixel(kWidth / 2, kHeight / 2), kClear));
    MeshShape s;
    s.shape = MeshShapeKind::Box;
    s.size = Vec3(1, 1, 1);
    o->addComponent<MeshFilter>()->setShape(s);
    EXPECT_TRUE(near(frame().pixel(kWidth / 2, kHeight / 2), Color::red()));
}

TEST_F(RenderSceneGLTest, TransparentObjectBlendsOverAnOpaqueOneInEitherOrder) {
    camera();
    Material* glass = material(Color(1, 1, 1, 0.5f), "Unlit/Transparent");
    // The transparent one is created first: the renderer must still draw it last.
    box(Vec3(0, 0, -1), Vec3(1, 1, 0.1f), glass);
    box(Vec3::zero(), Vec3(2, 2, 0.1f), material(Color::red()));
    const Image image = frame();
    EXPECT_TRUE(near(image.pixel(kWidth / 2, kHeight / 2), Color(1, 0.5f, 0.5f)));
    EXPECT_TRUE(near(image.pixel(kWidth / 2 + 8, kHeight / 2), Color::red())); // beside the glass
}

TEST_F(RenderSceneGLTest, SpritesTextAndParticlesDraw) {
    camera();
    Object* spriteObject = runtime->createObject("Sprite");
    spriteObject->setPosition(Vec3(-1.5f, 0, 0));
    SpriteRenderer* sprite = spriteObject->addComponent<SpriteRenderer>();
    sprite->color = Color::green();

    Object* textObject = runtime->createObject("Plate");
    textObject->setPosition(Vec3(0, 0.8f, 0));
    TextMesh* text = textObject->addComponent<TextMesh>();
    text->setText("HI 42");
    text->setAnchor(TextAnchor::MiddleCenter);
    text->setCharacterSize(1.2f);
    text->setColor(Color(1, 1, 0));

    Object* smoke = runtime->createObject("Smoke");
    smoke->setPosition(Vec3(1.5f, -0.5f, 0));
    ParticleSystem* particles = smoke->addComponent<ParticleSystem>();
    particles->main.startSpeed = 0.0f;
    particles->main.startSize = 0.8f;
    particles->main.startColor = Color::red();
    particles->emission.enabled = false;
    particles->emit(3);

    const Image image = frame();
    int green = 0, yellow = 0, red = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Color p = image.pixel(x, y);
            green += near(p, Color::green(), 0.1f) && x < kWidth / 2;
            yellow += near(p, Color(1, 1, 0), 0.1f);
            red += near(p, Color::red(), 0.1f) && x > kWidth / 2;
        }
    EXPECT_GT(green, 40);
    EXPECT_GT(yellow, 10);
    EXPECT_GT(red, 20);
}

TEST_F(RenderSceneGLTest, DrawCallsFollowDistinctMeshesAndMaterialsNotObjects) {
    Material* paint = material(Color::red(), "Standard");
    Material* chrome = material(Color::white(), "Standard");
    std::unique_ptr<Mesh> shared = Mesh::box(Vec3(1, 1, 1));
    struct Case {
        const char* what;
        int cars;
        bool ownMeshes; // every car built from the same shape owns an identical copy
        int calls;
    };
    for (const Case c : {Case{"one car", 1, true, 2}, Case{"50 cars, identical copies", 50, true, 2},
                         Case{"100 cars, one shared mesh", 100, false, 2}}) {
        runtime->resetActiveScene(c.what, -1);
        camera(30.0f);
        for (int i = 0; i < c.cars; ++i) {
            const Vec3 at(static_cast<float>(i % 10) * 2.0f - 9.0f, static_cast<float>(i / 10) * 1.5f - 7.0f, 0);
            if (c.ownMeshes) {
                box(at, Vec3(1, 0.5f, 1), paint);
                box(at + Vec3(0, 0.5f, 0), Vec3(0.6f, 0.3f, 0.6f), chrome);
            } else {
                Object* o = runtime->createObject("Car");
                o->setPosition(at);
                o->addComponent<MeshFilter>()->setSharedMesh(shared.get());
                o->addComponent<MeshRenderer>()->setSharedMaterial(i % 2 ? paint : chrome);
            }
        }
        renderer->render(*runtime, *context);
        EXPECT_EQ(renderer->stats().drawCalls, c.calls) << c.what;
    }
    // Boxes of every size and turn share the unit box: one call a material.
    runtime->resetActiveScene("boxes of many sizes", -1);
    camera(30.0f);
    for (int i = 0; i < 12; ++i) {
        MeshRenderer* r = box(Vec3(static_cast<float>(i % 4) * 3.0f - 4.5f, static_cast<float>(i / 4) * 3.0f - 3.0f, 0),
                              Vec3(0.5f + 0.2f * static_cast<float>(i), 1.0f, 0.3f + 0.1f * static_cast<float>(i % 5)),
                              paint);
        r->object().setEulerAngles(Vec3(0, 15.0f * static_cast<float>(i), 0));
    }
    renderer->render(*runtime, *context);
    EXPECT_EQ(renderer->stats().drawCalls, 1) << "boxes of many sizes";
    // A dented copy is a mesh of its own: one more call, the others still batched.
    MeshRenderer* dented = box(Vec3::zero(), Vec3(1, 1, 1), paint);
    renderer->render(*runtime, *context);
    const int before = renderer->stats().drawCalls;
    Mesh* mesh = dented->object().getComponent<MeshFilter>()->mesh();
    std::vector<Vec3> vertices = mesh->vertices();
    vertices[0].x += 0.2f;
    mesh->setVertices(vertices);
    renderer->render(*runtime, *context);
    EXPECT_EQ(renderer->stats().drawCalls, before + 1);
    // Materials swapped after some frames: the draw order follows, each material still one call.
    runtime->resetActiveScene("materials swapped", -1);
    camera(30.0f);
    std::vector<MeshRenderer*> cars;
    for (int i = 0; i < 20; ++i) {
        Object* o = runtime->createObject("Car");
        o->setPosition(Vec3(static_cast<float>(i % 10) * 2.0f - 9.0f, static_cast<float>(i / 10) * 1.5f, 0));
        o->addComponent<MeshFilter>()->setSharedMesh(shared.get());
        cars.push_back(o->addComponent<MeshRenderer>());
        cars.back()->setSharedMaterial(i % 2 ? paint : chrome);
    }
    for (int i = 0; i < 2; ++i) renderer->render(*runtime, *context);
    ASSERT_EQ(renderer->stats().drawCalls, 2);
    for (int i = 0; i < 20; i += 4) cars[static_cast<size_t>(i)]->setSharedMaterial(paint);
    renderer->render(*runtime, *context);
    EXPECT_EQ(renderer->stats().drawCalls, 2) << "materials swapped";
}

TEST_F(RenderSceneGLTest, InterfaceCanvasIsDrawnOverTheCameras) {
    camera();
    box(Vec3::zero(), Vec3(3, 3, 1), material(Color::red()));
    Object* canvasObject = runtime->createObject("Canvas");
    auto* canvas = canvasObject->addComponent<ui::Canvas>();
    canvas->scaleMode = ui::Canvas::ScaleMode::ConstantPixelSize;
    Object* panel = runtime->activeScene().createObject("Panel", canvasObject);
    auto* rect = panel->addComponent<ui::RectTransform>();
    rect->anchorMin = rect->anchorMax = Vec2(0.5f, 0.0f); // bottom centre
    rect->pivot = Vec2(0.5f, 0.0f);
    rect->sizeDelta = Vec2(20, 10);
    panel->addComponent<ui::Image>()->color = Color(0, 1, 0, 0.5f);

    const Image image = frame();
    EXPECT_TRUE(near(image.pixel(kWidth / 2, kHeight - 3), Color(0, 0.5f, 0.5f))); // half green over the clear blue
    EXPECT_TRUE(near(image.pixel(kWidth / 2, kHeight / 2), Color::red()));       // the scene above it
    EXPECT_TRUE(near(image.pixel(kWidth / 2 + 14, kHeight - 3), kClear));        // beside the panel
}

} // namespace
