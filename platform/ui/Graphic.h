#pragma once
// Base of every visible element (Image, Text): a colour, whether the pointer
// can hit it, and the geometry it adds to the canvas draw list.

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIDrawList.h"

namespace platform::ui {

class RectTransform;
class Canvas;

// What a graphic needs to emit its geometry.
struct GraphicContext {
    Affine2 toScreen;  // local space to screen pixels
    Rect rect;         // own rectangle, local space
    float alpha = 1;   // canvas-group alpha
    UIDrawState state; // scissor of the masks above (texture set per graphic)
};

class Graphic : public Component {
    PLATFORM_COMPONENT(Graphic)
public:
    Color color = Color::white();
    bool raycastTarget = true;

    // Colour set by a selectable's state (multiplies color).
    Color tint = Color::white();
    Color drawColor(float groupAlpha) const;

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    virtual void populate(UIDrawList& list, const GraphicContext& ctx) = 0;
    // Local point inside what counts as this graphic for the pointer.
    virtual bool hitTest(const Vec2& local, const Rect& rect) const { return rect.contains(local); }

    // Emits a rectangle of local space with the matching uv rectangle.
    static void addRect(UIDrawList& list, const GraphicContext& ctx, const Rect& local, const Rect& uv,
                        Color32 color, const Texture* texture);

    void onCreate() override;
};

} // namespace platform::ui
