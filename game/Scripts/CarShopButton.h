#pragma once
// One button of the garage's car strip: picture, price box for a car not
// yet owned, and the selection mark on the chosen car.

#include "Customization/CarDataShop.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"

#include <string>

namespace platform::ui {
class Image;
class Text;
} // namespace platform::ui

class CarShopButton : public platform::Component {
    PLATFORM_COMPONENT(CarShopButton)
public:
    void SetupButtonFromViewport(const CarDataShop& data, const std::string& currentSelectedName);
    // The mark shows exactly on the button of currentSelectedName.
    void UpdateSelectionVisual(const std::string& currentSelectedName);
    // Hands this button's car to the scene's garage controller.
    void ClickCarComponent();

    platform::Ref<platform::Object> uiIsSelected;
    platform::Ref<platform::ui::Image> uiImageComponent;
    platform::Ref<platform::Object> uiPriceBox;
    platform::Ref<platform::ui::Text> uiPriceText;
    platform::Ref<platform::ui::Text> uiNameText; // the car's name, shown over a missing picture
    std::string carName;
};
