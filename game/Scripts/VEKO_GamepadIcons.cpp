/*
 * Swaps the binding text of rebinding rows for gamepad button pictures. While enabled, the
 * component listens to each row's binding event; the handler picks an icon set from the device
 * layout, then a picture from the control path, and shows either the picture or the text label.
 * Enabling also refreshes each row once, and disabling removes the subscriptions made under this
 * object's key.
 */
#include "VEKO_GamepadIcons.h"

#include "UI/VEKO_UI_RebindInput.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/Image.h"

#include <utility>

const platform::Sprite* VEKO_GamepadIcons::GamepadIcons::GetSprite(std::string_view path) const {
    // Paths must match a whole entry, so "dpad" and "dpad/up" are separate pictures. Each trigger
    // has two paths leading to one picture, since its button form is a control of its own.
    const std::pair<const char*, const platform::Sprite*> table[] = {
        {"buttonSouth", &buttonSouth},   {"buttonNorth", &buttonNorth},
        {"buttonEast", &buttonEast},     {"buttonWest", &buttonWest},
        {"start", &startButton},         {"select", &selectButton},
        {"leftTrigger", &leftTrigger},   {"leftTriggerButton", &leftTrigger},
        {"rightTrigger", &rightTrigger}, {"rightTriggerButton", &rightTrigger},
        {"leftShoulder", &leftShoulder}, {"rightShoulder", &rightShoulder},
        {"dpad", &dpad},                 {"dpad/up", &dpadUp},
        {"dpad/down", &dpadDown},        {"dpad/left", &dpadLeft},
        {"dpad/right", &dpadRight},      {"leftStick", &leftStick},
        {"rightStick", &rightStick},     {"leftStickPress", &leftStickPress},
        {"rightStickPress", &rightStickPress},
    };
    for (const auto& [name, sprite] : table)
        if (path == name) return sprite->texture.get() ? sprite : nullptr;
    return nullptr;
}

const VEKO_GamepadIcons::GamepadIcons* VEKO_GamepadIcons::IconsFor(std::string_view layout) const {
    using platform::InputSystem;
    // The narrower layout is tested first: with the two tests swapped, a layout based on both
    // would get the xbox set.
    if (InputSystem::isFirstLayoutBasedOnSecond(layout, "DualSenseGamepadHID")) return &ps4;
    if (InputSystem::isFirstLayoutBasedOnSecond(layout, "Gamepad")) return &xbox;
    return nullptr;
}

void VEKO_GamepadIcons::OnUpdateBindingDisplay(VEKO_UI_RebindInput& row, const std::string&,
                                               const std::string& layout, const std::string& path) {
    if (layout.empty() || path.empty()) return;
    const GamepadIcons* icons = IconsFor(layout);
    const platform::Sprite* sprite = icons ? icons->GetSprite(path) : nullptr;

    platform::ui::Text* label = row.m_BindingText.get();
    // The icon is the label's sibling, so the search starts from the label's parent. A missing
    // link anywhere in this chain ends as a null icon, not a failure.
    platform::Object* holder = label ? label->object().parent() : nullptr;
    platform::Object* iconObject = holder ? holder->find(ICON_NAME) : nullptr;
    platform::ui::Image* icon = iconObject ? iconObject->getComponent<platform::ui::Image>() : nullptr;
    // The label is hidden only when there is both a picture and an image to hold it, so a row is
    // not left blank by a missing icon.
    if (sprite && icon) {
        label->object().setActive(false);
        icon->sprite = *sprite;
        iconObject->setActive(true);
    } else {
        // Undoes an earlier swap, for instance when a row goes from a pad button to a keyboard
        // key.
        if (label) label->object().setActive(true);
        if (iconObject) iconObject->setActive(false);
    }
}

void VEKO_GamepadIcons::onEnable() {
    for (VEKO_UI_RebindInput* row : object().getComponentsInChildren<VEKO_UI_RebindInput>(true)) {
        row->updateBindingUIEvent().subscribe(this, [this](VEKO_UI_RebindInput& r, const std::string& text,
                                                           const std::string& layout, const std::string& path) {
            OnUpdateBindingDisplay(r, text, layout, path);
        });
        // Comes after subscribing, so that an event raised by this refresh already reaches the
        // handler.
        row->UpdateBindingDisplay();
    }
}

void VEKO_GamepadIcons::onDisable() {
    for (VEKO_UI_RebindInput* row : object().getComponentsInChildren<VEKO_UI_RebindInput>(true))
        row->updateBindingUIEvent().unsubscribe(this);
}

// The registered names follow the fields, not the control paths: the path "start" finds the
// picture registered as "startButton".
PLATFORM_REGISTER_STRUCT(VEKO_GamepadIcons::GamepadIcons) {
    using G = VEKO_GamepadIcons::GamepadIcons;
    t.field("buttonSouth", &G::buttonSouth);
    t.field("buttonNorth", &G::buttonNorth);
    t.field("buttonEast", &G::buttonEast);
    t.field("buttonWest", &G::buttonWest);
    t.field("startButton", &G::startButton);
    t.field("selectButton", &G::selectButton);
    t.field("leftTrigger", &G::leftTrigger);
    t.field("rightTrigger", &G::rightTrigger);
    t.field("leftShoulder", &G::leftShoulder);
    t.field("rightShoulder", &G::rightShoulder);
    t.field("dpad", &G::dpad);
    t.field("dpadUp", &G::dpadUp);
    t.field("dpadDown", &G::dpadDown);
    t.field("dpadLeft", &G::dpadLeft);
    t.field("dpadRight", &G::dpadRight);
    t.field("leftStick", &G::leftStick);
    t.field("rightStick", &G::rightStick);
    t.field("leftStickPress", &G::leftStickPress);
    t.field("rightStickPress", &G::rightStickPress);
}
PLATFORM_REGISTER_COMPONENT(VEKO_GamepadIcons, platform::Component) {
    t.field("xbox", &VEKO_GamepadIcons::xbox);
    t.field("ps4", &VEKO_GamepadIcons::ps4);
}
