#pragma once
// The full-screen map: an orthographic camera ("Big_Camera") drawing into a
// texture the size of the screen, kept inside the map's corners
// ("topLeft_GPS", "bottomRight_GPS"); one finger (or the mouse, held) pans,
// two fingers (or the wheel) zoom. Every opening starts fully zoomed out.

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"
#include "platform/render/Camera.h"

class GPSMap : public platform::Component {
    PLATFORM_COMPONENT(GPSMap)
public:
    platform::Ref<platform::Camera> mapCamera;
    platform::Vec3 initialPosition;
    float initialZoom = 0.0f;
    platform::Ref<platform::Object> topLeft, bottomRight;
    float zoomSpeed = 0.1f;   // orthographic size per pixel of pinch
    float panSpeed = 0.1f;    // world units per viewport unit of drag
    float minZoom = 2.0f, maxZoom = 10.0f;
    float wheelZoomStep = 1.0f; // orthographic size per wheel step
    platform::Vec2 lastPanPosition; // px
    int panFingerId = 0;
    bool initialized = false;

    void ResetCamera();
    void Initialize();
    // Keeps the view inside the corners; a range narrower than the view centres it.
    void ClampCameraPosition();
    // Two touches moved: their previous and current positions, px.
    void Zoom(const platform::Vec2& previousA, const platform::Vec2& previousB, const platform::Vec2& currentA,
              const platform::Vec2& currentB);
    void ZoomBy(float sizeChange);
    void PanTo(const platform::Vec2& screenPosition);

    // lo..hi, or the middle of the two when the range is empty.
    static float ClampAxis(float value, float lo, float hi);

protected:
    void onCreate() override;
    void onEnable() override;
    void onFrame() override;

private:
    void SizeTexture();
    bool m_mousePanning = false;
};
