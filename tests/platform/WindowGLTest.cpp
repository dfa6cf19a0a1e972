// The window under SDL's offscreen video driver: an OpenGL 3.3 core context
// the renderer draws into, the drawable size, resizing, and closing.

#include "TestRuntime.h"

#include "platform/core/Object.h"
#include "platform/render/Render.h"
#include "platform/render/SceneRenderer.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <cstdlib>

namespace {

using namespace platform;

// Opens a hidden window, renders one camera into it, then queues a resize and a quit and lets the
// window poll them. The new size shows in the window after polling, and in Screen and the camera's
// aspect once the next render has run.
class WindowGLTest : public testing_support::RuntimeTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        RuntimeTest::SetUp();
    }
    void TearDown() override {
        // Screen's size is static state, so it would otherwise carry over into the next test.
        Screen::reset();
        RuntimeTest::TearDown();
    }
};

TEST_F(WindowGLTest, OffscreenDriverIsNoDisplay) { EXPECT_FALSE(Window::displayAvailable()); }

TEST_F(WindowGLTest, OpensDrawsFollowsResizeAndQuitsOnClose) {
    WindowSettings settings;
    settings.width = 160;
    settings.height = 90;
    settings.hidden = true;
    std::unique_ptr<Window> window = Window::open(settings);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->width(), 160);
    EXPECT_EQ(window->height(), 90);

    // Declared after the window, so it is destroyed first, while the GL context it draws with
    // still exists.
    SceneRenderer renderer;
    ASSERT_TRUE(renderer.init());
    Object* eye = runtime->createObject("Camera");
    eye->setPosition(Vec3(0, 0, -5));
    eye->addComponent<Camera>();
    renderer.render(*runtime, *window);
    window->present();
    EXPECT_EQ(Screen::width(), 160);
    EXPECT_EQ(renderer.stats().cameras, 1);

    // A size change reported by the system reaches the window and the screen.
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 200;
    resize.window.data2 = 100;
    SDL_Window* handle = SDL_GL_GetCurrentWindow();
    ASSERT_NE(handle, nullptr);
    // The real window is resized as well, so its actual size agrees with the event pushed next.
    SDL_SetWindowSize(handle, 200, 100);
    SDL_PushEvent(&resize);
    window->pollEvents(*runtime);
    EXPECT_EQ(window->width(), 200);
    EXPECT_EQ(window->height(), 100);
    renderer.render(*runtime, *window);
    EXPECT_EQ(Screen::width(), 200);
    // 200 / 100 = 2; the first size would have given 160 / 90, about 1.78.
    EXPECT_FLOAT_EQ(eye->getComponent<Camera>()->aspect(), 2.0f);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    window->pollEvents(*runtime);
    EXPECT_TRUE(runtime->quitRequested());
}

} // namespace
