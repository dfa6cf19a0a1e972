#pragma once
// Base of every visible element (Image, Text): a colour, whether the pointer
// can hit it, and the geometry it adds to the canvas draw list.

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIDrawList.h"

#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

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

// The bytes of everything a graphic's geometry is made from: a canvas keeps
// its last draw list while the bytes of all its graphics stay the same.
class DrawKey {
public:
    explicit DrawKey(std::vector<unsigned char>& bytes) : m_bytes(bytes) {}
    template <class T>
        requires std::is_trivially_copyable_v<T>
    void add(const T& value) {
        const size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        std::memcpy(m_bytes.data() + at, &value, sizeof(T));
    }
    void addText(std::string_view text) {
        add(text.size());
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }

private:
    std::vector<unsigned char>& m_bytes;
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
    // Adds what populate reads besides the context (colour, text, texture,
    // fill); false when the graphic cannot tell, and its canvas is built
    // again every frame.
    virtual bool drawKey(DrawKey& /*key*/) const { return false; }
    // Local point inside what counts as this graphic for the pointer. From
    // the point and the rectangle only: hits are reused while those stay.
    virtual bool hitTest(const Vec2& local, const Rect& rect) const { return rect.contains(local); }

    // Emits a rectangle of local space with the matching uv rectangle.
    static void addRect(UIDrawList& list, const GraphicContext& ctx, const Rect& local, const Rect& uv,
                        Color32 color, const Texture* texture);

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;

protected:
    void addColorKey(DrawKey& key) const; // color and tint
};

} // namespace platform::ui
