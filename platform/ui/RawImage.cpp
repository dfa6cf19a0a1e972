/*
 * Draws one rectangle whose texture is looked up anew on each call.
 */
#include "platform/ui/RawImage.h"

#include "platform/core/TypeRegistry.h"

namespace platform::ui {

const Texture* RawImage::shownTexture() const {
    // A set camera decides alone; texture is not a fallback for it.
    if (const Camera* c = camera.get()) return c->targetTexture();
    return texture.get();
}

bool RawImage::drawKey(DrawKey& key) const {
    // Colour, texture and uvRect are also what populate draws with.
    addColorKey(key);
    key.add(shownTexture());
    key.add(uvRect);
    return true;
}

void RawImage::populate(UIDrawList& list, const GraphicContext& ctx) {
    addRect(list, ctx, ctx.rect, uvRect, toColor32(drawColor(ctx.alpha)), shownTexture());
}

PLATFORM_REGISTER_COMPONENT(RawImage, Graphic) {
    t.field("camera", &RawImage::camera);
}

} // namespace platform::ui
