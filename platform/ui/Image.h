#pragma once
// Coloured, optionally textured rectangle with horizontal, vertical and
// radial fills. The sprite's rect (texture pixels) picks the part of its
// texture shown; pivot and pixelsPerUnit do not apply on a canvas.

#include "platform/render/SpriteRenderer.h"
#include "platform/ui/Graphic.h"

namespace platform::ui {

class Image : public Graphic {
    PLATFORM_COMPONENT(Image)
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left (where the fill starts).
    static constexpr int kOriginLeft = 0, kOriginRight = 1;
    static constexpr int kOriginBottom = 0, kOriginTop = 1;

    Sprite sprite;                 // no texture: plain colour

    // The sprite's rectangle in texture coordinates (0..1).
    Rect spriteUV() const;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.0f;       // 0..1
    bool fillClockwise = true;     // radial only

    void populate(UIDrawList& list, const GraphicContext& ctx) override;
    bool drawKey(DrawKey& key) const override;

private:
    void populateRadial(UIDrawList& list, const GraphicContext& ctx, Color32 color, float amount);
};

} // namespace platform::ui
