#pragma once
// Fades a button's label toward targetTextColor while the pointer is over
// it and back to its own colour after, by speed x frame time of the way
// each frame.

#include "Base/VEKO_UIComponent.h"

#include "platform/math/Color.h"
#include "platform/ui/Animator.h"
#include "platform/ui/EventData.h"
#include "platform/ui/Text.h"

class VEKO_UI_ButtonTextHighlighter : public VEKO_UIComponent,
                                      public platform::ui::IPointerEnterHandler,
                                      public platform::ui::IPointerExitHandler {
    PLATFORM_COMPONENT(VEKO_UI_ButtonTextHighlighter)
public:
    platform::Ref<platform::ui::Text> text;           // first label among the children
    platform::Ref<platform::ui::Animator> animator;   // first animator among the children
    platform::Color defaultTextColor{1, 1, 1, 1};      // the label's colour at creation
    platform::Color targetTextColor{0, 0, 0, 1};
    bool hovering = false;
    float speed = 10.0f; // fraction of the way per second

    void onPointerEnter(platform::ui::PointerEventData&) override;
    void onPointerExit(platform::ui::PointerEventData&) override { hovering = false; }

protected:
    void onCreate() override;
    void onEnable() override { Reset(); }
    void onDisable() override { Reset(); }
    void onFrame() override;

private:
    void Reset();
};
