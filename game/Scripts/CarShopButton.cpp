/*
 * Fills one car button from a catalogue entry, keeps its selection mark current and forwards a
 * click to the garage controller. The stored carName ties these together: setup writes it, while
 * selection updates and clicks read it. UI references that are not set are skipped, so a button
 * may lack some of its parts.
 */
#include "CarShopButton.h"

#include "Demo/VEKO_CarSelectionExample.h"

#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace {
void ShowWithImage(platform::Object* o, bool shown) {
    if (!o) return;
    o->setActive(shown);
    // The Image is enabled even when hiding, so that the object's active flag alone decides what
    // is seen.
    if (auto* image = o->getComponent<platform::ui::Image>()) image->setEnabled(true);
}
} // namespace

void CarShopButton::SetupButtonFromViewport(const CarDataShop& data, const std::string& currentSelectedName) {
    carName = data.name;
    // Has to follow the assignment above, because the comparison reads the carName member.
    UpdateSelectionVisual(currentSelectedName);
    if (platform::ui::Image* picture = uiImageComponent.get()) {
        picture->object().setActive(true);
        picture->setEnabled(true);
        if (data.imageCar) picture->sprite.texture = data.imageCar;
    }
    // With a picture the label is blanked rather than hidden, so a later setup without one only
    // has to set the text.
    if (platform::ui::Text* name = uiNameText.get()) name->text = data.imageCar ? std::string() : data.name;
    ShowWithImage(uiPriceBox.get(), !data.isPurchased);
    if (platform::ui::Text* price = uiPriceText.get()) {
        price->object().setActive(!data.isPurchased);
        if (!data.isPurchased) price->text = std::to_string(data.price);
    }
}

void CarShopButton::UpdateSelectionVisual(const std::string& currentSelectedName) {
    ShowWithImage(uiIsSelected.get(), carName == currentSelectedName);
}

void CarShopButton::ClickCarComponent() {
    if (auto* garage = platform::Runtime::current().findFirstOfType<VEKO_CarSelectionExample>())
        garage->OnCarButtonClickedByName(carName);
}

PLATFORM_REGISTER_COMPONENT(CarShopButton, platform::Component) {
    t.field("uiIsSelected", &CarShopButton::uiIsSelected);
    t.field("uiImageComponent", &CarShopButton::uiImageComponent);
    t.field("uiPriceBox", &CarShopButton::uiPriceBox);
    t.field("uiPriceText", &CarShopButton::uiPriceText);
    t.field("uiNameText", &CarShopButton::uiNameText);
    t.field("carName", &CarShopButton::carName);
}
