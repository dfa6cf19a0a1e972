#pragma once
// The parking level: a clock of T x 1.2 x 1.2 seconds (T from the active
// level's ParkingSettings), the 2 s hold inside the spot with its slider,
// the spot colour, the stars and the end of the level. All times are scaled
// game time in seconds. The level ends exactly once, by the hold completing
// while the clock runs, by time over, or by a contact reported from outside
// (TryEnd); after that nothing finishes or fails it again. Every end stops
// the player car's engine; the game is paused only when an end panel shows.

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Color.h"
#include "platform/time/Routine.h"

#include <string>

namespace platform {
class Collider;
class Material;
namespace ui {
class Slider;
class Text;
} // namespace ui
} // namespace platform

class ParkingSettings;
class VEKO_CarController;

class ParkingManager : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(ParkingManager)
public:
    static constexpr float parkingHoldTime = 2.0f; // s the car must stay inside

    // ---- from the spot and the contact check ------------------------------------
    void ParkingEntered();
    void ParkingExited();
    void StopTime();
    // Marks the level ended; false when it had already ended.
    bool TryEnd();
    bool LevelEnded() const { return m_ended; }

    // ---- for scene bindings --------------------------------------------------------
    void StartTime();
    void ResetTime();
    float GetElapsedTime() const { return ElapsedTime(); }
    float GetRemainingTime() const { return RemainingTime(); }
    void OnCarEnteredParking(platform::Object* car, platform::Collider* spot);

    // ---- derived times, s (0 without settings) -------------------------------------
    float Time3Stars() const;
    float Time2Stars() const;
    float Time1Star() const;
    float TotalLevelTime() const { return Time1Star(); }
    float ElapsedTime() const { return elapsedTime; }
    float RemainingTime() const;
    int Income() const;
    bool IsTimeRunning() const { return m_timeRunning; }
    bool IsHolding() const { return m_hold != 0; }
    // 3 up to T, 2 up to T x 1.2, else 1.
    int CalculateStars() const;
    static int BonusFor(int stars);
    // "mm:ss" of a remaining time, rounded to the millisecond first.
    static std::string FormatClock(float seconds);

    platform::Ref<ParkingSettings> parkingSettings;
    platform::Ref<platform::ui::Text> numberOfTime;
    platform::Ref<platform::ui::Slider> parkingSlider;
    platform::Material* parkingMaterial = nullptr; // spot markings; shared, outlives the scene
    platform::Color normalParkingColor{0, 0, 1, 1}; // no car inside
    platform::Color validParkingColor{0, 1, 0, 1};  // a car inside
    float elapsedTime = 0.0f;                       // s since the start
    bool timeOverTriggered = false;
    platform::Ref<VEKO_CarController> carController;
    platform::Ref<platform::Collider> parkingCollider;
    platform::Ref<platform::Object> currentCar;

protected:
    void onStart() override;
    void onFrame() override;
    void onDestroy() override;

private:
    void StartHold();
    void StopHold();
    void SetSlider(float value, bool shown);
    void SetSpotColor(const platform::Color& color);
    void UpdateClockDisplay();
    void TimeOver();
    void FinishParkingLevel();
    platform::Routine Hold();

    bool m_timeRunning = false;
    bool m_ended = false;
    platform::RoutineId m_hold = 0;
};

// Stops the car's engine at once and, when a panel is on screen, pauses the
// game; shared by every end of a parking level.
void ParkingEndGame(VEKO_CarController* car, bool panelShown);
