#pragma once
// Keeps the Text on its object showing the selected locale's text for a key,
// from the moment localisation has started and after every locale change.

#include "platform/core/Component.h"

#include <string>

namespace platform::ui {

class LocalizedText : public Component {
    PLATFORM_COMPONENT(LocalizedText)
public:
    std::string key;

    void refresh();
    void onEnable() override;
    void onDisable() override;
};

} // namespace platform::ui
