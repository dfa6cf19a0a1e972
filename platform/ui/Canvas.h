#pragma once
// Screen-space overlay canvas: the root of a UI tree. Its rectangle covers
// the screen in canvas units (screen pixels / scaleFactor()); everything
// below is laid out inside it, drawn into a UIDrawList and hit by the event
// system's raycasts in the same traversal.

#include "platform/core/Component.h"
#include "platform/math/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/UIDrawList.h"

#include <functional>
#include <vector>

namespace platform::ui {

class Graphic;
class RectTransform;

// One visible element as the canvas traversal sees it.
struct CanvasElement {
    Graphic* graphic = nullptr;
    Affine2 toScreen;          // element local space to screen pixels
    Rect rect;                 // element rectangle, local space
    float alpha = 1;           // product of the canvas groups above
    bool blocksRaycasts = true; // every canvas group above blocks
    bool clipped = false;
    Rect clip;                 // screen pixels, when clipped
};

class Canvas : public Component {
    PLATFORM_COMPONENT(Canvas)
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    // Expand keeps the whole reference rectangle on screen at every aspect
    // (a narrow or a wide window adds room instead of cutting panels off);
    // MatchWidthOrHeight blends the two axes by matchWidthOrHeight.
    enum class ScreenMatchMode { Expand, MatchWidthOrHeight };

    ScaleMode scaleMode = ScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{800.0f, 600.0f}; // pixels the layout is authored for
    ScreenMatchMode screenMatchMode = ScreenMatchMode::Expand;
    float matchWidthOrHeight = 0.0f;          // MatchWidthOrHeight: 0 by width, 1 by height, between: log blend
    float constantScaleFactor = 1.0f;         // ConstantPixelSize: pixels per canvas unit
    int sortingOrder = 0;                     // higher draws later (on top)

    // The screen every overlay canvas covers (platform::Screen), pixels.
    static Vec2 screenSize();

    // Pixels per canvas unit.
    float scaleFactor() const;
    // Own rectangle size in canvas units and its local-to-screen transform.
    Vec2 canvasSize() const { return screenSize() / scaleFactor(); }
    Affine2 rootMatrix() const;
    bool isRootCanvas() const;

    // Visible elements in draw order. Layouts are rebuilt first, or, with
    // reuseLayout, only when they were not yet rebuilt this frame (the
    // pointer's raycasts: the drawing always rebuilds).
    std::vector<CanvasElement> elements(bool reuseLayout = false);
    // Appends this canvas's geometry: the list built last time while
    // nothing it was made from changed (see DrawKey); else the geometry of
    // the graphics that changed is made again and joined to the rest.
    void build(UIDrawList& list);
    // Canvas builds that changed their list, and graphics whose geometry
    // was made again, all canvases together.
    static uint64_t rebuildCount();
    static uint64_t repopulateCount();
    // Off: every build makes a new list (to compare with, process-wide).
    static void setKeepDrawLists(bool keep);
    static bool keepsDrawLists();

    // Every active root canvas of the current runtime, in draw order.
    static std::vector<Canvas*> activeCanvases();
    // The whole overlay: clears the list and builds every canvas into it.
    static void buildAll(UIDrawList& list);
    // Rebuilds the layouts of every active canvas now.
    static void forceUpdateCanvases();

    // For the pointer's raycasts: two equal values mean nothing the pointer
    // can hit on any canvas changed in between. Known only during the frame
    // that follows a buildAll (the game loop draws every frame); elsewhere
    // every call returns a new value, so the pointer raycasts again.
    static uint64_t hitStamp();
    // Something a raycast may hit came or went (a graphic or canvas enabled,
    // disabled or destroyed).
    static void markChanged();

    void onEnable() override;
    void onDisable() override;

private:
    uint64_t m_layoutFrame = UINT64_MAX; // frame of the last layout rebuild
    // One drawn element's geometry as last built and what it was made from.
    struct Piece {
        const Graphic* graphic = nullptr;
        std::vector<unsigned char> key;
        bool known = false; // the graphic could tell what it draws from
        UIDrawList list;
    };
    std::vector<Piece> m_pieces;         // in draw order
    bool m_keptValid = false;            // false: nothing kept is used at the next build
    std::vector<unsigned char> m_hitKey; // what the pointer could hit at the last build
    void collect(Object& object, const Affine2& parentToScreen, const Rect& parentRect, float alpha,
                 bool blocks, bool clipped, const Rect& clip, std::vector<CanvasElement>& out);
};

} // namespace platform::ui
