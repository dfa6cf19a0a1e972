/*
 * Each frame measures the straight-line distance from the car to the spot, writes it as text and
 * moves this object's rectangle to the spot's place on the screen. Lookup runs first and refills
 * empty references, since the car, spot or camera may not exist at start. MarkerPosition does the
 * geometry in pixels, and Place converts its result for the canvas.
 */
#include "Levels/Parking/ParkingIndicator.h"

#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace {
// Compared with a squared length, so it means about 0.03 px from the centre.
constexpr float kCentreEpsilon = 0.001f;   // px², a spot at the centre points up
constexpr float kDirectionEpsilon = 0.00001f;
constexpr float kAxisEpsilon = 0.001f;     // a direction component this small never bounds the edge
constexpr const char* kSpotTag = "ParkingFinish";
} // namespace

// 2.5 gives "2 m" and 3.5 gives "4 m".
std::string ParkingIndicator::DistanceText(float metres) {
    // nearbyint rounds halves to even under the default rounding mode.
    return std::to_string(static_cast<long>(std::nearbyint(metres))) + " m";
}

// Example for 1920 x 1080, margin 80 and a spot at (2560, 1740) in front: v is (1600, 1200) and u
// (0.8, 0.6). kx is 880 / 0.8 = 1100 and ky 460 / 0.6 = 766.7, so the top edge is met first and
// the marker goes to about (1573, 1000).
platform::Vec2 ParkingIndicator::MarkerPosition(const platform::Vec3& s, float width, float height, float margin,
                                                bool& onScreen) {
    float x = s.x, y = s.y;
    onScreen = false;
    // Projection flips a point behind the camera on both axes. Such a spot never counts as on
    // screen, even when its coordinates lie inside it.
    if (s.z < 0) {
        x = width - x;
        y = height - y;
    } else if (x >= 0 && x <= width && y >= 0 && y <= height) {
        // Not clamped: the margin applies to pinned markers only.
        onScreen = true;
        return {x, y};
    }
    platform::Vec2 v(x - width / 2, y - height / 2);
    if (v.x * v.x + v.y * v.y <= kCentreEpsilon) v = platform::Vec2(0, 1);
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    const platform::Vec2 u = length > kDirectionEpsilon ? platform::Vec2(v.x / length, v.y / length) : platform::Vec2(0, 0);
    const float inf = std::numeric_limits<float>::infinity();
    const float kx = std::fabs(u.x) > kAxisEpsilon ? (width / 2 - margin) / std::fabs(u.x) : inf;
    const float ky = std::fabs(u.y) > kAxisEpsilon ? (height / 2 - margin) / std::fabs(u.y) : inf;
    float k = std::min(kx, ky);
    // Both limits are infinite only when u has no usable component; infinity times 0 would give
    // NaN, so the marker falls back to the centre.
    if (!std::isfinite(k)) k = 0;
    // std::clamp needs its low bound at or below the high one, so margin must not exceed half the
    // width or height.
    return {std::clamp(width / 2 + u.x * k, margin, width - margin),
            std::clamp(height / 2 + u.y * k, margin, height - margin)};
}

void ParkingIndicator::onStart() {
    m_indicatorRect = platform::ui::rectOf(object());
    m_canvas = object().getComponentInParent<platform::ui::Canvas>();
    m_mainCamera = platform::Camera::main();
    Show(false);
    Lookup();
    invoke([this] { firstAppearance = false; }, kFirstAppearanceDelay);
}

void ParkingIndicator::Lookup() {
    if (!carController.get())
        if (const VEKO_SceneManager* scene = VEKO_SceneManager::Existing()) carController = scene->activePlayerVehicle;
    if (!parkingFinish.get()) parkingFinish = platform::Runtime::current().findWithTag(kSpotTag);
    if (!m_mainCamera.get()) m_mainCamera = platform::Camera::main();
}

void ParkingIndicator::onFrame() {
    Lookup();
    const VEKO_CarController* car = carController.get();
    const platform::Object* spot = parkingFinish.get();
    const platform::Camera* camera = m_mainCamera.get();
    if (!car || !spot || !camera) return;
    const float d = (spot->position() - car->transform().position()).magnitude();
    if (d <= hideDistance || firstAppearance) {
        Show(false);
        return;
    }
    if (platform::ui::Text* t = distanceValue.get()) t->text = DistanceText(d);
    bool onScreen = false;
    const platform::Vec2 p =
        MarkerPosition(camera->worldToScreenPoint(spot->position()), static_cast<float>(platform::Screen::width()),
                       static_cast<float>(platform::Screen::height()), screenMargin, onScreen);
    // Placed before it is shown, so it does not appear at its old position.
    Place(p);
    Show(true);
}

void ParkingIndicator::Place(const platform::Vec2& screen) {
    platform::ui::RectTransform* own = m_indicatorRect.get();
    const platform::ui::Canvas* canvas = m_canvas.get();
    if (!own || !canvas) return;
    const platform::ui::RectTransform* canvasRect = platform::ui::rectOf(canvas->object());
    platform::Vec2 local;
    // If the conversion fails, the marker stays where it was.
    if (canvasRect && canvasRect->screenPointToLocal(screen, local)) own->setLocalPosition(local);
}

void ParkingIndicator::Show(bool visible) {
    indicatorVisible = visible;
    if (platform::Object* o = icon.get()) o->setActive(visible);
    if (platform::ui::Text* t = distanceValue.get()) t->object().setActive(visible);
}

PLATFORM_REGISTER_COMPONENT(ParkingIndicator, VEKO_GenericComponent) {
    t.field("icon", &ParkingIndicator::icon);
    t.field("distanceValue", &ParkingIndicator::distanceValue);
    t.field("hideDistance", &ParkingIndicator::hideDistance);
    t.field("screenMargin", &ParkingIndicator::screenMargin);
}
