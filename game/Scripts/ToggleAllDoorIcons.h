#pragma once
// A button target that shows or hides every door icon ("OpenDoorIcon") at
// once. The icons are collected and hidden at first start, so they stay
// hidden until the button is pressed; icons of cars created later are not
// collected.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <vector>

class ToggleAllDoorIcons : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(ToggleAllDoorIcons)
public:
    static constexpr const char* ICON_NAME = "OpenDoorIcon";

    std::vector<platform::Ref<platform::Object>> icons;
    bool areVisible = false;

    // For a button: flips areVisible and shows or hides every collected icon.
    void ToggleIcons();
    bool CallBound(const std::string& call, int argument) override; // "ToggleIcons"

    void onStart() override;
};
