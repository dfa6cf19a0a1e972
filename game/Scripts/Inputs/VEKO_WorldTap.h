#pragma once
// A tap on the world: a mouse press or a new touch this frame that no
// interface element takes. The HUD's full-screen orbit panel stands for the
// world, so a tap through it still counts; any other raycast target under
// the pointer (a button, the minimap, the full-screen map) keeps the tap.

#include "platform/math/Math.h"

class VEKO_WorldTap {
public:
    // The screen point (pixels) of this frame's tap on the world, if any.
    static bool PressThisFrame(platform::Vec2& screen);
    // An interface element that takes pointer input lies under the point.
    static bool OverInterface(const platform::Vec2& screen);
};
