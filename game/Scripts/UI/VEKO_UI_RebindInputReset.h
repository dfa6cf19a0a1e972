#pragma once
// The rebinding panel's reset button: restores the authored bindings of its rows.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <vector>

class VEKO_UI_RebindInput;

class VEKO_UI_RebindInputReset : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_RebindInputReset)
public:
    std::vector<platform::Ref<VEKO_UI_RebindInput>> rebindInputs;

    // ResetToDefault on every set row, in order.
    void OnClick();
    bool CallBound(const std::string& call, int argument) override;
};
