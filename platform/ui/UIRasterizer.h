#pragma once
// Reference rasteriser: draws a UIDrawList into a CPU Texture2D with the
// conventions of UIDrawList.h (pixel centres sampled, bilinear texture
// lookups, straight-alpha blending, scissor). Tests and tools use it to see
// what the overlay shows without a GPU; the GPU renderer should match it
// (render textures aside, which only the GPU holds).

#include "platform/render/Texture.h"
#include "platform/ui/UIDrawList.h"

namespace platform::ui {

// Draws over the target's current pixels; target pixel (x, y) is screen pixel (x, y).
void rasterize(const UIDrawList& list, Texture2D& target);

} // namespace platform::ui
