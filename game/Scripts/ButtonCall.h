#pragma once
// Binds the button on this object to a named operation of a component on
// target (a component implementing IButtonCallTarget): each click calls it
// with argument. A call no component there knows is logged once per click.

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"

#include <string>

class ButtonCall : public platform::Component {
    PLATFORM_COMPONENT(ButtonCall)
public:
    platform::Ref<platform::Object> target;
    std::string call;
    int argument = 0;

    // Runs the bound call now (what a click does).
    void Invoke();

protected:
    void onEnable() override;
    void onDisable() override;
};
