// A canvas drawn offscreen by the GPU renderer, checked against the CPU
// reference rasteriser of the same draw list.

#include "UITestSupport.h"

#include "platform/render/Camera.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIRasterizer.h"

using namespace platform;
using namespace platform::ui;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

TEST(UIRenderGL, ButtonColourFillsItsRectangleWithDarkLabelPixelsInside) {
    Log::setConsoleEnabled(false);
    {
        Runtime runtime;
        auto context = OffscreenContext::create(kWidth, kHeight);
        ASSERT_NE(context, nullptr);
        SceneRenderer renderer;
        ASSERT_TRUE(renderer.init());
        Screen::setSize(kWidth, kHeight);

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
        Screen::reset();
    }
    Log::setConsoleEnabled(true);
}

} // namespace
