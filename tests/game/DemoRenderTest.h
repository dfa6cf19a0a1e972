#pragma once
// Fixture for pictures of a car on the demo ground, drawn offscreen: the
// demo scene with the player's CityHatch at (200, 0.5, -450), its inputs in
// the test's hands, and draw() from a camera of the test's own. When the
// environment variable named by the test is set, pictures are 1280×720
// (for screenshots) instead of 320×180.

#include "GameTest.h"

#include "Base/VEKO_Singleton.h"
#include "Inputs/VEKO_InputManager.h"
#include "Inputs/VEKO_Inputs.h"
#include "Manager/VEKO.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/render/Camera.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/scene/Scenes.h"

#include <cstdlib>
#include <memory>

namespace game_test {

class DemoRenderTest : public GameTest {
protected:
    explicit DemoRenderTest(const char* screenshotVariable) : m_variable(screenshotVariable) {}
    void SetUp() override {
        GameTest::SetUp();
        const bool large = screenshotPath() != nullptr;
        width = large ? 1280 : 320;
        height = large ? 720 : 180;
        context = platform::OffscreenContext::create(width, height);
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(renderer.init());
        platform::Screen::setSize(width, height);
        ASSERT_TRUE(platform::Scenes::loadImmediate("Demo"));
        car = VEKO::SpawnVKO(platform::Resources::loadTemplate("CityHatch"), platform::Vec3(200, 0.5f, -450),
                             platform::Quat::identity(), true, true, true);
        ASSERT_NE(car, nullptr);
        inputs = std::make_shared<VEKO_Inputs>();
        VEKO_Singleton<VEKO_InputManager>::Instance()->OverrideInputs(inputs);
    }
    void TearDown() override {
        platform::Screen::reset();
        GameTest::TearDown();
    }
    // Where the test's picture goes; none unless the variable is set.
    const char* screenshotPath() const { return std::getenv(m_variable); }
    // The scene from `from`, looking at `at`, through the test's own camera (every other one off).
    platform::Image draw(const platform::Vec3& from, const platform::Vec3& at) {
        for (platform::Camera* c : runtime->findAllOfType<platform::Camera>()) c->setEnabled(false);
        if (!view) view = runtime->createObject("TestView");
        if (!view->getComponent<platform::Camera>()) view->addComponent<platform::Camera>();
        view->getComponent<platform::Camera>()->setEnabled(true);
        view->setPosition(from);
        view->lookAt(at);
        renderer.render(*context);
        return context->readPixels();
    }

    std::unique_ptr<platform::OffscreenContext> context;
    platform::SceneRenderer renderer;
    VEKO_CarController* car = nullptr;
    std::shared_ptr<VEKO_Inputs> inputs;
    platform::Object* view = nullptr;
    int width = 320, height = 180;

private:
    const char* m_variable;
};

} // namespace game_test
