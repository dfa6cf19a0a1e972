#pragma once
// Centres one item of a horizontal scroll strip at once. The content's
// layout group gets equal side paddings of half the viewport width minus
// half the item width (rounded half to even), so even the first and last
// items can reach the centre.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

namespace platform::ui {
class HorizontalLayoutGroup;
class RectTransform;
class ScrollRect;
} // namespace platform::ui

class ScrollViewCenterOnSelect : public platform::Component {
    PLATFORM_COMPONENT(ScrollViewCenterOnSelect)
public:
    void SnapToItem(platform::ui::RectTransform* targetItem);
    void OnUserStartDragging() {}
    void ResetTarget();
    // The side padding that centres an item of that width, canvas units.
    static int CentringPadding(float viewportWidth, float itemWidth);

    platform::Ref<platform::ui::ScrollRect> scrollRect;
    platform::Ref<platform::ui::RectTransform> contentPanel;
    platform::Ref<platform::ui::HorizontalLayoutGroup> horizLayoutGroup;

protected:
    void onCreate() override;
};
