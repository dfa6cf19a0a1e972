#pragma once
// A screen-wide cover in the loading screen's colour that a driving scene
// starts with and drops after its first frames, so the player never sees a
// half-made first view (the world still building, the HUD before its first
// refresh) between the loading screen and the game.

#include "platform/core/Component.h"

class SceneStartCover : public platform::Component {
    PLATFORM_COMPONENT(SceneStartCover)
public:
    int frames = 3; // frames drawn under the cover

protected:
    void onLateFrame() override;

private:
    int m_seen = 0;
};
