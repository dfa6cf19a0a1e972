#include "LayoutRefresh.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

void LayoutRefresh::onStart() {
    m_startedOnce = true;
    startRoutine(RefreshNextFrame());
}

void LayoutRefresh::onEnable() {
    // The first enabling comes before the first start, which refreshes.
    if (m_startedOnce) startRoutine(RefreshNextFrame());
}

platform::Routine LayoutRefresh::RefreshNextFrame() {
    co_await platform::NextFrame{};
    Refresh();
}

void LayoutRefresh::Refresh() {
    ++refreshCount;
    // Texts lay themselves out again as they are drawn: rebuilding the
    // layouts below and the canvases at once is what a new text needs.
    platform::ui::LayoutRebuilder::rebuildBelow(object());
    platform::ui::Canvas::forceUpdateCanvases();
    if (auto* rect = getComponent<platform::ui::RectTransform>())
        platform::ui::LayoutRebuilder::forceRebuildLayoutImmediate(*rect);
}

PLATFORM_REGISTER_COMPONENT(LayoutRefresh, platform::Component) {}
