#include "platform/ui/LayoutGroup.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>

namespace platform::ui {

RectTransform* LayoutGroup::rectTransform() const { return rectOf(object()); }

std::vector<RectTransform*> LayoutGroup::layoutChildren() const {
    std::vector<RectTransform*> out;
    for (size_t i = 0; i < object().childCount(); ++i) {
        Object* child = object().child(i);
        if (!child->activeSelf()) continue;
        RectTransform* rt = rectOf(*child);
        if (!rt) continue;
        if (const LayoutElement* le = child->getComponent<LayoutElement>(); le && le->enabled() && le->ignoreLayout) continue;
        out.push_back(rt);
    }
    return out;
}

Vec2 LayoutGroup::alignmentFraction() const {
    const int a = static_cast<int>(childAlignment);
    return {(a % 3) * 0.5f, (a / 3) * 0.5f};
}

void LayoutGroup::placeChild(RectTransform& child, float x, float y, float width, float height) {
    child.anchorMin = {0, 1};
    child.anchorMax = {0, 1};
    child.sizeDelta = {width, height};
    child.anchoredPosition = {x + width * child.pivot.x, -y - height * (1.0f - child.pivot.y)};
}

namespace {
const LayoutElement* layoutElementOf(const Object& o) {
    const LayoutElement* le = o.getComponent<LayoutElement>();
    return le && le->enabled() ? le : nullptr;
}
LayoutGroup* layoutGroupOf(const Object& o) {
    LayoutGroup* g = o.getComponent<LayoutGroup>();
    return g && g->enabled() ? g : nullptr;
}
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

Vec2 preferredSizeOf(const RectTransform& element) {
    const Object& o = element.object();
    Vec2 size = element.size();
    if (const LayoutGroup* g = layoutGroupOf(o)) {
        size = g->preferredSize();
    } else if (const Text* t = o.getComponent<Text>(); t && t->enabled()) {
        size = {t->preferredWidth(), t->preferredHeight()};
    }
    if (const LayoutElement* le = layoutElementOf(o)) {
        if (le->preferredWidth >= 0) size.x = le->preferredWidth;
        if (le->preferredHeight >= 0) size.y = le->preferredHeight;
        size.x = std::max(size.x, le->minWidth);
        size.y = std::max(size.y, le->minHeight);
    }
    return size;
}

// ---- row and column -----------------------------------------------------

Vec2 HorizontalOrVerticalLayoutGroup::preferredSize() const {
    const int main = vertical() ? 1 : 0;
    const int cross = 1 - main;
    const bool controlMain = vertical() ? childControlHeight : childControlWidth;
    const bool controlCross = vertical() ? childControlWidth : childControlHeight;
    Vec2 total;
    const std::vector<RectTransform*> children = layoutChildren();
    for (const RectTransform* child : children) {
        const Vec2 pref = preferredSizeOf(*child);
        const Vec2 current = child->size();
        total[main] += controlMain ? pref[main] : current[main];
        total[cross] = std::max(total[cross], controlCross ? pref[cross] : current[cross]);
    }
    if (children.size() > 1) total[main] += spacing * static_cast<float>(children.size() - 1);
    return total + Vec2{padding.horizontal(), padding.vertical()};
}

void HorizontalOrVerticalLayoutGroup::setLayout() {
    RectTransform* own = rectTransform();
    if (!own) return;
    std::vector<RectTransform*> children = layoutChildren();
    if (reverseArrangement) std::reverse(children.begin(), children.end());
    const bool v = vertical();
    const int main = v ? 1 : 0;
    const int cross = 1 - main;
    const bool controlMain = v ? childControlHeight : childControlWidth;
    const bool controlCross = v ? childControlWidth : childControlHeight;
    const bool expandMain = v ? childForceExpandHeight : childForceExpandWidth;
    const bool expandCross = v ? childForceExpandWidth : childForceExpandHeight;

    const Vec2 size = own->size();
    const Vec2 inner{size.x - padding.horizontal(), size.y - padding.vertical()};
    const Vec2 align = alignmentFraction();

    // Sizes along the main axis, then the spare space.
    std::vector<float> mainSizes;
    float used = 0, flexTotal = 0;
    for (const RectTransform* child : children) {
        const float s = controlMain ? std::max(minOf(*child, v), preferredSizeOf(*child)[main]) : child->size()[main];
        mainSizes.push_back(s);
        used += s;
        const float flex = flexibleOf(*child, v);
        flexTotal += flex >= 0 ? flex : (expandMain ? 1.0f : 0.0f);
    }
    if (children.size() > 1) used += spacing * static_cast<float>(children.size() - 1);
    const float spare = std::max(0.0f, inner[main] - used);

    float pos = v ? padding.top : padding.left;
    if (flexTotal <= 0) pos += spare * align[main];
    for (size_t i = 0; i < children.size(); ++i) {
        RectTransform& child = *children[i];
        const float flex = flexibleOf(child, v);
        const float share = flexTotal > 0 ? spare * (flex >= 0 ? flex : (expandMain ? 1.0f : 0.0f)) / flexTotal : 0;
        float slot = mainSizes[i] + share;
        float childMain = controlMain ? slot : mainSizes[i];
        float offsetMain = controlMain ? 0 : (slot - childMain) * align[main];

        float childCross = controlCross ? (expandCross ? inner[cross] : preferredSizeOf(child)[cross]) : child.size()[cross];
        float offsetCross = (inner[cross] - childCross) * align[cross];
        const float crossStart = v ? padding.left : padding.top;

        if (v)
            placeChild(child, crossStart + offsetCross, pos + offsetMain, childCross, childMain);
        else
            placeChild(child, pos + offsetMain, crossStart + offsetCross, childMain, childCross);
        pos += slot + spacing;
    }
}

// ---- grid -----------------------------------------------------------------

void GridLayoutGroup::gridShape(size_t count, int& columns, int& rows) const {
    const int n = static_cast<int>(count);
    const int fixed = std::max(1, constraintCount);
    if (constraint == Constraint::FixedColumnCount) {
        columns = fixed;
        rows = (n + columns - 1) / columns;
    } else if (constraint == Constraint::FixedRowCount) {
        rows = fixed;
        columns = (n + rows - 1) / rows;
    } else {
        const RectTransform* own = rectTransform();
        const float width = own ? own->size().x - padding.horizontal() : 0;
        columns = std::max(1, static_cast<int>((width + spacing.x + 1e-3f) / (cellSize.x + spacing.x)));
        rows = (n + columns - 1) / columns;
    }
    if (n == 0) rows = 0;
}

Vec2 GridLayoutGroup::preferredSize() const {
    int columns = 0, rows = 0;
    gridShape(layoutChildren().size(), columns, rows);
    const float w = columns * cellSize.x + std::max(0, columns - 1) * spacing.x;
    const float h = rows * cellSize.y + std::max(0, rows - 1) * spacing.y;
    return {w + padding.horizontal(), h + padding.vertical()};
}

void GridLayoutGroup::setLayout() {
    RectTransform* own = rectTransform();
    if (!own) return;
    const std::vector<RectTransform*> children = layoutChildren();
    int columns = 0, rows = 0;
    gridShape(children.size(), columns, rows);
    const Vec2 size = own->size();
    const Vec2 needed = preferredSize() - Vec2{padding.horizontal(), padding.vertical()};
    const Vec2 spare{size.x - padding.horizontal() - needed.x, size.y - padding.vertical() - needed.y};
    const Vec2 align = alignmentFraction();
    for (size_t i = 0; i < children.size(); ++i) {
        const int col = static_cast<int>(i) % columns;
        const int row = static_cast<int>(i) / columns;
        placeChild(*children[i], padding.left + spare.x * align.x + col * (cellSize.x + spacing.x),
                   padding.top + spare.y * align.y + row * (cellSize.y + spacing.y), cellSize.x, cellSize.y);
    }
}

// ---- rebuild ----------------------------------------------------------------

namespace {
void fitSizes(Object& node) {
    if (!node.activeInHierarchy()) return;
    for (size_t i = 0; i < node.childCount(); ++i) fitSizes(*node.child(i));
    const ContentSizeFitter* fitter = node.getComponent<ContentSizeFitter>();
    RectTransform* rt = rectOf(node);
    if (!fitter || !fitter->enabled() || !rt) return;
    const Vec2 pref = preferredSizeOf(*rt);
    if (fitter->horizontalFit == ContentSizeFitter::FitMode::PreferredSize)
        rt->setSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, pref.x);
    if (fitter->verticalFit == ContentSizeFitter::FitMode::PreferredSize)
        rt->setSizeWithCurrentAnchors(RectTransform::Axis::Vertical, pref.y);
}

void layOut(Object& node) {
    if (!node.activeInHierarchy()) return;
    if (LayoutGroup* g = layoutGroupOf(node)) g->setLayout();
    for (size_t i = 0; i < node.childCount(); ++i) layOut(*node.child(i));
}
} // namespace

void LayoutRebuilder::rebuildBelow(Object& root) {
    fitSizes(root);
    layOut(root);
}

void LayoutRebuilder::forceRebuildLayoutImmediate(RectTransform& root) { rebuildBelow(root.object()); }

PLATFORM_REGISTER_STRUCT(RectOffset) {
    t.field("left", &RectOffset::left);
    t.field("right", &RectOffset::right);
    t.field("top", &RectOffset::top);
    t.field("bottom", &RectOffset::bottom);
}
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
