/*
 * Centres one item of a horizontal strip by first giving the content equal side paddings and then
 * shifting it by the distance between the item's centre and the viewport's. onCreate fills in
 * references that were not assigned, and SnapToItem does nothing while one it needs is missing.
 */
#include "Demo/ScrollViewCenterOnSelect.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

#include <cmath>

using platform::ui::RectTransform;

void ScrollViewCenterOnSelect::onCreate() {
    // Each lookup builds on the one before: scroll rect, then its content, then the content's
    // layout group. Assigned references are kept.
    if (scrollRect.missing()) scrollRect = object().getComponent<platform::ui::ScrollRect>();
    if (platform::ui::ScrollRect* scroll = scrollRect.get(); scroll && contentPanel.missing())
        contentPanel = scroll->content.get();
    if (RectTransform* content = contentPanel.get(); content && horizLayoutGroup.missing())
        horizLayoutGroup = content->object().getComponent<platform::ui::HorizontalLayoutGroup>();
}

int ScrollViewCenterOnSelect::CentringPadding(float viewportWidth, float itemWidth) {
    // A viewport of 800 and an item of 203 give 298.5, rounded to 298.
    return static_cast<int>(std::nearbyint(viewportWidth * 0.5f - itemWidth * 0.5f)); // ties to even
}

void ScrollViewCenterOnSelect::ResetTarget() {
    if (platform::ui::ScrollRect* scroll = scrollRect.get()) scroll->stopMovement();
}

void ScrollViewCenterOnSelect::SnapToItem(RectTransform* target) {
    platform::ui::ScrollRect* scroll = scrollRect.get();
    RectTransform* content = contentPanel.get();
    RectTransform* viewport = scroll ? scroll->viewport.get() : nullptr;
    if (!scroll || !content || !target || !viewport) return;
    scroll->stopMovement();
    platform::ui::Canvas::forceUpdateCanvases();
    // Layout is brought up to date first, since the item's width is read next.
    platform::ui::LayoutRebuilder::forceRebuildLayoutImmediate(*content);
    const float viewportWidth = viewport->rect().width;
    if (platform::ui::HorizontalLayoutGroup* group = horizLayoutGroup.get()) {
        const auto p = static_cast<float>(CentringPadding(viewportWidth, target->rect().width));
        // A second rebuild is needed only when the padding really changed.
        if (group->padding.left != p || group->padding.right != p) {
            group->padding.left = p;
            group->padding.right = p;
            platform::ui::LayoutRebuilder::forceRebuildLayoutImmediate(*content);
        }
    }
    platform::ui::Canvas::forceUpdateCanvases();
    // The target's centre in the viewport's space; move the content so it sits mid-viewport.
    const platform::Rect targetWorld = target->worldRect();
    const platform::Rect viewWorld = viewport->worldRect();
    // Converts world units to canvas units; a viewport without width falls back to 1.
    const float scale = viewWorld.width > 0 ? viewportWidth / viewWorld.width : 1.0f;
    const float x = (targetWorld.x + targetWorld.width * 0.5f - viewWorld.x) * scale + viewport->rect().x;
    // With the viewport running from -400 to 400, an item centred at 150 moves the content by
    // -150.
    const float shift = viewport->rect().x + viewportWidth * 0.5f - x;
    content->anchoredPosition.x += shift;
}

PLATFORM_REGISTER_COMPONENT(ScrollViewCenterOnSelect, platform::Component) {
    t.field("scrollRect", &ScrollViewCenterOnSelect::scrollRect);
    t.field("contentPanel", &ScrollViewCenterOnSelect::contentPanel);
    t.field("horizLayoutGroup", &ScrollViewCenterOnSelect::horizLayoutGroup);
}
