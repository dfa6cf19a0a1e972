/*
 * Scrolls a content rectangle behind a view by changing the content's anchoredPosition. Drag,
 * wheel, normalised setters and the per-frame step each compute a wanted position and hand it to
 * setContentPosition, which applies the axis locks and raises the event. Edge handling rests on
 * contentBounds, the content measured in the view's local space, and on overshoot, the correction
 * that would close a gap. While a drag runs, onLateFrame only measures velocity; after release it
 * uses that velocity for inertia or the spring.
 */
#include "platform/ui/ScrollRect.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace platform::ui {

namespace {
constexpr float kSettleDistance = 0.01f; // canvas units: closer than this the spring stops
constexpr float kRestSpeed = 1.0f;       // canvas units per s: slower than this inertia stops

// Turns a true overshoot into a smaller visible one that nears viewSize but does not reach it. In
// a view of 200, an overshoot of 100 gives 1 - 1/1.275 of 200, about 43.
float rubberBand(float overStretch, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1 - 1 / (std::fabs(overStretch) * 0.55f / viewSize + 1)) * viewSize * math::sign(overStretch);
}
} // namespace

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.get()) return v;
    return rectOf(object());
}

// Goes through screen space so that scale or rotation between content and view is accounted for.
// Gives an empty rectangle when either is missing or the view cannot be inverted.
Rect ScrollRect::contentBounds() const {
    RectTransform* view = viewRect();
    RectTransform* c = content.get();
    if (!view || !c) return {};
    Vec2 corners[4];
    c->worldCorners(corners);
    Vec2 lo, hi;
    for (int i = 0; i < 4; ++i) {
        Vec2 p;
        if (!view->screenPointToLocal(corners[i], p)) return {};
        lo = i == 0 ? p : Vec2::min(lo, p);
        hi = i == 0 ? p : Vec2::max(hi, p);
    }
    Rect bounds = rectFromMinMax(lo, hi);
    const Rect vr = view->rect();
    // Content smaller than the view counts as view-sized, placed by its pivot.
    for (int a = 0; a < 2; ++a) {
        // With excess 100 and a vertical pivot of 1, all the extra goes below, so small content
        // rests against the top of the view; pivot 0.5 splits it 50 and 50.
        const float excess = vr.size()[a] - bounds.size()[a];
        if (excess <= 0) continue;
        const float pivot = c->pivot[a];
        if (a == 0) {
            bounds.x -= excess * pivot;
            bounds.width = vr.width;
        } else {
            bounds.y -= excess * pivot;
            bounds.height = vr.height;
        }
    }
    return bounds;
}

Vec2 ScrollRect::overshoot(const Vec2& delta) const {
    Vec2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    RectTransform* view = viewRect();
    if (!view) return offset;
    const Rect b = contentBounds();
    const Rect vr = view->rect();
    const bool axes[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!axes[a]) continue;
        // A negative value means the content's minimum edge would lie inside the view. For a view
        // from -100 to 100 and content from -80 to 320, it is -20: move back by 20. The 0.001
        // margin keeps rounding noise from counting as a gap.
        const float minOffset = vr.position()[a] - (b.position()[a] + delta[a]);
        const float maxOffset = rectMax(vr)[a] - (rectMax(b)[a] + delta[a]);
        if (minOffset < -0.001f)
            offset[a] = minOffset;
        else if (maxOffset > 0.001f)
            offset[a] = maxOffset;
    }
    return offset;
}

float ScrollRect::normalizedOn(int axis) const {
    RectTransform* view = viewRect();
    if (!view || !content) return 0;
    const Rect b = contentBounds();
    const Rect vr = view->rect();
    const float range = b.size()[axis] - vr.size()[axis];
    // With nothing to scroll, the division below would be by about zero, so the answer is just one
    // end or the other.
    if (range <= 0.001f) return vr.position()[axis] > b.position()[axis] ? 1.0f : 0.0f;
    // View minimum -100, content minimum -150 and range 200 give 0.25. The result is not clamped,
    // so an overshoot reads below 0 or above 1.
    return (vr.position()[axis] - b.position()[axis]) / range;
}

void ScrollRect::setNormalizedOn(int axis, float value) {
    RectTransform* view = viewRect();
    RectTransform* c = content.get();
    if (!view || !c) return;
    const Rect b = contentBounds();
    const Rect vr = view->rect();
    const float range = b.size()[axis] - vr.size()[axis];
    // The inverse of normalizedOn: for 0.5 in a view starting at -100 with range 200, the content
    // must start at -200.
    const float wantedMin = vr.position()[axis] - value * range;
    Vec2 p = c->anchoredPosition;
    p[axis] += wantedMin - b.position()[axis];
    setContentPosition(p);
}

// The axes are set one after the other, so listeners can be called twice, the first time with only
// x moved.
void ScrollRect::setNormalizedPosition(const Vec2& p) {
    setNormalizedOn(0, p.x);
    setNormalizedOn(1, p.y);
}

void ScrollRect::setContentPosition(Vec2 position) {
    RectTransform* c = content.get();
    if (!c) return;
    if (!horizontal) position.x = c->anchoredPosition.x;
    if (!vertical) position.y = c->anchoredPosition.y;
    // Stops here when nothing moved; onLateFrame calls this while idle too, and listeners would
    // otherwise hear from it each frame.
    if (position == c->anchoredPosition) return;
    c->anchoredPosition = position;
    onValueChanged.raise(normalizedPosition());
}

bool ScrollRect::localPointer(const PointerEventData& data, Vec2& out) const {
    RectTransform* view = viewRect();
    return view && view->screenPointToLocal(data.position, out);
}

void ScrollRect::onBeginDrag(PointerEventData& data) {
    // From where the pointer went down, so the content stays under the finger.
    PointerEventData atPress = data;
    atPress.position = data.pressPosition;
    // If the pointer cannot be mapped, m_dragging is not set, and onDrag ignores the moves that
    // follow.
    if (!content || !localPointer(atPress, m_pointerStart)) return;
    m_contentStart = content->anchoredPosition;
    m_dragging = true;
    // Forgets the last drag's position, which would otherwise produce a false jump in velocity.
    m_hasPrevPosition = false;
}

void ScrollRect::onDrag(PointerEventData& data) {
    RectTransform* c = content.get();
    Vec2 pointer;
    if (!m_dragging || !c || !localPointer(data, pointer)) return;
    // Measured from the drag's start rather than the last event, so rounding does not build up and
    // the content returns with the pointer.
    Vec2 position = m_contentStart + (pointer - m_pointerStart);
    // overshoot expects a movement from where the content is now, not from the drag's start.
    // Adding its result puts the content exactly on the edge; the elastic case then gives back the
    // damped part.
    const Vec2 over = overshoot(position - c->anchoredPosition);
    position += over;
    if (movementType == MovementType::Elastic) {
        const Rect vr = viewRect()->rect();
        for (int a = 0; a < 2; ++a)
            if (over[a] != 0) position[a] = position[a] - rubberBand(over[a], vr.size()[a]);
    }
    setContentPosition(position);
}

void ScrollRect::onEndDrag(PointerEventData&) { m_dragging = false; }

void ScrollRect::onScroll(PointerEventData& data) {
    RectTransform* c = content.get();
    if (!c) return;
    Vec2 delta = data.scrollDelta;
    delta.y = -delta.y; // wheel up shows what is above
    // A view that scrolls along one axis also accepts the wheel's other axis when that one moved
    // more.
    if (vertical && !horizontal && std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
    if (horizontal && !vertical && std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
    Vec2 position = c->anchoredPosition + delta * scrollSensitivity;
    // Elastic content may pass the edge here; the spring in onLateFrame brings it back.
    if (movementType == MovementType::Clamped) position += overshoot(position - c->anchoredPosition);
    setContentPosition(position);
}

void ScrollRect::onLateFrame() {
    RectTransform* c = content.get();
    Runtime* runtime = Runtime::currentOrNull();
    if (!c || !runtime) return;
    const float dt = runtime->time().unscaledDeltaTime;
    if (dt <= 0) return;
    if (m_dragging) {
        // Blends towards the latest speed, by 0.2 at a dt of 0.02. Holding still before letting go
        // therefore lets the velocity fade instead of flinging the content.
        if (m_hasPrevPosition) velocity = Vec2::lerp(velocity, (c->anchoredPosition - m_prevPosition) / dt, dt * 10);
        m_prevPosition = c->anchoredPosition;
        m_hasPrevPosition = true;
        return;
    }
    Vec2 position = c->anchoredPosition;
    const Vec2 over = overshoot(Vec2::zero());
    for (int a = 0; a < 2; ++a) {
        if (movementType == MovementType::Elastic && over[a] != 0) {
            float speed = velocity[a];
            const float target = position[a] + over[a];
            position[a] = math::smoothDamp(position[a], target, speed, elasticity, INFINITY, dt);
            // Snapping ends the spring's ever smaller steps, so position and events come to rest.
            if (std::fabs(target - position[a]) < kSettleDistance) {
                position[a] = target;
                speed = 0;
            }
            velocity[a] = speed;
        } else if (inertia) {
            // The power of dt makes the slowdown independent of frame rate: at 0.135, a speed of
            // 1000 is down to 135 after one second, however many frames that took.
            velocity[a] *= std::pow(decelerationRate, dt);
            if (std::fabs(velocity[a]) < kRestSpeed) velocity[a] = 0;
            position[a] += velocity[a] * dt;
        } else {
            velocity[a] = 0;
        }
    }
    if (movementType == MovementType::Clamped) position += overshoot(position - c->anchoredPosition);
    setContentPosition(position);
}

void ScrollRect::onDisable() {
    m_dragging = false;
    velocity = Vec2::zero();
}

PLATFORM_REGISTER_ENUM(ScrollRect::MovementType, "Unrestricted", "Elastic", "Clamped");
PLATFORM_REGISTER_COMPONENT(ScrollRect, Component) {
    t.field("content", &ScrollRect::content);
    t.field("viewport", &ScrollRect::viewport);
    t.field("horizontal", &ScrollRect::horizontal);
    t.field("vertical", &ScrollRect::vertical);
    t.field("movementType", &ScrollRect::movementType);
    t.field("elasticity", &ScrollRect::elasticity);
    t.field("inertia", &ScrollRect::inertia);
    t.field("decelerationRate", &ScrollRect::decelerationRate);
    t.field("scrollSensitivity", &ScrollRect::scrollSensitivity);
}

} // namespace platform::ui
