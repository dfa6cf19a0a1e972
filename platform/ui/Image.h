#pragma once
// Coloured, optionally textured rectangle with horizontal, vertical and
// radial fills. A sprite is a sub-rectangle of a texture.

#include "platform/ui/Graphic.h"

namespace platform::ui {

struct Sprite {
    const Texture2D* texture = nullptr; // owned by the asset that made the sprite
    Rect uv{0, 0, 1, 1};                // normalised rectangle of the texture
};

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
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1.0f;       // 0..1
    bool fillClockwise = true;     // radial only

    void populate(UIDrawList& list, const GraphicContext& ctx) override;

private:
    void populateRadial(UIDrawList& list, const GraphicContext& ctx, Color32 color, float amount);
};

} // namespace platform::ui
