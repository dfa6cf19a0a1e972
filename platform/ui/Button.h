#pragma once
// Button: raises onClick on a click (or a submit) while interactable.

#include "platform/core/Event.h"
#include "platform/ui/Selectable.h"

namespace platform::ui {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
    PLATFORM_COMPONENT(Button)
public:
    Event<> onClick;

    void onPointerClick(PointerEventData&) override {
        if (takePressBegun()) press();
    }
    void onSubmit(BaseEventData&) override { press(); }

private:
    void press() {
        if (isActiveAndEnabled() && isInteractable()) onClick.raise();
    }
};

} // namespace platform::ui
