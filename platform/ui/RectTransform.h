#pragma once
// User interface, retained: every element is an Object with a RectTransform
// under an object carrying a Canvas. Model, units and signs for the whole
// platform/ui area:
//
//   - Screen space: pixels, origin at the bottom-left corner, x right, y up
//     (as pointer positions and the UIDrawList). "World" rectangles and
//     positions of UI elements are in screen pixels (overlay canvases).
//   - Canvas units: screen pixels divided by the canvas scale factor; a
//     RectTransform's sizes and positions are in the canvas units of its
//     parent's local frame.
//   - A rectangle is placed in its parent's rectangle by normalised anchors
//     (0,0 = parent's bottom-left, 1,1 = top-right), a pivot (normalised,
//     inside itself), the pivot's offset from the anchor reference point
//     (anchoredPosition) and sizeDelta (own size minus the anchors' span).
//   - Rotation: the object's local Euler z angle, degrees, counter-clockwise
//     positive, about the pivot; scale: the object's local scale x and y.
//   - Draw order: tree order (parent before children, siblings by index);
//     canvases by sortingOrder, then creation. Later draws cover earlier ones
//     and receive the pointer first.

#include "platform/core/Component.h"
#include "platform/ui/Geometry.h"

namespace platform::ui {

class Canvas;

class RectTransform : public Component {
    PLATFORM_COMPONENT(RectTransform)
public:
    enum class Axis { Horizontal, Vertical };
    enum class Edge { Left, Right, Top, Bottom };

    Vec2 anchorMin{0.5f, 0.5f};     // normalised in the parent rectangle
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};         // normalised in this rectangle
    Vec2 anchoredPosition;          // canvas units, pivot from the anchor reference point
    Vec2 sizeDelta{100.0f, 100.0f}; // canvas units, size minus the anchors' span

    // Own rectangle in local space (pivot at the origin), canvas units.
    Rect rect() const;
    Vec2 size() const { return rect().size(); }
    RectTransform* parentRect() const;
    // The nearest canvas at or above this element, nullptr when none.
    Canvas* canvas() const;

    // Offsets of the lower-left and upper-right corners from their anchors.
    Vec2 offsetMin() const { return anchoredPosition - Vec2::scale(sizeDelta, pivot); }
    Vec2 offsetMax() const { return anchoredPosition + Vec2::scale(sizeDelta, Vec2::one() - pivot); }
    void setOffsetMin(const Vec2& v);
    void setOffsetMax(const Vec2& v);
    // Keeps the anchors and the pivot's place, sets the size along one axis.
    void setSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one parent edge, inset from it, with a size along that axis.
    void setInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // Stretch over the whole parent (anchors 0..1, no offsets).
    void stretchToParent();

    // Pivot position in the parent's local space; setting it moves anchoredPosition.
    Vec2 localPosition() const;
    void setLocalPosition(const Vec2& p);
    float rotation() const;            // degrees
    void setRotation(float degrees);   // local Euler (0, 0, degrees)

    // This rectangle's local space to its parent's local space.
    Affine2 localMatrix() const;
    // Local space to screen pixels.
    Affine2 localToScreen() const;
    // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
    void worldCorners(Vec2 (&out)[4]) const;
    // Bounds of the corners, screen pixels.
    Rect worldRect() const;
    // Pivot in screen pixels.
    Vec2 position() const { return localToScreen().apply({0, 0}); }
    // Screen pixel to local space; false when the element is collapsed (zero scale).
    bool screenPointToLocal(const Vec2& screen, Vec2& local) const;
    bool containsScreenPoint(const Vec2& screen) const;

    // For the canvas: the transform and rectangle when the parent's are known.
    Affine2 localMatrixIn(const Rect& parentRect) const;
    Rect rectIn(const Rect& parentRect) const;

private:
    Rect parentRectOrEmpty() const;
};

// The RectTransform of an object (nullptr when it has none).
RectTransform* rectOf(const Object& object);

} // namespace platform::ui
