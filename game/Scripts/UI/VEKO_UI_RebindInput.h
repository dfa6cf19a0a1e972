#pragma once
// One row of the rebinding panel: shows one binding of one action of the
// driving input actions and replaces it by the next control the player
// presses. A composite binding (a two-direction axis) is rebound part by
// part. The overrides stay in the input-action asset; the scene manager
// stores them under "rebinds".

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/input/InputAction.h"
#include "platform/ui/Text.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {
class RebindingOperation;
struct InputActionChangeEvent;
} // namespace platform

class VEKO_UI_RebindInput : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_UI_RebindInput)
public:
    // (row, display text, device layout name, control path)
    using UpdateBindingUIEvent =
        platform::Event<VEKO_UI_RebindInput&, const std::string&, const std::string&, const std::string&>;
    using RebindEvent = platform::Event<VEKO_UI_RebindInput&, platform::RebindingOperation&>;

    // ---- scene data ----------------------------------------------------------
    std::string m_Action;     // "Map/Action" in the driving input actions
    std::string m_BindingId;  // the binding's id
    int m_DisplayStringOptions = 0;    // platform::InputBindingDisplayOptions bits
    platform::Ref<platform::ui::Text> m_ActionLabel;
    platform::Ref<platform::ui::Text> m_BindingText;
    platform::Ref<platform::Object> m_RebindOverlay;
    platform::Ref<platform::ui::Text> m_RebindText;

    // Every enabled row.
    static inline std::vector<VEKO_UI_RebindInput*> s_RebindActionUIs;

    // The action the row names; none when it names none.
    platform::InputAction* action() const;
    UpdateBindingUIEvent& updateBindingUIEvent();
    RebindEvent& startRebindEvent();
    RebindEvent& stopRebindEvent();
    platform::RebindingOperation* ongoingRebind() const { return m_RebindOperation.get(); }

    void StartInteractiveRebind();
    void ResetToDefault();
    void UpdateBindingDisplay();
    void UpdateActionLabel();

    // The action and the index of the binding m_BindingId names; false (the
    // missing id logged) when either does not resolve.
    bool ResolveActionAndBinding(platform::InputAction** action, int* bindingIndex) const;

    bool CallBound(const std::string& call, int argument) override;

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void PerformInteractiveRebind(platform::InputAction& action, int bindingIndex, bool allCompositeParts);
    void ReleaseOperation();
    static void OnActionChange(const platform::InputActionChangeEvent& change);

    std::unique_ptr<UpdateBindingUIEvent> m_UpdateBindingUIEvent;
    std::unique_ptr<RebindEvent> m_RebindStartEvent, m_RebindStopEvent;
    std::shared_ptr<platform::RebindingOperation> m_RebindOperation;
};
