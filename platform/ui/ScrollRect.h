#pragma once
// Scroll view: drags move the content inside the viewport (the own
// rectangle when no viewport is set). Clamped keeps the content covering
// the viewport; Elastic lets it overshoot while dragged and springs back;
// Unrestricted does neither. With inertia the content keeps moving after
// a drag and slows down. Normalised positions: 0 = left / bottom edge of
// the content in view, 1 = right / top.

#include "platform/core/Event.h"
#include "platform/ui/EventData.h"
#include "platform/ui/Geometry.h"

#include "platform/core/Component.h"

namespace platform::ui {

class RectTransform;

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler, public IBeginDragHandler, public IDragHandler,
                   public IEndDragHandler, public IScrollHandler {
    PLATFORM_COMPONENT(ScrollRect)
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;        // s to spring back
    bool inertia = true;
    float decelerationRate = 0.135f; // velocity kept after one second
    float scrollSensitivity = 20.0f; // canvas units per wheel step
    Vec2 velocity;                   // canvas units per s
    Event<Vec2> onValueChanged;      // normalised position after a move

    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    float horizontalNormalizedPosition() const { return normalizedOn(0); }
    float verticalNormalizedPosition() const { return normalizedOn(1); }
    void setNormalizedPosition(const Vec2& p);
    void setHorizontalNormalizedPosition(float v) { setNormalizedOn(0, v); }
    void setVerticalNormalizedPosition(float v) { setNormalizedOn(1, v); }
    void stopMovement() { velocity = Vec2::zero(); }
    bool isDragging() const { return m_dragging; }

    void onInitializePotentialDrag(PointerEventData&) override { velocity = Vec2::zero(); }
    void onBeginDrag(PointerEventData& data) override;
    void onDrag(PointerEventData& data) override;
    void onEndDrag(PointerEventData& data) override;
    void onScroll(PointerEventData& data) override;
    void onLateFrame() override;
    void onDisable() override;

private:
    RectTransform* viewRect() const;
    // Content bounds in viewport space, widened to the viewport when smaller.
    Rect contentBounds() const;
    // How far the content would have to move to stop overshooting after moving by delta.
    Vec2 overshoot(const Vec2& delta) const;
    float normalizedOn(int axis) const;
    void setNormalizedOn(int axis, float value);
    void setContentPosition(Vec2 position);
    bool localPointer(const PointerEventData& data, Vec2& out) const;

    bool m_dragging = false;
    Vec2 m_pointerStart;      // viewport space
    Vec2 m_contentStart;      // content anchoredPosition at the drag's start
    Vec2 m_prevPosition;      // for the drag velocity
    bool m_hasPrevPosition = false;
};

} // namespace platform::ui
