/*
 * Runs the countdown level. onStart finds the car, settings and destination, and starts the clock
 * only if settings exist; each frame then moves the guide arrow and counts the clock down. The
 * level ends through OutOfTime, when the clock reaches 0, or LevelFinished, called by the
 * destination trigger. Both test and clear isTimeRunning, so whichever comes first shuts out the
 * other.
 */
#include "CountdownManager.h"

#include "CountdownSettings.h"
#include "Levels/ILevelEndPanel.h"
#include "Levels/LevelCoins.h"
#include "Levels/LevelPause.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Quat.h"
#include "platform/math/Scalar.h"
#include "platform/time/Time.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <cstdio>

using platform::Object;
using platform::Vec3;

namespace {
constexpr const char* kNoPanel = "CountdownManager: SingleplayerManager nu a fost găsit.";
} // namespace

// Each part is rounded down: 75.5 s gives 1 minute, 15 seconds and 50 hundredths, shown as
// "01:15:50". Expects a value of 0 or more, which ClockStep ensures by clamping before display.
std::string CountdownManager::ClockText(float t) {
    const int minutes = static_cast<int>(std::floor(t / 60.0f));
    const int seconds = static_cast<int>(std::floor(std::fmod(t, 60.0f)));
    const int hundredths = static_cast<int>(std::floor(std::fmod(t * 100.0f, 100.0f)));
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", minutes, seconds, hundredths);
    return buffer;
}

platform::Color CountdownManager::ClockColor(float t, float gameTime) {
    if (t > kRedZone) return platform::Color::white();
    // The wave goes from 0 to 1 and back once per second of game time: white at 0 s, half red at
    // 0.25 s, full red at 0.5 s, white again at 1 s.
    const float w = platform::math::pingPong(gameTime * 2.0f, 1.0f);
    return platform::Color(1.0f, 1.0f - w, 1.0f - w, 1.0f);
}

// With T = 50, an arrival after 50 s gets three stars, after 55 s two (the limit is 60 s), and
// after 65 s one.
int CountdownManager::StarsFor(float used, float T) {
    if (used <= T) return 3;
    if (used <= T * CountdownSettings::kStarStep) return 2;
    return 1;
}

void CountdownManager::onStart() {
    // Only an existing scene manager: a lookup must not create one.
    if (VEKO_SceneManager* scene = VEKO_SceneManager::Existing(); !scene) {
        platform::Log::warning("CountdownManager: VEKO_SceneManager.Instance nu a fost găsit.");
    } else if (VEKO_CarController* car = scene->activePlayerVehicle.get(); !car) {
        platform::Log::warning("CountdownManager: activePlayerVehicle nu a fost găsit.");
    } else {
        // A missing car only leaves the arrow and distance label idle; the clock below does not
        // depend on it.
        target = &car->object();
    }
    platform::Runtime& runtime = platform::Runtime::current();
    // A settings object assigned in the scene takes precedence over the search.
    if (!countdownSettings.get()) {
        countdownSettings = runtime.findFirstOfType<CountdownSettings>();
        if (!countdownSettings.get()) platform::Log::warning("CountdownManager: CountdownSettings nu a fost găsit.");
    }
    targetDestination = runtime.findWithTag(kDestinationTag);
    if (!targetDestination.get())
        platform::Log::warning("CountdownManager: Nu a fost găsit niciun obiect cu tag-ul CountdownDestination.");
    if (CountdownSettings* settings = countdownSettings.get()) {
        isTimeRunning = true;
        // Starts at the one-star time, the longest allowance, so any arrival before 0 earns at
        // least one star.
        currentTime = settings->Time1Star();
        Display();
    }
}

void CountdownManager::onFrame() {
    ArrowStep();
    ClockStep();
}

void CountdownManager::ArrowStep() {
    Object* car = target.get();
    Object* pointer = arrow.get();
    Object* destination = targetDestination.get();
    if (!car || !pointer || !destination) return;
    const Vec3 from = car->position();
    const Vec3 to = destination->position();
    // The position follows the car at once; only the turn below is smoothed.
    pointer->setPosition(from + Vec3(0, cameraHeight, 0));
    const float dx = to.x - from.x, dz = to.z - from.z;
    // With almost no horizontal offset the direction has no meaningful angle, and the arrow would
    // swing about.
    if (dx * dx + dz * dz > kMinHorizontalSq) {
        // The arguments are x then z, so yaw is measured from the +z axis: a destination straight
        // along +x gives 90 degrees, and 270 with the model's offset.
        const float yaw = std::atan2(dx, dz) * platform::math::RAD2DEG;
        const platform::Quat wanted = platform::Quat::euler(kArrowPitch, yaw + kArrowYawOffset, 0.0f);
        // Limits the turn per frame: 180 degrees/s over a 0.02 s frame allows 3.6 degrees.
        pointer->setRotation(platform::Quat::rotateTowards(pointer->rotation(), wanted, rotationSpeed * platform::Time::deltaTime()));
    }
    // Uses the full 3D distance, so a height difference counts here though the arrow's heading
    // ignores it.
    if (platform::ui::Text* label = distanceTarget.get())
        label->text = std::to_string(static_cast<int>(std::nearbyint(Vec3::distance(from, to)))) + " m";
}

void CountdownManager::ClockStep() {
    if (!isTimeRunning || !countdownSettings.get()) return;
    currentTime -= platform::Time::deltaTime();
    if (currentTime > 0.0f) {
        Display();
        return;
    }
    // Clamped before Display, so an overshoot such as -0.01 s never reaches the label.
    currentTime = 0.0f;
    Display();
    OutOfTime();
}

void CountdownManager::Display() {
    platform::ui::Text* label = yourTime.get();
    if (!label) return;
    label->text = ClockText(currentTime);
    label->color = ClockColor(currentTime, platform::Time::time());
}

void CountdownManager::OutOfTime() {
    if (!isTimeRunning) return;
    // Cleared before the pause and the panel, so a late arrival finds the clock stopped and
    // LevelFinished returns.
    isTimeRunning = false;
    currentTime = 0.0f;
    Display();
    LevelPause::Pause();
    if (ILevelEndPanel* panel = platform::Runtime::current().findFirstOfType<ILevelEndPanel>())
        panel->ShowLevelFailed();
    else
        platform::Log::warning(kNoPanel);
}

void CountdownManager::LevelFinished() {
    if (!isTimeRunning) return;
    isTimeRunning = false;
    LevelPause::Pause();
    if (CountdownSettings* settings = countdownSettings.get()) {
        // The clock counts down, so used time is the start value minus what is left: with T = 100
        // it starts at 144, and 30 s left means 114 s used, two stars.
        const float used = settings->Time1Star() - currentTime;
        winStars = StarsFor(used, settings->Time3Stars());
        bonus = LevelCoins::StarBonus(winStars);
        timeRemaining = currentTime;
    }
    // Without settings the panel is given no income, and winStars and bonus keep their previous
    // values.
    const int income = countdownSettings.get() ? countdownSettings.get()->Income() : 0;
    if (ILevelEndPanel* panel = platform::Runtime::current().findFirstOfType<ILevelEndPanel>())
        panel->ShowLevelFinish(winStars, income, bonus);
    else
        platform::Log::warning(kNoPanel);
}

PLATFORM_REGISTER_COMPONENT(CountdownManager, platform::Component) {
    t.field("countdownSettings", &CountdownManager::countdownSettings);
    t.field("arrow", &CountdownManager::arrow);
    t.field("rotationSpeed", &CountdownManager::rotationSpeed);
    t.field("cameraHeight", &CountdownManager::cameraHeight);
    t.field("distanceTarget", &CountdownManager::distanceTarget);
    t.field("yourTime", &CountdownManager::yourTime);
}
