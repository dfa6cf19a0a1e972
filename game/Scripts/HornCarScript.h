#pragma once
// The horn button of the driving HUD: hornCar is set while the button is
// held (pointer down to up) or while the "Optional/Horn" action is pressed.
// The horn belongs to the player's car only: SoundsHorn is what a car's
// audio asks each update, and it is false for every other car.

#include "platform/core/Component.h"
#include "platform/ui/EventData.h"

class VEKO_CarController;

class HornCarScript : public platform::Component,
                      public platform::ui::IPointerDownHandler,
                      public platform::ui::IPointerUpHandler {
    PLATFORM_COMPONENT(HornCarScript)
public:
    static constexpr const char* HORN_ACTION = "Optional/Horn";

    bool hornCar = false;

    void PressHornCar();
    void ReleaseHornCar();

    // The first horn button of the scene, looked up once per car by its audio.
    static HornCarScript* FindFirst();
    // True while this button sounds the horn of that car: held, and the car
    // is the player's.
    bool SoundsHorn(const VEKO_CarController* car) const;

    void onPointerDown(platform::ui::PointerEventData&) override { PressHornCar(); }
    void onPointerUp(platform::ui::PointerEventData&) override { ReleaseHornCar(); }

protected:
    void onDisable() override;
    void onFrame() override;

private:
    bool m_buttonHeld = false;
    bool m_keyHeld = false;
};
