/*
 * Works out where an element's rectangle sits from its anchors, pivot, position and size, and maps
 * points between its local space and the screen. Nothing is cached: each call climbs the parent
 * chain again, so a changed anchor or parent shows at once. rectIn and localMatrixIn hold the
 * arithmetic; rect and localMatrix feed them the parent's rectangle. The climb ends at a root
 * canvas, or where the direct parent has no RectTransform.
 */
#include "platform/ui/RectTransform.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIKinds.h"

namespace platform::ui {

RectTransform* rectOf(const Object& object) { return componentOfKind<RectTransform>(object, UIKind::Rect); }

RectTransform* RectTransform::parentRect() const {
    Object* parent = object().parent();
    return parent ? rectOf(*parent) : nullptr;
}

Canvas* RectTransform::canvas() const { return object().getComponentInParent<Canvas>(); }

Rect RectTransform::parentRectOrEmpty() const {
    RectTransform* parent = parentRect();
    return parent ? parent->rect() : Rect{};
}

Rect RectTransform::rectIn(const Rect& parentRect) const {
    // A root canvas takes its size from the canvas and is centred on the origin; its own anchors,
    // pivot and sizeDelta play no part.
    if (const Canvas* c = componentOfKind<Canvas>(object(), UIKind::Canvas); c && c->isRootCanvas()) {
        const Vec2 s = c->canvasSize();
        return {-s.x * 0.5f, -s.y * 0.5f, s.x, s.y};
    }
    const Vec2 span = Vec2::scale(parentRect.size(), anchorMax - anchorMin);
    // With a parent 200 wide, anchors 0 to 1 and sizeDelta -20, the width is 180; pivot 0.5 then
    // puts x at -90.
    const Vec2 size = span + sizeDelta;
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

Rect RectTransform::rect() const { return rectIn(parentRectOrEmpty()); }

Affine2 RectTransform::localMatrixIn(const Rect& parentRect) const {
    // The reference point lies between the anchors in proportion to the pivot: anchors 0.2 and 0.6
    // with pivot 0.5 give 0.4 of the parent's size, measured from its minimum corner.
    const Vec2 anchorRef = parentRect.position() + Vec2::scale(parentRect.size(), anchorMin + Vec2::scale(anchorMax - anchorMin, pivot));
    const Vec3 s = object().localScale();
    const float degrees = rotation();
    const Affine2 place = Affine2::translation(anchorRef + anchoredPosition);
    // Scale applies first, then rotation, then translation, so both act about the pivot, which is
    // the local origin.
    return (degrees == 0.0f ? place : place * Affine2::rotation(degrees)) * Affine2::scaling({s.x, s.y});
}

Affine2 RectTransform::localMatrix() const { return localMatrixIn(parentRectOrEmpty()); }

Affine2 RectTransform::localToScreen() const {
    if (const Canvas* c = componentOfKind<Canvas>(object(), UIKind::Canvas); c && c->isRootCanvas()) return c->rootMatrix();
    RectTransform* parent = parentRect();
    const Affine2 local = localMatrix();
    return parent ? parent->localToScreen() * local : local;
}

void RectTransform::worldCorners(Vec2 (&out)[4]) const {
    const Affine2 m = localToScreen();
    const Rect r = rect();
    out[0] = m.apply({r.xMin(), r.yMin()});
    out[1] = m.apply({r.xMin(), r.yMax()});
    out[2] = m.apply({r.xMax(), r.yMax()});
    out[3] = m.apply({r.xMax(), r.yMin()});
}

Rect RectTransform::worldRect() const {
    Vec2 c[4];
    worldCorners(c);
    // Starts from a real corner, since a zero start would pull the origin into the bounds.
    Vec2 lo = c[0], hi = c[0];
    for (const Vec2& p : c) {
        lo = Vec2::min(lo, p);
        hi = Vec2::max(hi, p);
    }
    return rectFromMinMax(lo, hi);
}

// On failure local is left untouched, so callers must test the result first.
bool RectTransform::screenPointToLocal(const Vec2& screen, Vec2& local) const {
    Affine2 inv;
    if (!localToScreen().inverse(inv)) return false;
    local = inv.apply(screen);
    return true;
}

bool RectTransform::containsScreenPoint(const Vec2& screen) const {
    Vec2 local;
    return screenPointToLocal(screen, local) && rect().contains(local);
}

// Moves the lower-left corner and leaves offsetMax as it was. With pivot 0.5 and sizeDelta 100,
// going from -50 to -30 gives sizeDelta 80 and shifts the position by 10; the upper corner stays
// at 50.
void RectTransform::setOffsetMin(const Vec2& v) {
    const Vec2 offset = v - offsetMin();
    sizeDelta -= offset;
    anchoredPosition += Vec2::scale(offset, Vec2::one() - pivot);
}

void RectTransform::setOffsetMax(const Vec2& v) {
    const Vec2 offset = v - offsetMax();
    sizeDelta += offset;
    anchoredPosition += Vec2::scale(offset, pivot);
}

void RectTransform::setSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = axis == Axis::Horizontal ? 0 : 1;
    const Rect parent = parentRectOrEmpty();
    // Takes off what the anchors already span: size 150 in a parent of 200 with anchors 0.25 and
    // 0.75 stores 50.
    sizeDelta[i] = size - parent.size()[i] * (anchorMax[i] - anchorMin[i]);
}

void RectTransform::setInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int i = (edge == Edge::Left || edge == Edge::Right) ? 0 : 1;
    const bool fromMax = edge == Edge::Right || edge == Edge::Top;
    const float anchor = fromMax ? 1.0f : 0.0f;
    anchorMin[i] = anchor;
    anchorMax[i] = anchor;
    sizeDelta[i] = size;
    // Right edge, inset 10, size 100, pivot 0.5: the pivot lands at -60, so the far side ends 10
    // inside the parent.
    anchoredPosition[i] = fromMax ? -inset - size * (1.0f - pivot[i]) : inset + size * pivot[i];
}

void RectTransform::stretchToParent() {
    anchorMin = Vec2::zero();
    anchorMax = Vec2::one();
    anchoredPosition = Vec2::zero();
    sizeDelta = Vec2::zero();
}

Vec2 RectTransform::localPosition() const {
    const Affine2 m = localMatrix();
    return {m.tx, m.ty};
}

// The anchor reference point does not depend on anchoredPosition, so the difference carries over
// one to one.
void RectTransform::setLocalPosition(const Vec2& p) { anchoredPosition += p - localPosition(); }

float RectTransform::rotation() const {
    // Most elements are never turned: skip the Euler conversion for them.
    const Quat& q = object().localRotation();
    if (q.x == 0 && q.y == 0 && q.z == 0) return 0.0f;
    return object().localEulerAngles().z;
}

void RectTransform::setRotation(float degrees) { object().setLocalEulerAngles({0, 0, degrees}); }

PLATFORM_REGISTER_COMPONENT(RectTransform, Component) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("anchoredPosition", &RectTransform::anchoredPosition);
    t.field("sizeDelta", &RectTransform::sizeDelta);
}

} // namespace platform::ui
