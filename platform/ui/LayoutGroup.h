#pragma once
// Layout groups place their direct children (active ones with a
// RectTransform and without LayoutElement::ignoreLayout) inside their own
// rectangle minus padding: in a row, in a column or in a grid. A
// ContentSizeFitter sizes its own rectangle to the preferred size of what
// it holds. Layouts are rebuilt whenever a canvas is drawn or raycast, and
// at once by LayoutRebuilder::forceRebuildLayoutImmediate.
//
// Preferred size of an element along an axis: its LayoutElement's preferred
// value when set (>= 0), else its layout group's, else its Text's, else its
// current size. Units: canvas units.

#include "platform/core/Component.h"
#include "platform/ui/Font.h"

#include <vector>

namespace platform::ui {

class RectTransform;

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0; // canvas units
    float horizontal() const { return left + right; }
    float vertical() const { return top + bottom; }
};

class LayoutElement : public Component {
    PLATFORM_COMPONENT(LayoutElement)
public:
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1;             // canvas units, -1: unset
    float preferredWidth = -1, preferredHeight = -1; // canvas units, -1: unset
    float flexibleWidth = -1, flexibleHeight = -1;   // share of the spare space, -1: unset
};

class LayoutGroup : public Component {
    PLATFORM_COMPONENT(LayoutGroup)
public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Sets the children's rectangles inside the current own rectangle.
    virtual void setLayout() = 0;
    // Own preferred size (padding included), from the children.
    virtual Vec2 preferredSize() const = 0;

    std::vector<RectTransform*> layoutChildren() const;
    RectTransform* rectTransform() const;

protected:
    // 0, 0.5 or 1 along x (left, centre, right) and y (top, middle, bottom).
    Vec2 alignmentFraction() const;
    // Anchors the child to the parent's top-left and places its top-left
    // corner at (x, y) below that corner, with the given size.
    static void placeChild(RectTransform& child, float x, float y, float width, float height);
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
    PLATFORM_COMPONENT(HorizontalOrVerticalLayoutGroup)
public:
    float spacing = 0;                // canvas units between children
    bool childControlWidth = false;   // set children's widths to their preferred width
    bool childControlHeight = false;
    bool childForceExpandWidth = true; // spread spare space over the children
    bool childForceExpandHeight = true;
    bool reverseArrangement = false;

    void setLayout() override;
    Vec2 preferredSize() const override;

protected:
    virtual bool vertical() const = 0;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    PLATFORM_COMPONENT(HorizontalLayoutGroup)
protected:
    bool vertical() const override { return false; }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
    PLATFORM_COMPONENT(VerticalLayoutGroup)
protected:
    bool vertical() const override { return true; }
};

class GridLayoutGroup : public LayoutGroup {
    PLATFORM_COMPONENT(GridLayoutGroup)
public:
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize{100.0f, 100.0f}; // canvas units
    Vec2 spacing;                  // canvas units between cells
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;       // columns or rows for the fixed constraints

    // Cells fill rows left to right, top to bottom.
    void setLayout() override;
    Vec2 preferredSize() const override;
    void gridShape(size_t count, int& columns, int& rows) const;
};

class ContentSizeFitter : public Component {
    PLATFORM_COMPONENT(ContentSizeFitter)
public:
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
};

// Preferred size of an element along x and y, canvas units.
Vec2 preferredSizeOf(const RectTransform& element);

namespace LayoutRebuilder {
// Fits and lays out the element and everything below it now.
void forceRebuildLayoutImmediate(RectTransform& root);
void rebuildBelow(Object& root);
} // namespace LayoutRebuilder

} // namespace platform::ui
