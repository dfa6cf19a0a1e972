#include "platform/ui/Canvas.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Screen.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

Vec2 Canvas::screenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

float Canvas::scaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    const Vec2 screen = screenSize();
    // Blend in log space so that halving one axis and doubling the other cancel out.
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    return std::exp2(math::lerp(logW, logH, math::clamp01(matchWidthOrHeight)));
}

Affine2 Canvas::rootMatrix() const {
    return Affine2::translation(screenSize() * 0.5f) * Affine2::scaling({scaleFactor(), scaleFactor()});
}

bool Canvas::isRootCanvas() const {
    Object* parent = object().parent();
    return !parent || !parent->getComponentInParent<Canvas>();
}

void Canvas::onEnable() {
    if (!rectOf(object())) object().addComponent<RectTransform>();
}

void Canvas::collect(Object& node, const Affine2& parentToScreen, const Rect& parentRect, float alpha, bool blocks,
                     bool clipped, const Rect& clip, std::vector<CanvasElement>& out) {
    if (!node.activeInHierarchy()) return;
    Affine2 toScreen = parentToScreen;
    Rect rect = parentRect;
    if (RectTransform* rt = rectOf(node)) {
        rect = rt->rectIn(parentRect);
        toScreen = (&node == &object()) ? rootMatrix() : parentToScreen * rt->localMatrixIn(parentRect);
    }
    for (CanvasGroup* group : node.getComponents<CanvasGroup>()) {
        if (!group->enabled()) continue;
        alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
        blocks = group->ignoreParentGroups ? group->blocksRaycasts : blocks && group->blocksRaycasts;
    }
    for (Graphic* g : node.getComponents<Graphic>()) {
        if (!g->enabled()) continue;
        out.push_back({g, toScreen, rect, alpha, blocks, clipped, clip});
    }
    if (RectMask2D* mask = node.getComponent<RectMask2D>(); mask && mask->enabled()) {
        Vec2 lo = toScreen.apply(rect.position()), hi = lo;
        for (const Vec2& p : {Vec2{rect.xMin(), rect.yMax()}, rectMax(rect), Vec2{rect.xMax(), rect.yMin()}}) {
            lo = Vec2::min(lo, toScreen.apply(p));
            hi = Vec2::max(hi, toScreen.apply(p));
        }
        const Rect own = rectFromMinMax(lo, hi);
        const Rect next = clipped ? intersectRects(clip, own) : own;
        for (size_t i = 0; i < node.childCount(); ++i)
            collect(*node.child(i), toScreen, rect, alpha, blocks, true, next, out);
        return;
    }
    for (size_t i = 0; i < node.childCount(); ++i)
        collect(*node.child(i), toScreen, rect, alpha, blocks, clipped, clip, out);
}

std::vector<CanvasElement> Canvas::elements() {
    std::vector<CanvasElement> out;
    if (!isActiveAndEnabled()) return out;
    LayoutRebuilder::rebuildBelow(object());
    collect(object(), rootMatrix(), Rect{}, 1.0f, true, false, Rect{}, out);
    return out;
}

void Canvas::build(UIDrawList& list) {
    for (const CanvasElement& e : elements()) {
        if (e.alpha <= 0.0f) continue;
        GraphicContext ctx;
        ctx.toScreen = e.toScreen;
        ctx.rect = e.rect;
        ctx.alpha = e.alpha;
        ctx.state.clipped = e.clipped;
        ctx.state.scissor = e.clip;
        e.graphic->populate(list, ctx);
    }
}

std::vector<Canvas*> Canvas::activeCanvases() {
    std::vector<Canvas*> out;
    Runtime* runtime = Runtime::currentOrNull();
    if (!runtime) return out;
    for (Canvas* c : runtime->findAllOfType<Canvas>(false))
        if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void Canvas::buildAll(UIDrawList& list) {
    list.clear();
    list.screenSize = screenSize();
    for (Canvas* c : activeCanvases()) c->build(list);
}

void Canvas::forceUpdateCanvases() {
    for (Canvas* c : activeCanvases()) LayoutRebuilder::rebuildBelow(c->object());
}

PLATFORM_REGISTER_ENUM(Canvas::ScaleMode, "ConstantPixelSize", "ScaleWithScreenSize");
PLATFORM_REGISTER_COMPONENT(Canvas, Component) {
    t.field("scaleMode", &Canvas::scaleMode);
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.field("constantScaleFactor", &Canvas::constantScaleFactor);
    t.field("sortingOrder", &Canvas::sortingOrder);
}

} // namespace platform::ui
