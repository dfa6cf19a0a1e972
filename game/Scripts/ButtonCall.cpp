/*
 * Forwards a click on this object's button to the components of the target, offering the named
 * call to each in turn until one accepts it.
 */
#include "ButtonCall.h"

#include "IButtonCallTarget.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"

void ButtonCall::Invoke() {
    platform::Object* on = target.get();
    if (!on) {
        platform::Log::warning("Button " + object().name() + ": its target is missing, '" + call + "' not called");
        return;
    }
    // CallBound returns true when the receiver knows the call, which ends the search, so a second
    // component knowing the same name is not reached.
    for (IButtonCallTarget* receiver : on->getComponents<IButtonCallTarget>())
        if (receiver->CallBound(call, argument)) return;
    platform::Log::warning("Button " + object().name() + ": no component on " + on->name() + " knows '" + call + "'");
}

void ButtonCall::onEnable() {
    // The key is this, which onDisable needs to remove the handler again.
    if (auto* button = getComponent<platform::ui::Button>()) button->onClick.subscribe(this, [this] { Invoke(); });
}

void ButtonCall::onDisable() {
    if (auto* button = getComponent<platform::ui::Button>()) button->onClick.unsubscribe(this);
}

PLATFORM_REGISTER_COMPONENT(ButtonCall, platform::Component) {
    t.field("target", &ButtonCall::target);
    t.field("call", &ButtonCall::call);
    t.field("argument", &ButtonCall::argument);
}
