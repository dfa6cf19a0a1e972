#pragma once
// Shows a gamepad button's picture in place of the binding text of every
// rebinding row below it; keyboard bindings keep their key names. A row's
// picture is the image "ActionBindingIcon" beside its binding label.

#include "platform/core/Component.h"
#include "platform/render/SpriteRenderer.h"

#include <string>
#include <string_view>

class VEKO_UI_RebindInput;

class VEKO_GamepadIcons : public platform::Component {
    PLATFORM_COMPONENT(VEKO_GamepadIcons)
public:
    static constexpr const char* ICON_NAME = "ActionBindingIcon";

    // One pad family's pictures; a picture without a texture counts as none.
    struct GamepadIcons {
        platform::Sprite buttonSouth, buttonNorth, buttonEast, buttonWest, startButton, selectButton, leftTrigger,
            rightTrigger, leftShoulder, rightShoulder, dpad, dpadUp, dpadDown, dpadLeft, dpadRight, leftStick,
            rightStick, leftStickPress, rightStickPress;

        // The picture for a control path ("buttonSouth", "dpad/up"); none for any other.
        const platform::Sprite* GetSprite(std::string_view controlPath) const;
    };

    GamepadIcons xbox, ps4;

    // The set for a device layout: ps4 for DualSense pads, xbox for any
    // other gamepad, none for other devices.
    const GamepadIcons* IconsFor(std::string_view deviceLayoutName) const;
    void OnUpdateBindingDisplay(VEKO_UI_RebindInput& row, const std::string& displayText,
                                const std::string& deviceLayoutName, const std::string& controlPath);

protected:
    void onEnable() override;
    void onDisable() override;
};
