#pragma once
// The countdown level: a clock from T × 1.44 down to 0 (scaled time), a guide
// arrow `cameraHeight` m above the car turning toward the destination at
// `rotationSpeed` degrees per second, the distance label in metres, and the
// result: used time within T gives 3 stars (bonus 200), within T × 1.2 two
// (100), later one (0); running out fails the level. Either end pauses the
// game once; the car's engine keeps running.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Color.h"

#include <string>

namespace platform::ui {
class Text;
}

class CountdownSettings;

class CountdownManager : public platform::Component {
    PLATFORM_COMPONENT(CountdownManager)
public:
    static constexpr const char* kDestinationTag = "CountdownDestination";
    static constexpr float kRedZone = 10.0f;          // s left from which the clock pulses red
    static constexpr float kMinHorizontalSq = 0.001f; // m²: closer than this the arrow keeps its heading
    static constexpr float kArrowPitch = 260.0f;      // degrees of the arrow model's tilt
    static constexpr float kArrowYawOffset = 180.0f;  // degrees: the model points backwards

    void LevelFinished();

    // "mm:ss:hh" of a clock value, and its colour at a game time.
    static std::string ClockText(float seconds);
    static platform::Color ClockColor(float seconds, float gameTime);
    // Stars and bonus of an arrival after `used` seconds of a level of three-star time T.
    static int StarsFor(float used, float T);

    float CurrentTime() const { return currentTime; }
    float TimeRemaining() const { return timeRemaining; }
    int WinStars() const { return winStars; }
    int Bonus() const { return bonus; }

    // ---- scene data --------------------------------------------------------------
    platform::Ref<CountdownSettings> countdownSettings;
    platform::Ref<platform::Object> arrow;
    platform::Ref<platform::Object> targetDestination;
    float rotationSpeed = 180.0f; // degrees/s
    float cameraHeight = 2.0f;    // m above the car
    platform::Ref<platform::ui::Text> distanceTarget;
    platform::Ref<platform::ui::Text> yourTime;

    // ---- state ---------------------------------------------------------------------
    platform::Ref<platform::Object> target; // the player car
    float currentTime = 0.0f;               // s left
    bool isTimeRunning = false;
    int winStars = 0;
    float timeRemaining = 0.0f; // s left at the arrival
    int bonus = 0;              // coins

protected:
    void onStart() override;
    void onFrame() override;

private:
    void ArrowStep();
    void ClockStep();
    void Display();
    void OutOfTime();
};
