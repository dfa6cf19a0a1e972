#pragma once
// The on-screen marker of the parking spot (the object tagged
// "ParkingFinish") with the distance to it in metres. Screen positions are
// pixels with the origin at the bottom left. A spot off screen is pinned to
// the screen edge, margin pixels in, along the line from the screen centre;
// a spot behind the camera is mirrored through the centre first. The marker
// hides within hideDistance of the spot and for the first 0.1 s.

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

namespace platform {
class Camera;
namespace ui {
class Canvas;
class RectTransform;
class Text;
} // namespace ui
} // namespace platform
class VEKO_CarController;

class ParkingIndicator : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(ParkingIndicator)
public:
    static constexpr float kFirstAppearanceDelay = 0.1f; // s of scaled time

    // Where the marker goes for a spot at screen point s (z: depth in front of
    // the camera, m) on a width x height screen.
    static platform::Vec2 MarkerPosition(const platform::Vec3& s, float width, float height, float margin,
                                         bool& onScreen);
    // Whole metres, halves to the even neighbour, with " m".
    static std::string DistanceText(float metres);

    platform::Ref<platform::Object> icon;
    platform::Ref<platform::ui::Text> distanceValue;
    float hideDistance = 15.0f; // m
    float screenMargin = 80.0f; // px from the screen edges
    platform::Ref<VEKO_CarController> carController;
    platform::Ref<platform::Object> parkingFinish;
    bool firstAppearance = true;
    bool indicatorVisible = false;

protected:
    void onStart() override;
    void onFrame() override;

private:
    void Lookup();
    void Place(const platform::Vec2& screen);
    void Show(bool visible);

    platform::Ref<platform::ui::RectTransform> m_indicatorRect;
    platform::Ref<platform::ui::Canvas> m_canvas;
    platform::Ref<platform::Camera> m_mainCamera;
};
