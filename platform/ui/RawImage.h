#pragma once
// A rectangle showing a whole texture, or a part of it by uvRect: a
// Texture2D, or a render texture, whose picture is the one its camera drew
// last. With `camera` set it shows that camera's target texture, whichever
// texture the camera holds at the time (a resize may replace it).

#include "platform/base/Ref.h"
#include "platform/render/Camera.h"
#include "platform/render/Texture.h"
#include "platform/ui/Graphic.h"

namespace platform::ui {

class RawImage : public Graphic {
    PLATFORM_COMPONENT(RawImage)
public:
    Ref<Texture> texture;           // used when no camera is set
    Ref<Camera> camera;             // its target texture, when set
    Rect uvRect{0, 0, 1, 1};        // texture coordinates shown (0..1, bottom-left origin); set in code

    // What is drawn now: the camera's target, else the texture; nullptr: the plain colour.
    const Texture* shownTexture() const;

    void populate(UIDrawList& list, const GraphicContext& ctx) override;
    bool drawKey(DrawKey& key) const override;
};

} // namespace platform::ui
