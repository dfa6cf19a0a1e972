/*
 * Writes the constant again at every enable, so a label changed in between gets the credits back.
 */
#include "UI/VEKO_UI_CreditsText.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

void VEKO_UI_CreditsText::onEnable() {
    if (text.missing()) text = object().getComponent<platform::ui::Text>();
    if (text) text->text = CREDITS;
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_CreditsText, VEKO_UIComponent) {
    t.field("text", &VEKO_UI_CreditsText::text);
}
