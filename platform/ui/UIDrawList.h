#pragma once
// The draw list the canvases fill each frame: the renderer's screen-space
// list (platform/render/DrawList2D.h) under the interface's names.

#include "platform/render/DrawList2D.h"

namespace platform::ui {

using UIVertex = DrawVertex2D;
using UIDrawCommand = DrawCommand2D;
using UIDrawState = DrawState2D;
using UIDrawList = DrawList2D;

} // namespace platform::ui
