/*
 * Turns the bound call "OnClick" into a reset of the listed rows: CallBound looks the name up in
 * its table, and OnClick walks rebindInputs and skips references that give null.
 */
#include "UI/VEKO_UI_RebindInputReset.h"

#include "UI/VEKO_UI_RebindInput.h"

#include "platform/core/TypeRegistry.h"

void VEKO_UI_RebindInputReset::OnClick() {
    for (platform::Ref<VEKO_UI_RebindInput>& row : rebindInputs)
        if (VEKO_UI_RebindInput* r = row.get()) r->ResetToDefault();
}

bool VEKO_UI_RebindInputReset::CallBound(const std::string& call, int) {
    static constexpr std::pair<const char*, void (VEKO_UI_RebindInputReset::*)()> table[] = {
        {"OnClick", &VEKO_UI_RebindInputReset::OnClick}};
    return CallFromTable(*this, table, call);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_RebindInputReset, platform::Component) {
    t.field("rebindInputs", &VEKO_UI_RebindInputReset::rebindInputs);
}
