/*
 * Runs one row of a key-binding menu: it shows an action's current binding, lets the player
 * replace it and can restore the default. The row finds its action by name and its binding by ID
 * each time, so it keeps no pointer into the asset. A rebind switches the action off, waits for
 * input, then switches it on again and refreshes the row, going part by part through a composite.
 * Enabled rows share one static list and one input-system subscription, which refreshes those
 * whose action changed.
 */
#include "UI/VEKO_UI_RebindInput.h"

#include "Data Assets/VEKO_InputActions.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"
#include "platform/input/InputActionAsset.h"
#include "platform/input/InputSystem.h"
#include "platform/input/RebindingOperation.h"

#include <algorithm>

using platform::InputAction;
using platform::RebindingOperation;

namespace {

// Accepts null, as the overlay is optional.
void Show(platform::Object* o, bool shown) {
    if (o) o->setActive(shown);
}

} // namespace

InputAction* VEKO_UI_RebindInput::action() const {
    const VEKO_InputActions* holder = VEKO_InputActions::Instance();
    platform::InputActionAsset* asset = holder ? holder->inputActions : nullptr;
    // Null without a holder, an asset or an action name; callers must check.
    return asset && !m_Action.empty() ? asset->findAction(m_Action) : nullptr;
}

// The three events are created on first access, so the getters can return a reference at any time.
VEKO_UI_RebindInput::UpdateBindingUIEvent& VEKO_UI_RebindInput::updateBindingUIEvent() {
    if (!m_UpdateBindingUIEvent) m_UpdateBindingUIEvent = std::make_unique<UpdateBindingUIEvent>();
    return *m_UpdateBindingUIEvent;
}
VEKO_UI_RebindInput::RebindEvent& VEKO_UI_RebindInput::startRebindEvent() {
    if (!m_RebindStartEvent) m_RebindStartEvent = std::make_unique<RebindEvent>();
    return *m_RebindStartEvent;
}
VEKO_UI_RebindInput::RebindEvent& VEKO_UI_RebindInput::stopRebindEvent() {
    if (!m_RebindStopEvent) m_RebindStopEvent = std::make_unique<RebindEvent>();
    return *m_RebindStopEvent;
}

// True only when both outputs are usable. On failure the index is -1, though the action may still
// be set if just the binding ID was not found.
bool VEKO_UI_RebindInput::ResolveActionAndBinding(InputAction** outAction, int* outIndex) const {
    *outIndex = -1;
    *outAction = action();
    // An unset action or ID is treated as a row not yet configured and is not logged, unlike an ID
    // that matches nothing.
    if (!*outAction || m_BindingId.empty()) return false;
    *outIndex = (*outAction)->bindingIndexOf(m_BindingId);
    if (*outIndex < 0) {
        platform::Log::error("Cannot find binding with ID '" + m_BindingId + "' on '" + (*outAction)->fullName() +
                             "'");
        return false;
    }
    return true;
}

void VEKO_UI_RebindInput::UpdateActionLabel() {
    if (platform::ui::Text* label = m_ActionLabel.get()) {
        const InputAction* a = action();
        label->text = a ? a->name() : std::string();
    }
}

void VEKO_UI_RebindInput::UpdateBindingDisplay() {
    std::string text, layout, path;
    InputAction* a = nullptr;
    int index = -1;
    if (ResolveActionAndBinding(&a, &index))
        text = a->getBindingDisplayString(index, &layout, &path,
                                          static_cast<platform::InputBindingDisplayOptions>(m_DisplayStringOptions));
    if (platform::ui::Text* label = m_BindingText.get()) label->text = text;
    // Raised even when nothing resolved, with empty strings, so listeners can clear what they
    // drew.
    updateBindingUIEvent().raise(*this, text, layout, path);
}

void VEKO_UI_RebindInput::ResetToDefault() {
    InputAction* a = nullptr;
    int index = -1;
    if (!ResolveActionAndBinding(&a, &index)) return;
    const auto& bindings = a->bindings();
    // A composite holds no control itself; its parts follow it directly. With the composite at 2
    // and parts at 3 and 4, overrides 3 and 4 are removed and the loop stops at 5.
    if (bindings[static_cast<size_t>(index)].isComposite()) {
        for (size_t i = static_cast<size_t>(index) + 1; i < bindings.size() && bindings[i].isPartOfComposite; ++i)
            a->removeBindingOverride(static_cast<int>(i));
    } else {
        a->removeBindingOverride(index);
    }
    UpdateBindingDisplay();
}

void VEKO_UI_RebindInput::StartInteractiveRebind() {
    InputAction* a = nullptr;
    int index = -1;
    if (!ResolveActionAndBinding(&a, &index)) return;
    const auto& bindings = a->bindings();
    // A composite is rebound through its parts, so the first one is the entry next to it. One
    // without parts falls through to a plain rebind of its own index.
    const size_t next = static_cast<size_t>(index) + 1;
    if (bindings[static_cast<size_t>(index)].isComposite() && next < bindings.size() &&
        bindings[next].isPartOfComposite)
        PerformInteractiveRebind(*a, static_cast<int>(next), true);
    else
        PerformInteractiveRebind(*a, index, false);
}

void VEKO_UI_RebindInput::ReleaseOperation() { m_RebindOperation.reset(); }

void VEKO_UI_RebindInput::PerformInteractiveRebind(InputAction& a, int bindingIndex, bool allCompositeParts) {
    // The old operation must end before the disable below, because its cancel callback enables the
    // action, which may be this same one.
    if (m_RebindOperation) m_RebindOperation->cancel();
    ReleaseOperation();
    a.disable(); // rebinding needs the action off

    // The callbacks hold checked references and not raw pointers, since the row or the action may
    // be gone when the input arrives.
    platform::Ref<VEKO_UI_RebindInput> self(this);
    platform::Ref<InputAction> action(&a);
    // Shared ending of cancel and complete. The action is enabled even if the row no longer
    // exists, so it does not stay off.
    auto finished = [self, action](RebindingOperation& op) {
        if (InputAction* on = action.get()) on->enable();
        VEKO_UI_RebindInput* row = self.get();
        if (!row) return;
        Show(row->m_RebindOverlay.get(), false);
        row->stopRebindEvent().raise(*row, op);
        row->UpdateBindingDisplay();
    };
    m_RebindOperation = a.performInteractiveRebinding(bindingIndex);
    // The pointer works the panel itself: its clicks never become a binding.
    m_RebindOperation->withControlsExcluding("<Mouse>").withCancelingThrough("<Keyboard>/escape");
    // Cancelling ends the whole sequence: the remaining parts of a composite are not asked for.
    m_RebindOperation->onCancel([self, finished](RebindingOperation& op) {
        finished(op);
        if (VEKO_UI_RebindInput* row = self.get()) row->ReleaseOperation();
    });
    // Ends this part fully before the next one starts, because the next call disables the action
    // again and needs the operation slot free. For parts at 3 and 4, completing 3 starts 4, and
    // completing 4 finds no part at 5 and stops.
    m_RebindOperation->onComplete([self, action, finished, bindingIndex, allCompositeParts](RebindingOperation& op) {
        finished(op);
        // Looked up again, as a listener of the stop event may have destroyed the row.
        VEKO_UI_RebindInput* row = self.get();
        if (!row) return;
        row->ReleaseOperation();
        InputAction* on = action.get();
        if (!on || !allCompositeParts) return;
        const size_t next = static_cast<size_t>(bindingIndex) + 1;
        if (next < on->bindings().size() && on->bindings()[next].isPartOfComposite)
            row->PerformInteractiveRebind(*on, static_cast<int>(next), true);
    });

    const platform::InputBinding& binding = a.bindings()[static_cast<size_t>(bindingIndex)];
    const std::string prefix = binding.isPartOfComposite ? "Binding '" + binding.name + "'. " : std::string();
    platform::Object* overlay = m_RebindOverlay.get();
    Show(overlay, true);
    if (platform::ui::Text* prompt = m_RebindText.get()) {
        const std::string& type = m_RebindOperation->expectedControlType();
        prompt->text = type.empty() ? prefix + "Waiting for input..." : prefix + "Waiting for " + type + " input...";
    }
    // With neither overlay nor prompt, the binding label itself shows the waiting state;
    // UpdateBindingDisplay replaces it at the end.
    if (!overlay && !m_RebindText.get())
        if (platform::ui::Text* label = m_BindingText.get()) label->text = "<Waiting...>";

    // A second owner for the rest of this call: a listener of the start event, or an operation
    // that ends at once, may reset the member while the operation is still in use.
    std::shared_ptr<RebindingOperation> op = m_RebindOperation;
    startRebindEvent().raise(*this, *op);
    op->start();
}

void VEKO_UI_RebindInput::OnActionChange(const platform::InputActionChangeEvent& change) {
    if (change.change != platform::InputActionChange::BoundControlsChanged) return;
    // A copy, because refreshing a row raises an event whose listeners may enable or disable rows
    // and so change the static list.
    const std::vector<VEKO_UI_RebindInput*> rows = s_RebindActionUIs;
    for (VEKO_UI_RebindInput* row : rows) {
        // Skips a row that left the list during this loop, as its pointer in the copy may no
        // longer be valid.
        if (std::find(s_RebindActionUIs.begin(), s_RebindActionUIs.end(), row) == s_RebindActionUIs.end()) continue;
        const InputAction* a = row->action();
        if (a && change.concerns(*a)) row->UpdateBindingDisplay();
    }
}

void VEKO_UI_RebindInput::onEnable() {
    // The first row to be enabled subscribes for all, with the list's address as the key; the last
    // to leave unsubscribes with the same key.
    if (s_RebindActionUIs.empty())
        platform::InputSystem::onActionChange.subscribe(&s_RebindActionUIs, &VEKO_UI_RebindInput::OnActionChange);
    s_RebindActionUIs.push_back(this);
    UpdateActionLabel();
    UpdateBindingDisplay();
}

void VEKO_UI_RebindInput::onDisable() {
    if (m_RebindOperation) {
        // Moved to a local, so the member is already empty while the action is switched on and the
        // operation is released at the end of the block.
        std::shared_ptr<RebindingOperation> op = std::move(m_RebindOperation);
        // Dropped without callbacks: the action must not stay off.
        if (InputAction* a = op->action(); a && op->running()) a->enable();
    }
    Show(m_RebindOverlay.get(), false);
    s_RebindActionUIs.erase(std::remove(s_RebindActionUIs.begin(), s_RebindActionUIs.end(), this),
                            s_RebindActionUIs.end());
    if (s_RebindActionUIs.empty()) platform::InputSystem::onActionChange.unsubscribe(&s_RebindActionUIs);
}

// Repeats the removal made in onDisable, so that no destroyed row stays in the list. If the row
// has already left, the erase covers an empty range.
void VEKO_UI_RebindInput::onDestroy() {
    s_RebindActionUIs.erase(std::remove(s_RebindActionUIs.begin(), s_RebindActionUIs.end(), this),
                            s_RebindActionUIs.end());
    if (s_RebindActionUIs.empty()) platform::InputSystem::onActionChange.unsubscribe(&s_RebindActionUIs);
}

bool VEKO_UI_RebindInput::CallBound(const std::string& call, int) {
    // Maps the call names a button may use to methods without arguments; the integer argument is
    // ignored.
    static constexpr std::pair<const char*, void (VEKO_UI_RebindInput::*)()> table[] = {
        {"StartInteractiveRebind", &VEKO_UI_RebindInput::StartInteractiveRebind},
        {"ResetToDefault", &VEKO_UI_RebindInput::ResetToDefault},
    };
    return CallFromTable(*this, table, call);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UI_RebindInput, platform::Component) {
    using R = VEKO_UI_RebindInput;
    t.field("actionReference", &R::m_Action);
    t.field("bindingId", &R::m_BindingId);
    t.field("displayStringOptions", &R::m_DisplayStringOptions);
    t.field("actionLabel", &R::m_ActionLabel);
    t.field("bindingText", &R::m_BindingText);
    t.field("rebindOverlay", &R::m_RebindOverlay);
    t.field("rebindPrompt", &R::m_RebindText);
}
