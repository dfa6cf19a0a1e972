/*
 * Runs the segment clock and collects the scores. onFrame counts elapsedTime up against
 * timeCheckpoint and drives the slider; CheckpointLevel calls CheckpointAddTime at each accepted
 * circle to score the segment and restart the clock, while the finish trigger calls
 * CheckpointFinish to score the last one and stop it. If the allowance runs out first, TimeOver
 * sets m_failed, after which neither call adds a score.
 */
#include "CheckpointManager.h"

#include "CheckpointLevel.h"
#include "Levels/ILevelEndPanel.h"
#include "Levels/LevelPause.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Scalar.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <string>

using platform::Color;

// Limits are inclusive: with L = 5, 1.25 s scores 3, 2 s (0.4 of the time) scores 2, and 4 s
// scores 0. An allowance of zero or less scores 0 rather than dividing by it.
int CheckpointManager::SegmentScore(float t, float L) {
    if (L <= 0.0f) return 0;
    const float r = t / L;
    if (r <= 0.25f) return 3;
    if (r <= 0.5f) return 2;
    if (r <= 0.75f) return 1;
    return 0;
}

int CheckpointManager::MeanScore(const std::vector<int>& scores) {
    if (scores.empty()) return 0;
    float sum = 0.0f;
    for (int s : scores) sum += static_cast<float>(s);
    // Scores 3 and 2 average 2.5 and give 2, while 2 and 1 average 1.5 and also give 2.
    return static_cast<int>(std::nearbyint(sum / static_cast<float>(scores.size()))); // ties to even
}

// Two blends meeting at yellow, each half of the range stretched to 0..1: v = 0.75 is midway
// between yellow and green, v = 0.25 midway between red and yellow.
Color CheckpointManager::SliderColor(float v) {
    if (v > 0.5f) return Color::lerp(kYellow, kGreen, platform::math::clamp01((v - 0.5f) * 2.0f));
    return Color::lerp(kRed, kYellow, platform::math::clamp01(v * 2.0f));
}

void CheckpointManager::onStart() {
    checkpointLevel = platform::Runtime::current().findFirstOfType<CheckpointLevel>();
    // Leaving here keeps m_isTimeRunning false, so onFrame does nothing and the level cannot time
    // out.
    if (!checkpointLevel.get()) return; // no course: the manager stays idle
    if (platform::ui::Slider* slider = sliderTime.get()) {
        slider->setMaxValue(timeCheckpoint);
        slider->setValue(timeCheckpoint);
        // The fill's image is what UpdateSliderColor tints; without it the slider still moves but
        // keeps its colour.
        if (platform::ui::RectTransform* fill = slider->fillRect.get())
            sliderImage = fill->object().getComponent<platform::ui::Image>();
    }
    UpdateCounterTexts();
    if (VEKO_SceneManager* scene = VEKO_SceneManager::Existing()) carController = scene->activePlayerVehicle;
    elapsedTime = 0.0f;
    timeOverTriggered = false;
    m_isTimeRunning = true;
    UpdateSliderColor();
}

void CheckpointManager::onFrame() {
    if (!m_isTimeRunning) return;
    elapsedTime += platform::Time::deltaTime();
    float left = timeCheckpoint - elapsedTime;
    if (left <= 0.0f) {
        if (!timeOverTriggered) {
            timeOverTriggered = true;
            TimeOver();
        }
        // On the frame that fails the level, the slider is still written once, at exactly 0.
        left = 0.0f;
    }
    if (platform::ui::Slider* slider = sliderTime.get()) slider->setValue(left);
    UpdateSliderColor();
}

void CheckpointManager::UpdateCounterTexts() {
    const CheckpointLevel* level = checkpointLevel.get();
    if (!level) return;
    if (platform::ui::Text* passed = numberOfCheckpoint.get()) passed->text = std::to_string(level->currentCheckpointIndex);
    if (platform::ui::Text* all = allCheckpoint.get()) all->text = "/" + std::to_string(level->CircleCount());
}

void CheckpointManager::UpdateSliderColor() {
    platform::ui::Image* image = sliderImage.get();
    const platform::ui::Slider* slider = sliderTime.get();
    // An empty range is skipped because the fill fraction divides by maxValue.
    if (!image || !slider || slider->maxValue() <= 0.0f) return;
    image->color = SliderColor(slider->value() / slider->maxValue());
}

// Stops the clock first, so onFrame returns early from the next frame on and this runs once per
// failure.
void CheckpointManager::TimeOver() {
    m_isTimeRunning = false;
    m_failed = true;
    if (VEKO_CarController* car = carController.get()) car->KillEngine();
    LevelPause::Pause();
    if (ILevelEndPanel* panel = platform::Runtime::current().findFirstOfType<ILevelEndPanel>())
        panel->ShowLevelFailed();
    else
        platform::Log::warning("CheckpointManager: SingleplayerManager nu a fost găsit.");
}

void CheckpointManager::CheckpointAddTime() {
    if (m_failed) return;
    // Scored before elapsedTime is reset, since the score is the time used in the segment just
    // ended.
    checkpointScores.push_back(SegmentScore(elapsedTime, timeCheckpoint));
    elapsedTime = 0.0f;
    timeOverTriggered = false;
    if (platform::ui::Slider* slider = sliderTime.get()) slider->setValue(timeCheckpoint);
    // Relies on CheckpointLevel having already advanced its index, so the counter includes the
    // circle just passed.
    UpdateCounterTexts();
    UpdateSliderColor();
}

// Unlike CheckpointAddTime it leaves elapsedTime alone and stops the clock, so no time over can
// follow the finish.
void CheckpointManager::CheckpointFinish() {
    if (m_failed) return;
    checkpointScores.push_back(SegmentScore(elapsedTime, timeCheckpoint));
    m_isTimeRunning = false;
}

int CheckpointManager::GetFinalCheckpointScore() const { return MeanScore(checkpointScores); }

PLATFORM_REGISTER_COMPONENT(CheckpointManager, platform::Component) {
    t.field("sliderTime", &CheckpointManager::sliderTime);
    t.field("numberOfCheckpoint", &CheckpointManager::numberOfCheckpoint);
    t.field("allCheckpoint", &CheckpointManager::allCheckpoint);
    t.field("timeCheckpoint", &CheckpointManager::timeCheckpoint);
    t.field("income", &CheckpointManager::income);
}
