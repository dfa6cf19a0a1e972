#pragma once
// Group settings for an element and everything below it: alpha multiplies
// the colours, interactable gates the selectables, blocksRaycasts hides the
// subtree from the pointer. ignoreParentGroups starts a fresh chain.

#include "platform/core/Component.h"

namespace platform::ui {

class CanvasGroup : public Component {
    PLATFORM_COMPONENT(CanvasGroup)
public:
    float alpha = 1.0f; // 0..1
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Interactable through every enabled group at or above the object.
    static bool groupsAllowInteraction(const Object& object);
};

// Clips the drawing and the pointer hits of its subtree to its rectangle
// (the screen bounds of the rectangle when rotated).
class RectMask2D : public Component {
    PLATFORM_COMPONENT(RectMask2D)
};

} // namespace platform::ui
