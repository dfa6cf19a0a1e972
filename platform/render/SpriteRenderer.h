#pragma once
// Flat textured rectangles in the world (map icons and the like), drawn in
// the x-y plane of their object facing -z, after the opaque geometry,
// ordered by sortingOrder.

#include "platform/math/Rect.h"
#include "platform/render/RenderListing.h"
#include "platform/render/Renderer.h"
#include "platform/render/Texture.h"

#include <string>

namespace platform {

// A region of a texture shown as a sprite.
struct Sprite {
    Ref<Texture2D> texture;      // nullptr draws a plain rectangle in the colour
    Rect rect;                   // px inside the texture; zero size: the whole texture
    Vec2 pivot{0.5f, 0.5f};      // 0..1 of the rect, the point at the object's origin
    float pixelsPerUnit = 100.0f; // px per metre
    // Size in metres (1 × 1 without a texture or rect).
    Vec2 size() const;
};

class SpriteRenderer : public Renderer {
    PLATFORM_COMPONENT(SpriteRenderer)
public:
    Sprite sprite;
    Color color = Color::white(); // multiplies the texture
    bool flipX = false;
    bool flipY = false;

    // The sprite's texture by resource name (Texture2D::load); "" for none.
    std::string textureName() const;
    void setTextureName(std::string name);

    Bounds bounds() const override;

protected:
    void onEnable() final { m_listing.join(*this); }
    void onDisable() final { m_listing.leave(); }

private:
    RenderListing m_listing{RenderListing::Kind::SpriteRenderer};
};

} // namespace platform
