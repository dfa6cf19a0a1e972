/*
 * Moves and zooms an orthographic map camera from touch or mouse input and keeps its view between
 * two corner objects. onCreate finds the camera and corners, or disables the component. Initialize
 * then fits the texture and aspect to the screen and records the starting pose. Panning, zooming
 * and resetting each change the camera first and then pass through ClampCameraPosition, which
 * depends on the current size and aspect.
 */
#include "UI/Minimap/GPSMap.h"

#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Screen.h"
#include "platform/render/Texture.h"

#include <algorithm>
#include <string>

using platform::Vec2;
using platform::Vec3;

float GPSMap::ClampAxis(float value, float lo, float hi) {
    // std::clamp has undefined behaviour when lo exceeds hi, so that case is handled first. For
    // example, lo 8 and hi 4 give 6.
    if (lo > hi) return (lo + hi) * 0.5f;
    return std::clamp(value, lo, hi);
}

void GPSMap::onCreate() {
    platform::Runtime& runtime = platform::Runtime::current();
    // References that are already set are kept; the names are only a fallback.
    if (!mapCamera.get())
        if (platform::Object* big = runtime.findByName("Big_Camera", true)) mapCamera = big->getComponent<platform::Camera>();
    if (!mapCamera.get()) {
        platform::Log::error("Nu am găsit camera 'Big_Camera' în scenă.");
        setEnabled(false);
        return;
    }
    if (!topLeft.get()) topLeft = runtime.findByName("topLeft_GPS", true);
    if (!bottomRight.get()) bottomRight = runtime.findByName("bottomRight_GPS", true);
    if (!topLeft.get() || !bottomRight.get()) {
        platform::Log::error("Nu am găsit obiectele 'topLeft_GPS' sau 'bottomRight_GPS' în scenă.");
        setEnabled(false);
        return;
    }
    Initialize();
}

// Needs a valid mapCamera, which Initialize checks before calling.
void GPSMap::SizeTexture() {
    platform::Camera* camera = mapCamera.get();
    platform::RenderTexture* texture = camera->targetTexture();
    if (!texture) {
        platform::Log::warning("Camera 'Big_Camera' nu are un Target Texture asignat.");
        return;
    }
    const int w = platform::Screen::width(), h = platform::Screen::height();
    // Skips an unusable screen size, and avoids rebuilding a texture that already fits.
    if (w <= 0 || h <= 0 || (texture->width() == w && texture->height() == h)) return;
    texture->release();
    texture->setSize(w, h);
    texture->create();
    platform::Log::info("GPSMap: texture " + std::to_string(w) + "x" + std::to_string(h));
}

void GPSMap::Initialize() {
    platform::Camera* camera = mapCamera.get();
    if (!camera) return;
    SizeTexture();
    // The check avoids dividing by zero. The aspect must be set before the clamp below, which uses
    // it for the view's width.
    if (platform::Screen::height() > 0)
        camera->setAspect(static_cast<float>(platform::Screen::width()) / static_cast<float>(platform::Screen::height()));
    // Recorded once, so reopening the map after panning does not replace the pose that ResetCamera
    // returns to.
    if (!initialized) {
        initialPosition = camera->object().position();
        initialZoom = camera->orthographicSize();
        initialized = true;
    }
    ClampCameraPosition();
}

void GPSMap::onEnable() {
    if (!mapCamera.get() || !topLeft.get() || !bottomRight.get()) return;
    Initialize();
    mapCamera->setOrthographicSize(maxZoom);
    // Initialize clamped with the earlier size; the view is now a different size and needs
    // clamping again.
    ClampCameraPosition();
}

void GPSMap::ClampCameraPosition() {
    platform::Camera* camera = mapCamera.get();
    const platform::Object* tl = topLeft.get();
    const platform::Object* br = bottomRight.get();
    if (!camera || !tl || !br) return;
    const float s = camera->orthographicSize(), a = camera->aspect();
    Vec3 p = camera->object().position();
    // The size is half the view's height, and size times aspect is half its width. With size 10,
    // aspect 2 and corners at x 0 and 100, the centre stays within 20 to 80.
    p.x = ClampAxis(p.x, tl->position().x + s * a, br->position().x - s * a);
    // Top left has the larger z, so the lower bound comes from bottomRight here, the reverse of x.
    p.z = ClampAxis(p.z, br->position().z + s, tl->position().z - s);
    camera->object().setPosition(p);
}

void GPSMap::ZoomBy(float sizeChange) {
    platform::Camera* camera = mapCamera.get();
    if (!camera) return;
    camera->setOrthographicSize(std::clamp(camera->orthographicSize() + sizeChange, minZoom, maxZoom));
    ClampCameraPosition();
}

void GPSMap::Zoom(const Vec2& previousA, const Vec2& previousB, const Vec2& currentA, const Vec2& currentB) {
    // Fingers moving apart give a negative change, which zooms in. From 100 to 150 px at speed 0.1
    // is -5, so a size of 10 becomes 5.
    ZoomBy(((previousA - previousB).magnitude() - (currentA - currentB).magnitude()) * zoomSpeed);
}

void GPSMap::PanTo(const Vec2& position) {
    platform::Camera* camera = mapCamera.get();
    if (!camera) return;
    // Old minus new: the camera moves against the drag, so the map appears to move with the
    // finger.
    const Vec2 move = lastPanPosition - position;
    const Vec3 viewport = camera->screenToViewportPoint(Vec3(move.x, move.y, 0));
    camera->object().translate(Vec3(viewport.x * panSpeed, 0, viewport.y * panSpeed), true);
    // The next call measures from here; otherwise the same distance would be applied again.
    lastPanPosition = position;
    ClampCameraPosition();
}

void GPSMap::ResetCamera() {
    platform::Camera* camera = mapCamera.get();
    if (!camera) return;
    camera->object().setPosition(initialPosition);
    camera->setOrthographicSize(initialZoom);
    ClampCameraPosition();
}

void GPSMap::onFrame() {
    if (!initialized) return;
    platform::InputSystem& input = platform::InputSystem::instance();
    const platform::Touchscreen& touches = input.touches();
    if (touches.touchCount() == 1) {
        const platform::Touch& t = touches.touch(0);
        if (t.phase == platform::TouchPhase::Began) {
            lastPanPosition = t.position;
            panFingerId = t.fingerId;
        } else if (t.phase == platform::TouchPhase::Moved && t.fingerId == panFingerId) {
            PanTo(t.position);
        }
        return;
    }
    if (touches.touchCount() == 2) {
        const platform::Touch& a = touches.touch(0);
        const platform::Touch& b = touches.touch(1);
        if (a.phase == platform::TouchPhase::Moved || b.phase == platform::TouchPhase::Moved)
            Zoom(a.position - a.delta, b.position - b.delta, a.position, b.position);
        return;
    }
    if (touches.touchCount() != 0) return;
    // The desktop: the left button held drags, the wheel zooms (up: in).
    platform::Mouse& mouse = input.mouse();
    if (mouse.isPressed("leftButton")) {
        // The first pressed frame only stores the position, so the map does not jump from an old
        // drag point.
        if (!m_mousePanning) lastPanPosition = mouse.position();
        else PanTo(mouse.position());
        m_mousePanning = true;
    } else {
        m_mousePanning = false;
    }
    // The sign is reversed because a smaller size is a closer view: one step up at a step of 1
    // takes 10 to 9.
    if (const float steps = mouse.scroll().y; steps != 0.0f) ZoomBy(-steps * wheelZoomStep);
}

PLATFORM_REGISTER_COMPONENT(GPSMap, platform::Component) {
    t.field("mapCamera", &GPSMap::mapCamera);
    t.field("topLeft", &GPSMap::topLeft);
    t.field("bottomRight", &GPSMap::bottomRight);
    t.field("zoomSpeed", &GPSMap::zoomSpeed);
    t.field("panSpeed", &GPSMap::panSpeed);
    t.field("minZoom", &GPSMap::minZoom);
    t.field("maxZoom", &GPSMap::maxZoom);
    t.field("wheelZoomStep", &GPSMap::wheelZoomStep);
}
