/*
 * Measures elements from their contents upward and places children from the parent downward, one
 * axis at a time. rebuildBelow collects fitters and groups in one walk, then runs x completely
 * before y, because a flexible grid counts its rows from the width the x pass has set. Nothing is
 * cached between calls: the RectTransforms are the shared state, written through placeChild and
 * the fitters and read back through size(). preferredSizeOf and the groups' preferredSize call
 * each other, so nested groups are measured by recursion.
 */
#include "platform/ui/LayoutGroup.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIKinds.h"

#include <algorithm>

namespace platform::ui {

RectTransform* LayoutGroup::rectTransform() const { return rectOf(object()); }

std::vector<RectTransform*> LayoutGroup::layoutChildren() const {
    std::vector<RectTransform*> out;
    for (size_t i = 0; i < object().childCount(); ++i) {
        Object* child = object().child(i);
        // Tests the child's own flag, so a group under an inactive parent still measures the same
        // children.
        if (!child->activeSelf()) continue;
        RectTransform* rt = rectOf(*child);
        if (!rt) continue;
        // A disabled LayoutElement counts as absent, so its ignoreLayout does not take the child
        // out.
        if (const LayoutElement* le = componentOfKind<LayoutElement>(*child, UIKind::Element); le && le->enabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

// Relies on TextAnchor running row by row, three to a row: MiddleRight is 5, so 5 % 3 = 2 gives x
// = 1 and 5 / 3 = 1 gives y = 0.5.
Vec2 LayoutGroup::alignmentFraction() const {
    const int a = static_cast<int>(childAlignment);
    return {(a % 3) * 0.5f, (a / 3) * 0.5f};
}

// Touches size, anchors and position of one axis only, so the y pass leaves the x result alone.
// offset runs from the parent's left or top edge to the child's near edge.
void LayoutGroup::placeChild(RectTransform& child, int axis, float offset, float size) {
    // Both anchors coincide on this axis, so sizeDelta is the whole size and not a difference from
    // the parent's.
    child.sizeDelta[axis] = size;
    if (axis == 0) {
        child.anchorMin.x = child.anchorMax.x = 0;
        child.anchoredPosition.x = offset + size * child.pivot.x;
    } else {
        child.anchorMin.y = child.anchorMax.y = 1;
        // The anchor is the top edge and y points up, hence the minus signs. Offset 10, size 40
        // and pivot 0.5 give -10 - 20 = -30, the pivot's place below the top.
        child.anchoredPosition.y = -offset - size * (1.0f - child.pivot.y);
    }
}

namespace {
const LayoutElement* layoutElementOf(const Object& o) {
    const LayoutElement* le = componentOfKind<LayoutElement>(o, UIKind::Element);
    return le && le->enabled() ? le : nullptr;
}
LayoutGroup* layoutGroupOf(const Object& o) {
    LayoutGroup* g = componentOfKind<LayoutGroup>(o, UIKind::LayoutGroup);
    return g && g->enabled() ? g : nullptr;
}
// Passes -1 through for unset, so the caller can tell it from an explicit 0, which forbids growth.
float flexibleOf(const RectTransform& rt, bool verticalAxis) {
    const LayoutElement* le = layoutElementOf(rt.object());
    if (!le) return -1;
    return verticalAxis ? le->flexibleHeight : le->flexibleWidth;
}
float minOf(const RectTransform& rt, bool verticalAxis) {
    const LayoutElement* le = layoutElementOf(rt.object());
    if (!le) return 0;
    return std::max(0.0f, verticalAxis ? le->minHeight : le->minWidth);
}
} // namespace

// Starts from the current size, lets an enabled group or else an enabled Text replace it, and
// applies the LayoutElement last, for each axis separately. An element with both a group and a
// Text is measured by the group.
Vec2 preferredSizeOf(const RectTransform& element) {
    const Object& o = element.object();
    Vec2 size = element.size();
    if (const LayoutGroup* g = layoutGroupOf(o)) {
        size = g->preferredSize();
    } else if (const Text* t = componentOfKind<Text>(o, UIKind::Text); t && t->enabled()) {
        size = {t->preferredWidth(), t->preferredHeight()};
    }
    if (const LayoutElement* le = layoutElementOf(o)) {
        if (le->preferredWidth >= 0) size.x = le->preferredWidth;
        if (le->preferredHeight >= 0) size.y = le->preferredHeight;
        // The minimum wins over the preferred value: preferred 80 with minimum 100 gives 100. An
        // unset -1 changes nothing for sizes of zero or more.
        size.x = std::max(size.x, le->minWidth);
        size.y = std::max(size.y, le->minHeight);
    }
    return size;
}

// ---- row and column -----------------------------------------------------

Vec2 HorizontalOrVerticalLayoutGroup::preferredSize() const {
    // Sizes add up along the main axis, while across it the largest child counts. Two children 50
    // and 70 wide in a row with spacing 10 and padding 5 on either side need 50 + 70 + 10 + 10 =
    // 140.
    const int main = vertical() ? 1 : 0;
    const int cross = 1 - main;
    const bool controlMain = vertical() ? childControlHeight : childControlWidth;
    const bool controlCross = vertical() ? childControlWidth : childControlHeight;
    Vec2 total;
    const std::vector<RectTransform*> children = layoutChildren();
    for (const RectTransform* child : children) {
        const Vec2 pref = preferredSizeOf(*child);
        const Vec2 current = child->size();
        // A child whose size the group does not control keeps its current size, so that is what
        // has to fit.
        total[main] += controlMain ? pref[main] : current[main];
        total[cross] = std::max(total[cross], controlCross ? pref[cross] : current[cross]);
    }
    // The test also protects the unsigned subtraction, which would wrap around for an empty group.
    if (children.size() > 1) total[main] += spacing * static_cast<float>(children.size() - 1);
    return total + Vec2{padding.horizontal(), padding.vertical()};
}

void HorizontalOrVerticalLayoutGroup::setLayoutAxis(int axis) {
    RectTransform* own = rectTransform();
    if (!own) return;
    std::vector<RectTransform*> children = layoutChildren();
    // Only this local list is turned round; the order of the children in the hierarchy stays.
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    const bool yAxis = axis == 1;
    const bool control = yAxis ? childControlHeight : childControlWidth;
    const bool expand = yAxis ? childForceExpandHeight : childForceExpandWidth;
    const float inner = own->size()[axis] - (yAxis ? padding.vertical() : padding.horizontal());
    const float start = yAxis ? padding.top : padding.left;
    const float align = alignmentFraction()[axis];
    auto sizeOf = [&](const RectTransform& child) {
        return control ? std::max(minOf(child, yAxis), preferredSizeOf(child)[axis]) : child.size()[axis];
    };

    // Each group gets one call per axis; the one that is not its main axis ends in this branch.
    if (yAxis != vertical()) {
        // Across the row or column: each child on its own.
        for (RectTransform* child : children) {
            // Filling the whole inner size needs both flags, and then alignment has nothing left
            // to shift. Otherwise a child of 40 in an inner size of 100, centred, starts 30 in.
            const float size = control && expand ? inner : sizeOf(*child);
            placeChild(*child, axis, start + (inner - size) * align, size);
        }
        return;
    }

    // Along the row or column: sizes, then the spare space.
    std::vector<float> sizes;
    float used = 0, flexTotal = 0;
    // An explicit flexible value, even 0, beats the force-expand flag, which only supplies a
    // weight of 1 for children that set none.
    auto flexOf = [&](const RectTransform& child) {
        const float flex = flexibleOf(child, yAxis);
        return flex >= 0 ? flex : (expand ? 1.0f : 0.0f);
    };
    for (const RectTransform* child : children) {
        sizes.push_back(sizeOf(*child));
        used += sizes.back();
        flexTotal += flexOf(*child);
    }
    if (children.size() > 1) used += spacing * static_cast<float>(children.size() - 1);
    // Children are not shrunk when they need more than the inner size; they run past the far end,
    // and the clamp keeps alignment from pulling them before the start.
    const float spare = std::max(0.0f, inner - used);

    // Flexible children soak up all the spare space, so the row as a whole is aligned only when
    // there are none.
    float pos = start + (flexTotal <= 0 ? spare * align : 0.0f);
    for (size_t i = 0; i < children.size(); ++i) {
        RectTransform& child = *children[i];
        // Inner size 300 with children 50 and 100 and spacing 10 leaves 140 spare. With equal
        // weights each gets 70, so the slots are 120 and 170 and the second starts 130 in.
        const float slot = sizes[i] + (flexTotal > 0 ? spare * flexOf(child) / flexTotal : 0.0f);
        // A controlled child fills its slot; an uncontrolled one keeps its size and is aligned
        // inside it, so 50 centred in a slot of 120 moves by 35.
        if (control)
            placeChild(child, axis, pos, slot);
        else
            placeChild(child, axis, pos + (slot - sizes[i]) * align, sizes[i]);
        pos += slot + spacing;
    }
}

// ---- grid -----------------------------------------------------------------

void GridLayoutGroup::gridShape(size_t count, int& columns, int& rows) const {
    const int n = static_cast<int>(count);
    // At least 1, since it becomes a divisor below.
    const int fixed = std::max(1, constraintCount);
    if (constraint == Constraint::FixedColumnCount) {
        columns = fixed;
        // Division rounded up: 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
        rows = (n + columns - 1) / columns;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = fixed;
        columns = (n + rows - 1) / rows;
    } else {
        const RectTransform* own = rectTransform();
        const float width = own ? own->size().x - padding.horizontal() : 0;
        // n cells have only n - 1 gaps, so one spacing is added to the width first: 320 with cells
        // of 100 and spacing 10 gives 330 / 110 = 3 columns. The small addend keeps an exact fit
        // from losing a column to float rounding.
        columns = std::max(1, static_cast<int>((width + spacing.x + 1e-3f) / (cellSize.x + spacing.x)));
        rows = (n + columns - 1) / columns;
    }
    // Without this an empty grid with a fixed row count would still claim the height of its rows.
    if (n == 0) rows = 0;
}

Vec2 GridLayoutGroup::preferredSize() const {
    int columns = 0, rows = 0;
    gridShape(layoutChildren().size(), columns, rows);
    // The max matters for an empty grid, where the gap count would otherwise be -1 and take a
    // spacing off.
    const float w = columns * cellSize.x + std::max(0, columns - 1) * spacing.x;
    const float h = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    return {w + padding.horizontal(), h + padding.vertical()};
}

void GridLayoutGroup::setLayoutAxis(int axis) {
    RectTransform* own = rectTransform();
    if (!own) return;
    const std::vector<RectTransform*> children = layoutChildren();
    int columns = 0, rows = 0;
    gridShape(children.size(), columns, rows);
    const bool yAxis = axis == 1;
    const float inner = own->size()[axis] - (yAxis ? padding.vertical() : padding.horizontal());
    // The size of the block of cells without padding. The block is aligned as a whole, so a short
    // last row still starts at its left edge.
    const float needed = preferredSize()[axis] - (yAxis ? padding.vertical() : padding.horizontal());
    const float start = (yAxis ? padding.top : padding.left) + (inner - needed) * alignmentFraction()[axis];
    for (size_t i = 0; i < children.size(); ++i) {
        // With 3 columns, child 4 lands in column 1 of row 1. columns can be 0 only for an empty
        // grid, and then this loop does not run.
        const int cell = yAxis ? static_cast<int>(i) / columns : static_cast<int>(i) % columns;
        placeChild(*children[i], axis, start + cell * (cellSize[axis] + spacing[axis]), cellSize[axis]);
    }
}

// ---- rebuild ----------------------------------------------------------------

namespace {
// The active fitters from the leaves up and the active layout groups from
// the root down, found in one walk (most elements have neither).
struct LayoutParts {
    std::vector<std::pair<const ContentSizeFitter*, RectTransform*>> fitters;
    std::vector<LayoutGroup*> groups;
};

// An inactive node cuts off its whole subtree. Groups are added before the descent and fitters
// after it; rebuildBelow depends on these two orders.
void findLayoutParts(Object& node, LayoutParts& parts) {
    if (!node.activeInHierarchy()) return;
    if (LayoutGroup* g = layoutGroupOf(node)) parts.groups.push_back(g);
    for (size_t i = 0; i < node.childCount(); ++i) findLayoutParts(*node.child(i), parts);
    // Looked up after the children, so inner elements are already fitted when an outer fitter
    // measures its content.
    const ContentSizeFitter* fitter = componentOfKind<ContentSizeFitter>(node, UIKind::Fitter);
    if (fitter && fitter->enabled())
        if (RectTransform* rt = rectOf(node)) parts.fitters.emplace_back(fitter, rt);
}
} // namespace

void LayoutRebuilder::rebuildBelow(Object& root) {
    LayoutParts parts;
    findLayoutParts(root, parts);
    // Per axis, sizes first from the leaves up, then positions from the root down.
    for (int axis = 0; axis < 2; ++axis) {
        for (const auto& [fitter, rt] : parts.fitters) {
            const ContentSizeFitter::FitMode mode = axis == 0 ? fitter->horizontalFit : fitter->verticalFit;
            if (mode != ContentSizeFitter::FitMode::PreferredSize) continue;
            // Fitters run before the groups, so a group that does not control this axis places its
            // child with the fitted size, while one that controls it may overwrite that size.
            rt->setSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical,
                                          preferredSizeOf(*rt)[axis]);
        }
        // Parents first: a nested group reads its own size, which the group above may just have
        // set.
        for (LayoutGroup* g : parts.groups) g->setLayoutAxis(axis);
    }
}

// The root's own fitter and group take part, but groups above it are not run again.
void LayoutRebuilder::forceRebuildLayoutImmediate(RectTransform& root) { rebuildBelow(root.object()); }

PLATFORM_REGISTER_STRUCT(RectOffset) {
    t.field("left", &RectOffset::left);
    t.field("right", &RectOffset::right);
    t.field("top", &RectOffset::top);
    t.field("bottom", &RectOffset::bottom);
}
// Listed row by row, the order alignmentFraction counts on.
PLATFORM_REGISTER_ENUM(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                       "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight");
PLATFORM_REGISTER_COMPONENT(LayoutElement, Component) {
    t.field("ignoreLayout", &LayoutElement::ignoreLayout);
    t.field("minWidth", &LayoutElement::minWidth);
    t.field("minHeight", &LayoutElement::minHeight);
    t.field("preferredWidth", &LayoutElement::preferredWidth);
    t.field("preferredHeight", &LayoutElement::preferredHeight);
    t.field("flexibleWidth", &LayoutElement::flexibleWidth);
    t.field("flexibleHeight", &LayoutElement::flexibleHeight);
}
PLATFORM_REGISTER_COMPONENT(LayoutGroup, Component) {
    t.field("padding", &LayoutGroup::padding);
    t.field("childAlignment", &LayoutGroup::childAlignment);
}
PLATFORM_REGISTER_COMPONENT(HorizontalOrVerticalLayoutGroup, LayoutGroup) {
    t.field("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
    t.field("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth);
    t.field("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight);
    t.field("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth);
    t.field("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
    t.field("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
}
// Adds no fields of its own; spacing and the flags are registered with the base type.
PLATFORM_REGISTER_COMPONENT(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup) {}
PLATFORM_REGISTER_COMPONENT(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup) {}
PLATFORM_REGISTER_ENUM(GridLayoutGroup::Constraint, "Flexible", "FixedColumnCount", "FixedRowCount");
PLATFORM_REGISTER_COMPONENT(GridLayoutGroup, LayoutGroup) {
    t.field("cellSize", &GridLayoutGroup::cellSize);
    t.field("spacing", &GridLayoutGroup::spacing);
    t.field("constraint", &GridLayoutGroup::constraint);
    t.field("constraintCount", &GridLayoutGroup::constraintCount);
}
PLATFORM_REGISTER_ENUM(ContentSizeFitter::FitMode, "Unconstrained", "PreferredSize");
PLATFORM_REGISTER_COMPONENT(ContentSizeFitter, Component) {
    t.field("horizontalFit", &ContentSizeFitter::horizontalFit);
    t.field("verticalFit", &ContentSizeFitter::verticalFit);
}

} // namespace platform::ui
