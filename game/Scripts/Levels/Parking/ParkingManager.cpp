/*
 * Runs a parking level's clock, the hold in the spot and the level's end. onFrame adds scaled time
 * up to TotalLevelTime, while ParkingEntered and ParkingExited start and stop the Hold routine
 * that fills the slider. Time running out, a completed hold and a crash reported by
 * ParkingCollisionDetector compete to end the level: the first to get true from TryEnd asks for
 * its panel and calls ParkingEndGame. Without a ParkingSettings in the scene, onStart leaves the
 * level idle.
 */
#include "Levels/Parking/ParkingManager.h"

#include "Levels/Parking/ParkingSettings.h"
#include "Manager/VEKO_SceneManager.h"
#include "SingleplayerManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/render/Material.h"
#include "platform/time/Time.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// The engine is cut in either case; time and audio stop only when a panel is up.
void ParkingEndGame(VEKO_CarController* car, bool panelShown) {
    if (car) car->KillEngine();
    if (!panelShown) {
        // A paused game without a panel has no way out.
        platform::Log::warning("ParkingManager: no end panel to show; the game is left running.");
        return;
    }
    platform::Time::setTimeScale(0.0f);
    platform::AudioListener::setPaused(true);
}

namespace {
SingleplayerManager* Controller() { return platform::Runtime::current().findFirstOfType<SingleplayerManager>(); }
} // namespace

float ParkingManager::Time3Stars() const { return parkingSettings.get() ? parkingSettings->levelTime : 0.0f; }

float ParkingManager::Time2Stars() const {
    return parkingSettings.get() ? parkingSettings->levelTime * ParkingSettings::kStarStep : 0.0f;
}

float ParkingManager::Time1Star() const {
    return parkingSettings.get() ? parkingSettings->levelTime * ParkingSettings::kStarStep * ParkingSettings::kStarStep
                                 : 0.0f;
}

float ParkingManager::RemainingTime() const { return std::max(TotalLevelTime() - elapsedTime, 0.0f); }

int ParkingManager::Income() const { return parkingSettings.get() ? parkingSettings->income : 0; }

// The limits are inclusive: with levelTime 60, exactly 60 s still earns 3 stars. Anything past
// Time2Stars earns 1, since running out of time is handled by TimeOver.
int ParkingManager::CalculateStars() const {
    if (elapsedTime <= Time3Stars()) return 3;
    if (elapsedTime <= Time2Stars()) return 2;
    return 1;
}

int ParkingManager::BonusFor(int stars) { return stars >= 3 ? 200 : stars == 2 ? 100 : 0; }

std::string ParkingManager::FormatClock(float seconds) {
    // Rounded to milliseconds, then cut to whole seconds: 65.4 s gives 65400 and "01:05", while
    // 59.9996 s rounds to 60000 and shows "01:00".
    const long millis = std::lround(std::max(seconds, 0.0f) * 1000.0);
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", millis / 60000, (millis / 1000) % 60);
    return text;
}

void ParkingManager::onStart() {
    parkingSettings = platform::Runtime::current().findFirstOfType<ParkingSettings>();
    if (VEKO_SceneManager* scene = VEKO_SceneManager::Existing()) carController = scene->activePlayerVehicle;
    SetSpotColor(normalParkingColor);
    SetSlider(0.0f, false);
    // The colour and slider are reset above this test, so an idle scene starts clean too.
    if (!parkingSettings.get()) return; // idle: no level is on
    elapsedTime = 0.0f;
    timeOverTriggered = false;
    m_timeRunning = true;
    UpdateClockDisplay();
}

void ParkingManager::onFrame() {
    if (!m_timeRunning) return;
    elapsedTime += platform::Time::deltaTime();
    const float total = TotalLevelTime();
    if (elapsedTime >= total) {
        // Held at the total so the remaining time is exactly 0. The flag limits TimeOver to one
        // call until ResetTime clears it.
        elapsedTime = total;
        if (!timeOverTriggered) {
            timeOverTriggered = true;
            TimeOver();
            return;
        }
    }
    UpdateClockDisplay();
}

void ParkingManager::onDestroy() {
    StopHold();
    SetSpotColor(normalParkingColor);
}

void ParkingManager::UpdateClockDisplay() {
    if (platform::ui::Text* t = numberOfTime.get()) t->text = FormatClock(RemainingTime());
}

// Claims the end of the level. Only the first caller gets true, and a caller must show a panel or
// stop the game only then. ResetTime does not give the claim back.
bool ParkingManager::TryEnd() {
    if (m_ended) return false;
    m_ended = true;
    return true;
}

void ParkingManager::StopTime() { m_timeRunning = false; }

// Does nothing once the level has ended, so ResetTime cannot set an ended level's clock running.
void ParkingManager::StartTime() {
    if (parkingSettings.get() && !m_ended) m_timeRunning = true;
}

void ParkingManager::ResetTime() {
    elapsedTime = 0.0f;
    timeOverTriggered = false;
    StartTime();
    UpdateClockDisplay();
}

// Clock and hold stop before the claim, so they stop even when another end came first.
void ParkingManager::TimeOver() {
    StopTime();
    StopHold();
    UpdateClockDisplay();
    if (!TryEnd()) return;
    SingleplayerManager* controller = Controller();
    const bool shown = controller && controller->ShowLevelFailed();
    ParkingEndGame(carController.get(), shown);
}

void ParkingManager::FinishParkingLevel() {
    // The clock is tested first: a hold that completes while it is stopped must not use up the one
    // claim.
    if (!m_timeRunning || !TryEnd()) return;
    StopTime();
    const int stars = CalculateStars();
    SingleplayerManager* controller = Controller();
    const bool shown = controller && controller->ShowLevelFinish(stars, Income(), BonusFor(stars));
    ParkingEndGame(carController.get(), shown);
}

// ---- the spot -----------------------------------------------------------------------

void ParkingManager::ParkingEntered() {
    if (m_ended) return;
    SetSpotColor(validParkingColor);
    // Each entering collider restarts the timer: with entries at 0 s and 0.5 s, the hold counts
    // from 0.5 s.
    StartHold();
}

// Not guarded by m_ended, so leaving the spot clears its colour and slider even after the end.
void ParkingManager::ParkingExited() {
    SetSpotColor(normalParkingColor);
    StopHold();
    SetSlider(0.0f, false);
}

void ParkingManager::OnCarEnteredParking(platform::Object* car, platform::Collider* spot) {
    if (!m_timeRunning || !car || !spot) return;
    currentCar = car;
    parkingCollider = spot;
    SetSpotColor(validParkingColor);
    // Unlike ParkingEntered, this keeps the progress of a hold already running.
    if (!IsHolding()) StartHold();
}

void ParkingManager::StartHold() {
    SetSlider(0.0f, true);
    // The old routine goes first: once m_hold is overwritten it could no longer be stopped, and
    // two holds would drive the slider.
    StopHold();
    m_hold = startRoutine(Hold());
}

void ParkingManager::StopHold() {
    if (m_hold) stopRoutine(m_hold);
    m_hold = 0;
}

// Counts scaled time, so a pause freezes the hold. With parkingHoldTime 2 and frames of 0.5 s the
// slider shows 0.25, 0.5, 0.75 and 1, and the level finishes one frame later. A time of 0 skips
// the loop and its division.
platform::Routine ParkingManager::Hold() {
    float timer = 0.0f;
    while (timer < parkingHoldTime) {
        timer += platform::Time::deltaTime();
        SetSlider(std::clamp(timer / parkingHoldTime, 0.0f, 1.0f), true);
        co_await platform::NextFrame{};
    }
    SetSlider(1.0f, false);
    // Cleared before finishing, so nothing called from here tries to stop the routine it is
    // running in.
    m_hold = 0;
    FinishParkingLevel();
}

// The slider is optional; without one the hold still runs.
void ParkingManager::SetSlider(float value, bool shown) {
    platform::ui::Slider* slider = parkingSlider.get();
    if (!slider) return;
    slider->setValue(value);
    slider->object().setActive(shown);
}

void ParkingManager::SetSpotColor(const platform::Color& color) {
    if (parkingMaterial) parkingMaterial->setColor(color);
}

PLATFORM_REGISTER_COMPONENT(ParkingManager, VEKO_GenericComponent) {
    t.field("numberOfTime", &ParkingManager::numberOfTime);
    t.field("parkingSlider", &ParkingManager::parkingSlider);
    t.field("parkingMaterial", &ParkingManager::parkingMaterial);
    t.field("normalParkingColor", &ParkingManager::normalParkingColor);
    t.field("validParkingColor", &ParkingManager::validParkingColor);
}
