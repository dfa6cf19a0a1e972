/*
 * Gives both icon sets a separate 1x1 texture for each of their 19 sprites, 38 in total, so a test
 * can tell from the texture's address alone which picture is shown.
 */
#pragma once
// Two picture sets for the gamepad icons, one distinct 1x1 texture per picture.

#include "VEKO_GamepadIcons.h"

#include "platform/render/Texture.h"

#include <memory>
#include <vector>

namespace game_test {

struct IconSets {
    VEKO_GamepadIcons::GamepadIcons xbox, ps4;
    std::vector<std::unique_ptr<platform::Texture2D>> textures;

    IconSets() {
        for (VEKO_GamepadIcons::GamepadIcons* set : {&xbox, &ps4})
            for (platform::Sprite* s : {&set->buttonSouth, &set->buttonNorth, &set->buttonEast, &set->buttonWest,
                                        &set->startButton, &set->selectButton, &set->leftTrigger, &set->rightTrigger,
                                        &set->leftShoulder, &set->rightShoulder, &set->dpad, &set->dpadUp,
                                        &set->dpadDown, &set->dpadLeft, &set->dpadRight, &set->leftStick,
                                        &set->rightStick, &set->leftStickPress, &set->rightStickPress}) {
                // A sprite is handed just the raw address, so the IconSets must outlive whatever
                // reads its sprites. Growth of the vector moves the owning pointers, not the
                // textures, which keeps earlier addresses valid.
                textures.push_back(std::make_unique<platform::Texture2D>(1, 1, false));
                s->texture = textures.back().get();
            }
    }
};

} // namespace game_test
