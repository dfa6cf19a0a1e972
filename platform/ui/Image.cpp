#include "platform/ui/Image.h"

#include "platform/core/TypeRegistry.h"

#include <cmath>

namespace platform::ui {

namespace {
// Where a ray from the centre of the square [-1, 1]^2 at this angle leaves it.
Vec2 squareEdgePoint(float radians) {
    const Vec2 dir{std::cos(radians), std::sin(radians)};
    const float m = std::max(std::fabs(dir.x), std::fabs(dir.y));
    return dir / m;
}

// Keeps `amount` (0..1) of a rectangle along one axis, from its minimum or maximum side.
void crop(Rect& r, int axis, bool fromMax, float amount) {
    float& position = axis == 0 ? r.x : r.y;
    float& size = axis == 0 ? r.width : r.height;
    if (fromMax) position += size * (1.0f - amount);
    size *= amount;
}
} // namespace

Rect Image::spriteUV() const {
    const Texture2D* tex = sprite.texture.get();
    if (!tex || sprite.rect.width <= 0 || sprite.rect.height <= 0) return {0, 0, 1, 1};
    const float w = static_cast<float>(tex->width()), h = static_cast<float>(tex->height());
    return {sprite.rect.x / w, sprite.rect.y / h, sprite.rect.width / w, sprite.rect.height / h};
}

bool Image::drawKey(DrawKey& key) const {
    addColorKey(key);
    const Texture2D* tex = sprite.texture.get();
    key.add(tex);
    if (tex) {
        key.add(tex->width());
        key.add(tex->height());
    }
    key.add(sprite.rect);
    key.add(type);
    key.add(fillMethod);
    key.add(fillOrigin);
    key.add(fillAmount);
    key.add(fillClockwise);
    return true;
}

void Image::populate(UIDrawList& list, const GraphicContext& ctx) {
    const Color32 color = toColor32(drawColor(ctx.alpha));
    const float amount = math::clamp01(fillAmount);
    if (type == Type::Simple || (amount >= 1.0f && fillMethod != FillMethod::Radial360)) {
        addRect(list, ctx, ctx.rect, spriteUV(), color, sprite.texture.get());
        return;
    }
    if (amount <= 0.0f) return;
    Rect local = ctx.rect;
    Rect uv = spriteUV();
    switch (fillMethod) {
    case FillMethod::Horizontal:
    case FillMethod::Vertical: {
        const int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        const bool fromMax = fillOrigin == kOriginRight; // kOriginTop is the same side
        crop(local, axis, fromMax, amount);
        crop(uv, axis, fromMax, amount);
        addRect(list, ctx, local, uv, color, sprite.texture.get());
        return;
    }
    case FillMethod::Radial360:
        populateRadial(list, ctx, color, amount);
        return;
    }
}

void Image::populateRadial(UIDrawList& list, const GraphicContext& ctx, Color32 color, float amount) {
    // Angles in the unit square mapped onto the rectangle, so the fill
    // reaches the corners at the same fractions whatever the aspect.
    static constexpr float kOriginAngle[4] = {-90.0f, 0.0f, 90.0f, 180.0f}; // bottom, right, top, left
    const float start = kOriginAngle[std::clamp(fillOrigin, 0, 3)] * math::DEG2RAD;
    const float sweep = amount * 2.0f * math::PI * (fillClockwise ? -1.0f : 1.0f);
    const Rect& r = ctx.rect;
    const Rect spriteUv = spriteUV();
    auto vertex = [&](const Vec2& square) {
        const Vec2 n{(square.x + 1) * 0.5f, (square.y + 1) * 0.5f}; // 0..1 across the rectangle
        const Vec2 local{r.x + n.x * r.width, r.y + n.y * r.height};
        const Vec2 uv{spriteUv.x + n.x * spriteUv.width, spriteUv.y + n.y * spriteUv.height};
        return UIVertex{ctx.toScreen.apply(local), uv, color};
    };
    std::vector<UIVertex> fan{vertex({0, 0}), vertex(squareEdgePoint(start))};
    // Corners of the square lie at odd multiples of 45 degrees.
    const float quarter = 0.5f * math::PI;
    const float step = fillClockwise ? -quarter : quarter;
    const float offset = 0.25f * math::PI;
    float corner = std::floor((start - offset) / quarter) * quarter + offset;
    if (!fillClockwise) corner += quarter;
    if (std::fabs(corner - start) < 1e-6f) corner += step;
    for (int i = 0; i < 5; ++i, corner += step) {
        if (std::fabs(corner - start) >= std::fabs(sweep)) break;
        fan.push_back(vertex(squareEdgePoint(corner)));
    }
    fan.push_back(vertex(squareEdgePoint(start + sweep)));
    UIDrawState state = ctx.state;
    state.texture = sprite.texture.get();
    list.addFan(fan, state);
}

PLATFORM_REGISTER_ENUM(Image::Type, "Simple", "Filled");
PLATFORM_REGISTER_ENUM(Image::FillMethod, "Horizontal", "Vertical", "Radial360");
PLATFORM_REGISTER_COMPONENT(Image, Graphic) {
    t.field("type", &Image::type);
    // "type" names the component in data files; this is how data sets the image type.
    t.field("imageType", &Image::type);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("fillAmount", &Image::fillAmount);
    t.field("fillClockwise", &Image::fillClockwise);
}

} // namespace platform::ui
