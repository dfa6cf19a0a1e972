/*
 * Shared behaviour of visible UI elements: turns local rectangles into screen quads for the draw
 * list and combines element colour, state tint and group alpha. Concrete graphics use addRect
 * while populating and addColorKey while building their draw key. Creation adds a RectTransform
 * when the object has none, and enabling or disabling marks the canvases changed.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace platform::ui {

void Graphic::onCreate() {
    if (!rectOf(object())) object().addComponent<RectTransform>();
}

// A graphic that comes or goes changes what the pointer may hit before any
// canvas is built again.
void Graphic::onEnable() { Canvas::markChanged(); }
void Graphic::onDisable() { Canvas::markChanged(); }

// Both factors that drawColor reads from the graphic go in; the group alpha is left out because it
// arrives with the context.
void Graphic::addColorKey(DrawKey& key) const {
    key.add(color);
    key.add(tint);
}

Color Graphic::drawColor(float groupAlpha) const {
    Color c = color * tint;
    c.a *= groupAlpha;
    return c;
}

RectTransform* Graphic::rectTransform() const { return rectOf(object()); }

Canvas* Graphic::canvas() const { return object().getComponentInParent<Canvas>(); }

void Graphic::addRect(UIDrawList& list, const GraphicContext& ctx, const Rect& local, const Rect& uv, Color32 color,
                      const Texture* texture) {
    if (local.width <= 0 || local.height <= 0) return;
    const Vec2 corners[4] = {ctx.toScreen.apply({local.xMin(), local.yMin()}),
                             ctx.toScreen.apply({local.xMin(), local.yMax()}),
                             ctx.toScreen.apply({local.xMax(), local.yMax()}),
                             ctx.toScreen.apply({local.xMax(), local.yMin()})};
    // Same order as corners, so each uv stays with its corner even when toScreen rotates or flips
    // the rectangle.
    const Vec2 uvs[4] = {{uv.xMin(), uv.yMin()}, {uv.xMin(), uv.yMax()}, {uv.xMax(), uv.yMax()}, {uv.xMax(), uv.yMin()}};
    UIDrawState state = ctx.state;
    state.texture = texture;
    list.addQuad(corners, uvs, color, state);
}

PLATFORM_REGISTER_COMPONENT(Graphic, Component) {
    t.field("color", &Graphic::color);
    t.field("raycastTarget", &Graphic::raycastTarget);
}

} // namespace platform::ui
