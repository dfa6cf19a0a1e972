/*
 * Turns the object tree under each root canvas into a flat, ordered list of elements, and that
 * list into draw geometry. buildAll drives a full draw: activeCanvases picks and orders the
 * canvases, then build calls elements, which settles layouts before collect walks the tree, and
 * geometry whose key bytes still match is reused. One process-wide HitState counts changes that
 * could alter a raycast; enabling, disabling and building raise the count, and hitStamp hands it
 * to the pointer. A stamp repeats only between the start of a tick that follows buildAll and the
 * next move of the frame count.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Screen.h"
#include "platform/scene/Scene.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIKinds.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

Vec2 Canvas::screenSize() { return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

// Non-positive settings fall back to 1, so canvasSize() does not divide by a zero setting. With a
// reference of 800x600 and a 1600x900 screen, Expand takes min(2, 1.5) = 1.5, which leaves a
// canvas about 1067 units wide and 600 high.
float Canvas::scaleFactor() const {
    if (scaleMode == ScaleMode::ConstantPixelSize) return constantScaleFactor > 0 ? constantScaleFactor : 1.0f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1.0f;
    const Vec2 screen = screenSize();
    if (screenMatchMode == ScreenMatchMode::Expand)
        return std::min(screen.x / referenceResolution.x, screen.y / referenceResolution.y);
    // Blend in log space so that halving one axis and doubling the other cancel out.
    const float logW = std::log2(screen.x / referenceResolution.x);
    const float logH = std::log2(screen.y / referenceResolution.y);
    // Halfway between the axes, a 1600x300 screen against 800x600 gives logs 1 and -1, which blend
    // to 0 and a factor of 1; a plain average of 2 and 0.5 would give 1.25.
    return std::exp2(math::lerp(logW, logH, math::clamp01(matchWidthOrHeight)));
}

// Scales first, then moves, so the canvas origin lands on the screen centre. At factor 1.5 on
// 1600x900, canvas point (100, 0) becomes pixel (950, 450).
Affine2 Canvas::rootMatrix() const {
    return Affine2::translation(screenSize() * 0.5f) * Affine2::scaling({scaleFactor(), scaleFactor()});
}

// The search starts at the parent, because the canvas would otherwise find itself.
bool Canvas::isRootCanvas() const {
    Object* parent = object().parent();
    for (const Object* o = parent; o; o = o->parent())
        if (componentOfKind<Canvas>(*o, UIKind::Canvas)) return false;
    return true;
}

namespace {
// The enabled canvases of every runtime, kept as they are enabled and
// disabled: the overlay and the pointer ask for them every frame, and a
// search of the whole scene for them cost more than drawing them.
std::vector<Ref<Canvas>>& enabledCanvases() {
    static std::vector<Ref<Canvas>> canvases;
    return canvases;
}

// Position in a depth-first walk of the loaded scenes (kept objects first):
// scene, root and sibling indices from the top down.
std::vector<int> treeOrder(const Object& object, const std::vector<Scene*>& scenes) {
    // Indices are gathered from the object upwards and reversed at the end. The third child of the
    // first root in the second scene gives {1, 0, 2}. Compared lexicographically, a parent sorts
    // before its children because its path is a prefix of theirs.
    std::vector<int> path;
    for (const Object* o = &object; o; o = o->parent()) path.push_back(o->siblingIndex());
    const auto scene = std::find(scenes.begin(), scenes.end(), object.scene());
    path.push_back(static_cast<int>(scene - scenes.begin()));
    std::reverse(path.begin(), path.end());
    return path;
}

// What the pointer's raycasts may reuse: the change count and the build it
// was last checked against.
struct HitState {
    uint64_t changes = 1;
    const Runtime* builtBy = nullptr;
    uint64_t builtFrame = 0;      // frameCount of that runtime at the last buildAll
    bool frameBegun = false;      // a tick of that runtime began since
    std::vector<std::pair<const Canvas*, int>> order; // canvases and sorting orders of the last buildAll
    uint64_t rebuilds = 0;
    uint64_t repopulated = 0;
    bool keepDrawLists = true;
};
HitState& hitState() {
    static HitState state;
    return state;
}

// Registers the hook during static initialization; the constant exists only to run the lambda. At
// each frame start it records whether the last buildAll belongs to this runtime and to the frame
// count still showing, so a tick that follows an undrawn frame does not qualify.
[[maybe_unused]] const bool g_frameHook = [] {
    Runtime::addFrameStartHook([] {
        HitState& h = hitState();
        const Runtime* r = Runtime::currentOrNull();
        h.frameBegun = r && r == h.builtBy && r->time().frameCount == h.builtFrame;
    });
    return true;
}();

} // namespace

uint64_t Canvas::rebuildCount() { return hitState().rebuilds; }
uint64_t Canvas::repopulateCount() { return hitState().repopulated; }
void Canvas::setKeepDrawLists(bool keep) { hitState().keepDrawLists = keep; }
bool Canvas::keepsDrawLists() { return hitState().keepDrawLists; }

void Canvas::markChanged() { ++hitState().changes; }

uint64_t Canvas::hitStamp() {
    HitState& h = hitState();
    const Runtime* r = Runtime::currentOrNull();
    // Without a bump, two calls in the same tick compare equal unless markChanged ran in between.
    // In every other case the count is raised, so the result never matches an earlier stamp.
    if (r && h.frameBegun && r == h.builtBy && r->time().frameCount == h.builtFrame) return h.changes;
    return ++h.changes;
}

void Canvas::onEnable() {
    if (!rectOf(object())) object().addComponent<RectTransform>();
    std::vector<Ref<Canvas>>& all = enabledCanvases();
    // The list holds each canvas once, even if it is enabled again without having been removed.
    if (std::find(all.begin(), all.end(), Ref<Canvas>(this)) == all.end()) all.emplace_back(this);
    // Forces the next build to populate every piece afresh instead of trusting what was kept from
    // before the canvas was disabled.
    m_keptValid = false;
    markChanged();
}

void Canvas::onDisable() {
    std::vector<Ref<Canvas>>& all = enabledCanvases();
    // Also sweeps out references whose canvas has gone, so the list does not grow with dead
    // entries.
    all.erase(std::remove_if(all.begin(), all.end(), [&](const Ref<Canvas>& c) { return c.missing() || c.get() == this; }),
              all.end());
    markChanged();
}

// Walks depth first, appending a node's own graphics before those of its children, so children
// draw on top and later siblings cover earlier ones. Alpha, blocking and clip are passed by value
// or as new objects, so one branch cannot affect its siblings.
void Canvas::collect(Object& node, const Affine2& parentToScreen, const Rect& parentRect, float alpha, bool blocks,
                     bool clipped, const Rect& clip, std::vector<CanvasElement>& out) {
    if (!node.activeInHierarchy()) return;
    // One pass over the components: this runs for every element, every frame.
    RectTransform* rt = nullptr;
    bool masked = false;
    const size_t firstGraphic = out.size();
    for (size_t i = 0; i < node.componentCount(); ++i) {
        Component* c = node.componentAt(i);
        if (!c->isAlive()) continue;
        const uint16_t kinds = kindsOf(*c);
        // Tested before enabled(), so a rect transform positions its node whatever its enabled
        // flag says.
        if (kinds & UIKind::Rect) {
            rt = static_cast<RectTransform*>(c);
        } else if (!c->enabled()) {
            continue;
        } else if (kinds & UIKind::Graphic) {
            // Only a placeholder: a group or rect transform may come later in the component list,
            // so the remaining members are filled in once the whole node has been read.
            out.push_back({static_cast<Graphic*>(c), {}, {}, 1, true, false, {}});
        } else if (kinds & UIKind::Group) {
            const auto* group = static_cast<CanvasGroup*>(c);
            // A group at 0.5 under a parent at 0.5 yields 0.25; with ignoreParentGroups it yields
            // 0.5.
            alpha = group->ignoreParentGroups ? group->alpha : alpha * group->alpha;
            blocks = group->ignoreParentGroups ? group->blocksRaycasts : blocks && group->blocksRaycasts;
        } else if (kinds & UIKind::Mask) {
            masked = true;
        }
    }
    // A node without a rect transform passes its parent's space and rectangle straight through to
    // its children.
    Affine2 toScreen = parentToScreen;
    Rect rect = parentRect;
    if (rt) {
        rect = rt->rectIn(parentRect);
        toScreen = (&node == &object()) ? rootMatrix() : parentToScreen * rt->localMatrixIn(parentRect);
    }
    // Uses the incoming clip, not the node's own mask, so a mask restricts its descendants but not
    // graphics on the same object.
    for (size_t i = firstGraphic; i < out.size(); ++i) out[i] = {out[i].graphic, toScreen, rect, alpha, blocks, clipped, clip};
    Rect childClip = clip;
    if (masked) {
        // Transforms all four corners and takes their bounds, since under rotation any corner may
        // be the extreme one. Nested masks intersect, so a child mask can only narrow the area.
        Vec2 lo = toScreen.apply(rect.position()), hi = lo;
        for (const Vec2& p : {Vec2{rect.xMin(), rect.yMax()}, rectMax(rect), Vec2{rect.xMax(), rect.yMin()}}) {
            lo = Vec2::min(lo, toScreen.apply(p));
            hi = Vec2::max(hi, toScreen.apply(p));
        }
        const Rect own = rectFromMinMax(lo, hi);
        childClip = clipped ? intersectRects(clip, own) : own;
    }
    for (size_t i = 0; i < node.childCount(); ++i)
        collect(*node.child(i), toScreen, rect, alpha, blocks, clipped || masked, childClip, out);
}

std::vector<CanvasElement> Canvas::elements(bool reuseLayout) {
    std::vector<CanvasElement> out;
    if (!isActiveAndEnabled()) return out;
    Runtime* runtime = Runtime::currentOrNull();
    const uint64_t frame = runtime ? runtime->time().frameCount : 0;
    // m_layoutFrame starts at the largest value, so the first call rebuilds even at frame 0.
    // Layout must come before collect, which reads the rectangles it produces.
    if (!reuseLayout || frame != m_layoutFrame) {
        LayoutRebuilder::rebuildBelow(object());
        m_layoutFrame = frame;
    }
    collect(object(), rootMatrix(), Rect{}, 1.0f, true, false, Rect{}, out);
    return out;
}

void Canvas::build(UIDrawList& list) {
    const std::vector<CanvasElement> all = elements();
    HitState& h = hitState();
    // Pieces may be reused only if the switch is on and a build has completed since the last
    // enable.
    const bool keep = h.keepDrawLists && m_keptValid;
    // What the pointer can hit, next to the last build's.
    static std::vector<unsigned char> hitBytes;
    hitBytes.clear();
    DrawKey hit(hitBytes);
    // Group alpha is not tested here, so a fully faded element still counts as a hit target. The
    // index is part of the key because a change of order alone can change which element is on top.
    for (size_t i = 0; i < all.size(); ++i) {
        const CanvasElement& e = all[i];
        if (!e.graphic->raycastTarget || !e.blocksRaycasts) continue;
        hit.add(i);
        hit.add(e.graphic);
        hit.add(e.toScreen);
        hit.add(e.rect);
        hit.add(e.clipped);
        if (e.clipped) hit.add(e.clip);
    }
    if (hitBytes != m_hitKey) {
        // Swapping keeps both buffers' storage for the next build instead of copying.
        m_hitKey.swap(hitBytes);
        markChanged();
    }
    // Each drawn element's bytes next to those of the piece in its place:
    // equal bytes give equal geometry.
    static std::vector<unsigned char> bytes;
    size_t count = 0;
    bool changed = !keep;
    for (const CanvasElement& e : all) {
        // Invisible elements take no slot, so hiding one shifts those after it. With A, B, C kept
        // and B faded out, C meets B's piece, fails the graphic comparison and is populated again;
        // the surplus third piece is then trimmed.
        if (e.alpha <= 0.0f) continue;
        bytes.clear();
        DrawKey draw(bytes);
        // The type name joins the key because the graphic is otherwise compared by address, which
        // a new graphic of another type could reuse.
        draw.add(e.graphic->typeName());
        draw.add(e.toScreen);
        draw.add(e.rect);
        draw.add(e.alpha);
        draw.add(e.clipped);
        if (e.clipped) draw.add(e.clip);
        // A graphic must add everything its geometry depends on, or a stale piece would be drawn.
        // When it returns false, its piece is populated on every build.
        const bool known = e.graphic->drawKey(draw);
        if (count == m_pieces.size()) m_pieces.emplace_back();
        Piece& piece = m_pieces[count++];
        if (keep && known && piece.known && piece.graphic == e.graphic && piece.key == bytes) continue;
        piece.graphic = e.graphic;
        piece.key.swap(bytes);
        piece.known = known;
        piece.list.clear();
        GraphicContext ctx;
        ctx.toScreen = e.toScreen;
        ctx.rect = e.rect;
        ctx.alpha = e.alpha;
        ctx.state.clipped = e.clipped;
        ctx.state.scissor = e.clip;
        e.graphic->populate(piece.list, ctx);
        changed = true;
        ++h.repopulated;
    }
    if (count != m_pieces.size()) {
        m_pieces.resize(count);
        changed = true;
    }
    if (changed) ++h.rebuilds;
    // Set even while reuse is switched off: each piece was just refreshed, so switching it on
    // again can start from them.
    m_keptValid = true;
    for (const Piece& piece : m_pieces) list.append(piece.list);
}

std::vector<Canvas*> Canvas::activeCanvases() {
    std::vector<Canvas*> out;
    Runtime* runtime = Runtime::currentOrNull();
    if (!runtime) return out;
    const std::vector<Scene*> scenes = runtime->loadedScenes();
    std::vector<std::pair<std::vector<int>, Canvas*>> ordered;
    for (const Ref<Canvas>& ref : enabledCanvases()) {
        Canvas* c = ref.get();
        // Nested canvases are left out because collect already visits them while walking their
        // root; listing them would draw them twice.
        if (!c || !c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        if (std::find(scenes.begin(), scenes.end(), c->object().scene()) == scenes.end()) continue; // another runtime's
        ordered.emplace_back(treeOrder(c->object(), scenes), c);
    }
    // Scene order first, then sortingOrder (stable): the order a walk of the scenes gives.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : ordered) out.push_back(entry.second);
    // Stability keeps the tree order among canvases with equal sortingOrder.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

void Canvas::buildAll(UIDrawList& list) {
    list.clear();
    list.screenSize = screenSize();
    const std::vector<Canvas*> canvases = activeCanvases();
    for (Canvas* c : canvases) c->build(list);
    // Which canvas covers which decides the hits too.
    HitState& h = hitState();
    std::vector<std::pair<const Canvas*, int>> order;
    order.reserve(canvases.size());
    for (const Canvas* c : canvases) order.emplace_back(c, c->sortingOrder);
    // Compares both the canvases and their sorting orders, so a canvas added, removed or moved
    // changes the stamp even if its own hit key did not.
    if (order != h.order) {
        h.order.swap(order);
        markChanged();
    }
    const Runtime* r = Runtime::currentOrNull();
    h.builtBy = r;
    h.builtFrame = r ? r->time().frameCount : 0;
    // Stamps stay unrepeatable until the next tick begins, since objects may still move after this
    // draw.
    h.frameBegun = false;
}

void Canvas::forceUpdateCanvases() {
    // Leaves m_layoutFrame alone, so a later elements() call may lay the same canvas out again in
    // this frame.
    for (Canvas* c : activeCanvases()) LayoutRebuilder::rebuildBelow(c->object());
}

PLATFORM_REGISTER_ENUM(Canvas::ScaleMode, "ConstantPixelSize", "ScaleWithScreenSize");
PLATFORM_REGISTER_ENUM(Canvas::ScreenMatchMode, "Expand", "MatchWidthOrHeight");
PLATFORM_REGISTER_COMPONENT(Canvas, Component) {
    t.field("scaleMode", &Canvas::scaleMode);
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("screenMatchMode", &Canvas::screenMatchMode);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.field("constantScaleFactor", &Canvas::constantScaleFactor);
    t.field("sortingOrder", &Canvas::sortingOrder);
}

} // namespace platform::ui
