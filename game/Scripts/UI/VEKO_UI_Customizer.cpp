/*
 * Routes named button calls to the sub-panels and keeps the panel's buttons and coin label
 * current. Page numbers from CallBound index the array built by Pages, and opening a page first
 * closes all eight. The two static lookups go from any UI component through its scene manager to
 * the active car, and onFrame uses the same route to decide which buttons respond.
 */
#include "UI/VEKO_UI_Customizer.h"

#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Wallet.h"

#include "platform/core/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

using Slot = VEKO_UpgradeComponent::Slot;

// The order must match the Page enum, because CallBound uses the page number as an index: 2 is
// Customization and gives &customization. The array holds pointers to the members, so references
// set later are seen.
std::array<platform::Ref<platform::Object>*, VEKO_UI_Customizer::PageCount> VEKO_UI_Customizer::Pages() {
    return {&paints, &wheels, &customization, &upgrades, &spoilers, &sirens, &decals, &neons};
}

// Closing first is what keeps a single page open. A null panel therefore leaves every page closed.
void VEKO_UI_Customizer::OpenCustomizationPanel(platform::Object* panel) {
    CloseCustomizationPanels();
    if (panel) panel->setActive(true);
}

void VEKO_UI_Customizer::CloseCustomizationPanels() {
    for (platform::Ref<platform::Object>* page : Pages())
        if (platform::Object* o = page->get()) o->setActive(false);
}

bool VEKO_UI_Customizer::CallBound(const std::string& call, int argument) {
    if (call == "ClosePanel") {
        // Hides this component's own object and leaves the sub-panels' active flags alone, unlike
        // the call below.
        object().setActive(false);
        return true;
    }
    if (call == "CloseCustomizationPanels") {
        CloseCustomizationPanels();
        return true;
    }
    if (call != "OpenCustomizationPanel") return false;
    // Pages 0 to 7 are accepted. With -1 or 8 the open page stays as it is, and the call still
    // counts as handled.
    if (argument >= 0 && argument < PageCount) OpenCustomizationPanel(Pages()[static_cast<size_t>(argument)]->get());
    return true;
}

// Null at any step, be it no scene manager, no active car or no customiser, ends in null, so
// callers must test the result. Ask again rather than keep the pointer, since the active car can
// change.
VEKO_Customizer* VEKO_UI_Customizer::ActiveCustomizer(VEKO_UIComponent& from) {
    VEKO_SceneManager* manager = from.VEKOSceneManager();
    VEKO_CarController* car = manager ? manager->activePlayerVehicle.get() : nullptr;
    return car ? car->Customizer() : nullptr;
}

VEKO_UpgradeComponent* VEKO_UI_Customizer::ActiveManager(VEKO_UIComponent& from, Slot slot) {
    VEKO_Customizer* customizer = ActiveCustomizer(from);
    return customizer ? customizer->Manager(slot) : nullptr;
}

// Run every frame, so a car change or a purchase shows without any event. Each button is paired
// with the slot it depends on; with no car all of the assigned buttons go grey.
void VEKO_UI_Customizer::onFrame() {
    const std::pair<platform::Ref<platform::ui::Button>*, Slot> buttons[] = {
        {&paintsButton, Slot::Paint},       {&wheelsButton, Slot::Wheel},   {&customizationButton, Slot::Customization},
        {&upgradesButton, Slot::Upgrade},   {&spoilersButton, Slot::Spoiler}, {&sirensButton, Slot::Siren},
        {&decalsButton, Slot::Decal},       {&neonsButton, Slot::Neon}};
    VEKO_Customizer* customizer = ActiveCustomizer(*this);
    for (const auto& [button, slot] : buttons)
        if (platform::ui::Button* b = button->get()) b->setInteractable(customizer && customizer->Manager(slot));
    if (platform::ui::Text* coins = coinsText.get()) coins->text = std::to_string(Wallet::Balance());
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_Customizer, VEKO_UIComponent) {
    using C = VEKO_UI_Customizer;
    t.field("paints", &C::paints);
    t.field("wheels", &C::wheels);
    t.field("customization", &C::customization);
    t.field("upgrades", &C::upgrades);
    t.field("spoilers", &C::spoilers);
    t.field("sirens", &C::sirens);
    t.field("decals", &C::decals);
    t.field("neons", &C::neons);
    t.field("paintsButton", &C::paintsButton);
    t.field("wheelsButton", &C::wheelsButton);
    t.field("customizationButton", &C::customizationButton);
    t.field("upgradesButton", &C::upgradesButton);
    t.field("spoilersButton", &C::spoilersButton);
    t.field("sirensButton", &C::sirensButton);
    t.field("decalsButton", &C::decalsButton);
    t.field("neonsButton", &C::neonsButton);
    t.field("coinsText", &C::coinsText);
}
