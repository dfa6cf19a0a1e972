#pragma once
// Draws the minimap camera at its own rate: the camera on its object is
// switched on for one frame each 1 / framesPerSecond of real time and off
// in between, while its texture keeps the last picture for the HUD. The
// first frame always draws; 0 or less draws every frame.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/render/Camera.h"

class MinimapRate : public platform::Component {
    PLATFORM_COMPONENT(MinimapRate)
public:
    float framesPerSecond = 15.0f; // pictures per second of real time

protected:
    void onStart() override;
    void onLateFrame() override;
    void onDisable() override;

private:
    platform::Ref<platform::Camera> m_camera;
    float m_sinceDrawn = 0.0f; // s of real time since the last picture
};
