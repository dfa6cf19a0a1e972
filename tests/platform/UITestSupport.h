/*
 * Builds a small UI scene for each test and lets the test act on it directly. SetUp creates a
 * canvas whose reference resolution equals the 800x600 screen, so one canvas unit is one pixel
 * until a test changes either. The rectangle and image helpers add objects under that canvas, and
 * the pointer helpers pass positions straight to the event system, which ignores real devices. The
 * screen size and input state are shared beyond one fixture, so they are reset around each test.
 */
#pragma once
// A canvas on a known screen, helpers to add rectangles under it, and a
// pointer driven straight into the event system.

#include "TestRuntime.h"

#include "platform/input/InputSystem.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace testing_support {

class UITest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        // The input system is a single shared instance, so state from an earlier test would
        // otherwise carry over.
        platform::InputSystem::instance().reset();
        platform::Screen::setSize(800, 600);
        canvasObject = runtime->createObject("Canvas");
        canvas = canvasObject->addComponent<platform::ui::Canvas>();
        canvas->referenceResolution = {800, 600};
        events = runtime->createObject("EventSystem")->addComponent<platform::ui::EventSystem>();
        // Leaves the pointer helpers as the source of input, so a real mouse cannot disturb a
        // test.
        events->readInputDevices = false;
    }
    void TearDown() override {
        platform::Screen::reset();
        RuntimeTest::TearDown();
    }

    // A child rectangle: anchors both at `anchor`, pivot at the centre unless given.
    platform::ui::RectTransform* rect(platform::Object* parent, const std::string& name, platform::Vec2 anchor,
                                      platform::Vec2 position, platform::Vec2 size,
                                      platform::Vec2 pivot = {0.5f, 0.5f}) {
        // A null parent means the canvas, so SetUp must have run before this is called.
        platform::Object* o = runtime->activeScene().createObject(name, parent ? parent : canvasObject);
        auto* rt = o->addComponent<platform::ui::RectTransform>();
        rt->anchorMin = rt->anchorMax = anchor;
        rt->anchoredPosition = position;
        // Equals the final size only while both anchors coincide; a test that spreads them
        // afterwards gets this added to the anchor span.
        rt->sizeDelta = size;
        rt->pivot = pivot;
        return rt;
    }
    // A coloured image at the centre-anchored position.
    platform::ui::Image* image(platform::Object* parent, const std::string& name, platform::Vec2 position,
                               platform::Vec2 size, platform::Color color = platform::Color::white()) {
        auto* img = rect(parent, name, {0.5f, 0.5f}, position, size)->object().addComponent<platform::ui::Image>();
        img->color = color;
        return img;
    }

    // Pointer steps: down, move, up at screen pixels.
    void down(platform::Vec2 p, int id = platform::ui::kMousePointerId) { events->processPointer(id, p, true); }
    // Same call as a press: what tells them apart is whether this pointer id was already held.
    // Hover and release differ in the same way.
    void move(platform::Vec2 p, int id = platform::ui::kMousePointerId) { events->processPointer(id, p, true); }
    void hover(platform::Vec2 p, int id = platform::ui::kMousePointerId) { events->processPointer(id, p, false); }
    void up(platform::Vec2 p, int id = platform::ui::kMousePointerId) { events->processPointer(id, p, false); }
    void click(platform::Vec2 p, int id = platform::ui::kMousePointerId) {
        down(p, id);
        up(p, id);
    }

    platform::Object* canvasObject = nullptr;
    platform::ui::Canvas* canvas = nullptr;
    platform::ui::EventSystem* events = nullptr;
};

inline void expectRect(const platform::Rect& r, float x, float y, float w, float h, float eps = 1e-3f) {
    EXPECT_NEAR(r.x, x, eps);
    EXPECT_NEAR(r.y, y, eps);
    EXPECT_NEAR(r.width, w, eps);
    EXPECT_NEAR(r.height, h, eps);
}

} // namespace testing_support
