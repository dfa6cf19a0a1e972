/*
 * Works out a sprite's size and world bounds from its pixel rectangle, pivot and pixels per unit,
 * and registers the component's data. The texture is exposed by resource name rather than as a
 * reference, so setting that property loads the texture.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

#include <algorithm>

namespace platform {

Vec2 Sprite::size() const {
    const Texture2D* t = texture.get();
    float w = rect.width, h = rect.height;
    // One missing dimension discards both: a 64 × 0 rect on a 256 × 128 texture gives 256 × 128,
    // or 2.56 × 1.28 at 100 pixels per unit.
    if ((w <= 0.0f || h <= 0.0f) && t) {
        w = static_cast<float>(t->width());
        h = static_cast<float>(t->height());
    }
    if (w <= 0.0f || h <= 0.0f || pixelsPerUnit <= 0.0f) return {1.0f, 1.0f};
    return {w / pixelsPerUnit, h / pixelsPerUnit};
}

Bounds SpriteRenderer::bounds() const {
    const Vec2 s = sprite.size();
    const Object& o = object();
    // From the pivot to the rectangle's middle: with pivot x 0 and width 2, the middle lies 1 to
    // the right of the origin.
    const Vec2 pivotOffset((0.5f - sprite.pivot.x) * s.x, (0.5f - sprite.pivot.y) * s.y);
    const Vec3 centre = o.transformPoint(Vec3(pivotOffset.x, pivotOffset.y, 0.0f));
    // The rectangle's corners, turned with the object.
    Bounds b(centre, Vec3::zero());
    // cx and cy take -1 and 1, giving the four corners; each is transformed on its own so that
    // rotation widens the box correctly.
    for (int cx = -1; cx <= 1; cx += 2)
        for (int cy = -1; cy <= 1; cy += 2)
            b.encapsulate(o.transformPoint(Vec3(pivotOffset.x + cx * s.x * 0.5f, pivotOffset.y + cy * s.y * 0.5f, 0.0f)));
    return b;
}

std::string SpriteRenderer::textureName() const {
    const Texture2D* t = sprite.texture.get();
    return t ? t->name() : std::string();
}

void SpriteRenderer::setTextureName(std::string name) {
    sprite.texture = name.empty() ? nullptr : Texture2D::load(name);
}

} // namespace platform

using platform::Sprite;
using platform::SpriteRenderer;
PLATFORM_REGISTER_STRUCT(Sprite) {
    t.field("pivot", &Sprite::pivot);
    t.field("pixelsPerUnit", &Sprite::pixelsPerUnit);
}
PLATFORM_REGISTER_COMPONENT(SpriteRenderer, platform::Renderer) {
    t.field("sprite", &SpriteRenderer::sprite);
    t.property("texture", &SpriteRenderer::textureName, &SpriteRenderer::setTextureName);
    t.field("color", &SpriteRenderer::color);
    t.field("flipX", &SpriteRenderer::flipX);
    t.field("flipY", &SpriteRenderer::flipY);
}
