#pragma once
// A side menu whose selected button slides out to activeX while the
// others rest at normalX (horizontal anchored positions, canvas units).
// A slide eases towards its target each frame, by frame time x animSpeed
// of the remaining distance, and snaps within 0.1.

#include "IButtonCallTarget.h"

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/time/Routine.h"

#include <vector>

namespace platform::ui {
class RectTransform;
}

class SideMenuController : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(SideMenuController)
public:
    struct MenuButton {
        platform::Ref<platform::ui::RectTransform> rect;
        bool isDefaultActive = false;
    };
    static constexpr float SNAP_DISTANCE = 0.1f; // canvas units

    void SelectButton(int index);
    static void SetX(platform::ui::RectTransform& rect, float x);
    bool CallBound(const std::string& call, int argument) override;

    std::vector<MenuButton> buttons;
    float activeX = 30.0f;  // canvas units
    float normalX = 0.0f;   // canvas units
    float animSpeed = 10.0f; // 1/s
    int currentIndex = -1;  // none selected

    // Slides running now.
    size_t runningSlides() const;

protected:
    void onStart() override;

private:
    platform::Routine AnimateX(platform::Ref<platform::ui::RectTransform> rect, float target);
    void Slide(int index, float target);
    std::vector<platform::RoutineId> m_slides;
};
