#pragma once
// Rebuilds the text and layout of a panel one frame after it is shown
// (first start and every enabling), once its texts have their final content.

#include "platform/core/Component.h"
#include "platform/time/Routine.h"

class LayoutRefresh : public platform::Component {
    PLATFORM_COMPONENT(LayoutRefresh)
public:
    void Refresh();
    int refreshCount = 0; // refreshes so far, for the log and tests

protected:
    void onStart() override;
    void onEnable() override;

private:
    platform::Routine RefreshNextFrame();
    bool m_startedOnce = false;
};
