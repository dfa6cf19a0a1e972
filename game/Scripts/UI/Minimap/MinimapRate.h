#pragma once
// Draws the minimap camera at its own rate: the camera on its object is
// switched on for one frame in every frameInterval and off in between, while
// its texture keeps the last picture for the HUD. Counted in frames, not
// real time: a slow frame (a loaded machine) does not make the map draw
// more often, which would make the frames slower still. The first frame
// always draws; 1 or less draws every frame.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/render/Camera.h"

class MinimapRate : public platform::Component {
    PLATFORM_COMPONENT(MinimapRate)
public:
    int frameInterval = 4; // frames per picture: 15 a second at 60 frames

protected:
    void onStart() override;
    void onLateFrame() override;
    void onDisable() override;

private:
    platform::Ref<platform::Camera> m_camera;
    int m_sinceDrawn = 0; // frames since the last picture
};
