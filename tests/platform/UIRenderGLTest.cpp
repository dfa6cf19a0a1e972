// A canvas drawn offscreen by the GPU renderer, checked against the CPU
// reference rasteriser of the same draw list.

#include "UITestSupport.h"

#include "platform/render/Camera.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRasterizer.h"

#include <memory>

using namespace platform;
using namespace platform::ui;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// A runtime drawn offscreen at kWidth x kHeight.
class UIRenderGL : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setConsoleEnabled(false);
        context = OffscreenContext::create(kWidth, kHeight);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(renderer.init());
        Screen::setSize(kWidth, kHeight);
    }
    void TearDown() override {
        Screen::reset();
        Log::setConsoleEnabled(true);
    }
    Runtime runtime;
    std::unique_ptr<OffscreenContext> context;
    SceneRenderer renderer;
};

TEST_F(UIRenderGL, ButtonColourFillsItsRectangleWithDarkLabelPixelsInside) {
    Camera* cam = runtime.createObject("Camera")->addComponent<Camera>();
    cam->clearFlags = CameraClearFlags::SolidColor;
    cam->backgroundColor = Color::black();
    Object* canvasObject = runtime.createObject("Canvas");
    canvasObject->addComponent<Canvas>()->referenceResolution = {kWidth, kHeight};
    Object* button = runtime.activeScene().createObject("Play", canvasObject);
    auto* rt = button->addComponent<RectTransform>();
    rt->sizeDelta = {160, 50}; // centred: x 80..240, y 95..145 from the bottom
    const Color blue(0.15f, 0.35f, 0.9f);
    button->addComponent<ui::Image>()->color = blue;
    button->addComponent<Button>();
    Object* labelObject = runtime.activeScene().createObject("Label", button);
    labelObject->addComponent<RectTransform>()->stretchToParent();
    auto* label = labelObject->addComponent<Text>();
    label->text = "Țară";
    label->fontSize = 28;
    label->color = Color(0.02f, 0.02f, 0.02f);
    label->alignment = TextAnchor::MiddleCenter;

    renderer.render(runtime, *context);
    const platform::Image image = context->readPixels();
    ASSERT_EQ(image.width, kWidth);
    auto at = [&](int x, int yFromBottom) { return image.pixel(x, kHeight - 1 - yFromBottom); };
    auto near = [](const Color& a, const Color& b) {
        return std::abs(a.r - b.r) < 0.02f && std::abs(a.g - b.g) < 0.02f && std::abs(a.b - b.b) < 0.02f;
    };
    EXPECT_TRUE(near(at(84, 99), blue));   // inside, clear of the label
    EXPECT_TRUE(near(at(236, 141), blue));
    EXPECT_TRUE(near(at(40, 120), Color::black())); // outside
    int dark = 0, darkOutside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Color c = at(x, y);
            if (c.b > 0.3f || c.r + c.g + c.b < 0.01f) continue; // button blue or the background
            const bool inside = x >= 80 && x < 240 && y >= 95 && y < 145;
            (inside ? dark : darkOutside) += 1;
        }
    EXPECT_GT(dark, 100);
    EXPECT_EQ(darkOutside, 0);

    // The reference rasteriser agrees with the GPU on the button's pixels.
    UIDrawList list;
    Canvas::buildAll(list);
    Texture2D reference(kWidth, kHeight, false);
    reference.fill(Color::black());
    rasterize(list, reference);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const Color g = at(x, y), r = reference.getPixel(x, y);
            if (std::abs(g.r - r.r) + std::abs(g.g - r.g) + std::abs(g.b - r.b) > 0.3f) ++differing;
        }
    EXPECT_LT(differing, 40); // glyph edges may differ by filtering
}

// A camera draws into its texture and a raw image on the canvas shows that
// picture the right way up; the screen's own camera never sees what only
// the texture's camera draws.
TEST_F(UIRenderGL, RawImageShowsTheCameraTexturePictureUpright) {
    constexpr int kIconLayer = 13;

    Camera* screen = runtime.createObject("Camera")->addComponent<Camera>();
    screen->clearFlags = CameraClearFlags::SolidColor;
    screen->backgroundColor = Color::black();
    screen->cullingMask = ~(1u << kIconLayer);
    // The texture's camera: 2 m square view, red around a green sprite in its top half.
    Object* topObject = runtime.createObject("TopCamera");
    topObject->setPosition(Vec3(0, 0, -10));
    Camera* top = topObject->addComponent<Camera>();
    top->setOrthographic(true);
    top->setOrthographicSize(1);
    top->clearFlags = CameraClearFlags::SolidColor;
    top->backgroundColor = Color(1, 0, 0, 1);
    top->cullingMask = 1u << kIconLayer;
    top->createTargetTexture(64, 64);
    Object* spriteObject = runtime.createObject("Icon");
    spriteObject->setLayer(kIconLayer);
    spriteObject->setPosition(Vec3(0, 0.5f, 0)); // 1 m square: x -0.5..0.5, y 0..1
    spriteObject->addComponent<SpriteRenderer>()->color = Color(0, 1, 0, 1);

    Object* canvasObject = runtime.createObject("Canvas");
    canvasObject->addComponent<Canvas>()->referenceResolution = {kWidth, kHeight};
    Object* view = runtime.activeScene().createObject("Minimap", canvasObject);
    auto* rt = view->addComponent<RectTransform>();
    rt->sizeDelta = {100, 100}; // centred: x 110..210, y 70..170 from the bottom
    auto* raw = view->addComponent<RawImage>();
    raw->camera = top;
    ASSERT_EQ(raw->shownTexture(), top->targetTexture());

    auto at = [&](const platform::Image& image, int x, int yFromBottom) {
        return image.pixel(x, kHeight - 1 - yFromBottom);
    };
    auto green = [](const Color& c) { return c.g > 0.8f && c.r < 0.2f; };
    auto red = [](const Color& c) { return c.r > 0.8f && c.g < 0.2f; };
    renderer.render(runtime, *context);
    platform::Image image = context->readPixels();
    ASSERT_EQ(image.width, kWidth);
    EXPECT_TRUE(green(at(image, 160, 145))) << "the sprite shows in the image's top half";
    EXPECT_TRUE(red(at(image, 160, 95))) << "the bottom half shows the texture's background";
    EXPECT_TRUE(red(at(image, 115, 145))) << "the sides show the background";
    EXPECT_EQ(at(image, 40, 120), Color::black()) << "the screen camera skips the texture's layer";
    EXPECT_EQ(at(image, 160, 200), Color::black());

    // A camera switched off leaves its last picture in the texture.
    top->setEnabled(false);
    renderer.render(runtime, *context);
    image = context->readPixels();
    EXPECT_TRUE(green(at(image, 160, 145))) << "the last picture stays";
    top->setEnabled(true);

    // A new target (a resize) is the one shown: without the camera set, a plain white rectangle.
    top->createTargetTexture(32, 32);
    EXPECT_EQ(raw->shownTexture(), top->targetTexture());
    raw->camera = nullptr;
    EXPECT_EQ(raw->shownTexture(), nullptr);
    renderer.render(runtime, *context);
    image = context->readPixels();
    const Color white = at(image, 160, 145);
    EXPECT_GT(white.r + white.g + white.b, 2.9f);
}

// A render texture shown before anything drew into it shows nothing (the
// screen's black), not a white square: whether its camera has not had its
// turn yet or the texture is set on the image directly.
TEST_F(UIRenderGL, AFreshRenderTextureShowsNoWhite) {
    Camera* screen = runtime.createObject("Camera")->addComponent<Camera>();
    screen->clearFlags = CameraClearFlags::SolidColor;
    screen->backgroundColor = Color::black();
    Camera* waiting = runtime.createObject("WaitingCamera")->addComponent<Camera>();
    waiting->createTargetTexture(64, 64);
    waiting->setEnabled(false); // draws at its own rate: not this frame
    RenderTexture loose(64, 64);

    Object* canvasObject = runtime.createObject("Canvas");
    canvasObject->addComponent<Canvas>()->referenceResolution = {kWidth, kHeight};
    Object* view = runtime.activeScene().createObject("Minimap", canvasObject);
    view->addComponent<RectTransform>()->sizeDelta = {100, 100}; // x 110..210, y 70..170 from the bottom
    auto* raw = view->addComponent<RawImage>();

    struct Case {
        const char* name;
        Camera* camera;
        Texture* texture;
    };
    for (const Case& c : {Case{"a camera's target", waiting, nullptr}, Case{"a texture of its own", nullptr, &loose}}) {
        SCOPED_TRACE(c.name);
        raw->camera = c.camera;
        raw->texture = c.texture;
        ASSERT_NE(raw->shownTexture(), nullptr);
        renderer.render(runtime, *context);
        const platform::Image image = context->readPixels();
        ASSERT_EQ(image.width, kWidth);
        int lit = 0;
        for (int y = 70; y < 170; ++y)
            for (int x = 110; x < 210; ++x) {
                const Color p = image.pixel(x, kHeight - 1 - y);
                if (p.r + p.g + p.b > 0.1f) ++lit;
            }
        EXPECT_EQ(lit, 0);
    }
}

} // namespace
