#pragma once
// The checkpoint level's segment clock: every segment between two circles
// must be driven within `timeCheckpoint` s (scaled time), shown on a slider
// that fades green → yellow → red. Each segment scores 3, 2, 1 or 0 for using
// at most a quarter, half, three quarters or more of its time; the level's
// score is the mean rounded half to even. Running out of a segment's time
// fails the level once: the car's engine stops and the game pauses.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Color.h"

#include <vector>

namespace platform::ui {
class Image;
class Slider;
class Text;
} // namespace platform::ui

class CheckpointLevel;
class VEKO_CarController;

class CheckpointManager : public platform::Component {
    PLATFORM_COMPONENT(CheckpointManager)
public:
    static constexpr platform::Color kGreen = platform::Color(0, 1, 0, 1);
    static constexpr platform::Color kYellow = platform::Color(1, 0.92156863f, 0.015686275f, 1);
    static constexpr platform::Color kRed = platform::Color(1, 0, 0, 1);

    void CheckpointAddTime();
    void CheckpointFinish();
    int GetFinalCheckpointScore() const;
    void StopTime() { m_isTimeRunning = false; }
    bool IsTimeRunning() const { return m_isTimeRunning; }
    // Time over ran: the level has failed and can no longer finish.
    bool HasFailed() const { return m_failed; }
    int Income() const { return income; }

    // Score of a segment driven in t seconds out of an allowance L.
    static int SegmentScore(float t, float L);
    // Mean of the scores rounded half to even; 0 without scores.
    static int MeanScore(const std::vector<int>& scores);
    // Slider colour at a fill fraction v (0..1).
    static platform::Color SliderColor(float v);

    // ---- scene data --------------------------------------------------------------
    platform::Ref<platform::ui::Slider> sliderTime;
    platform::Ref<platform::ui::Text> numberOfCheckpoint;
    platform::Ref<platform::ui::Text> allCheckpoint;
    float timeCheckpoint = 5.0f; // s per segment
    int income = 500;            // coins at the finish

    // ---- state -------------------------------------------------------------------
    platform::Ref<CheckpointLevel> checkpointLevel;
    platform::Ref<VEKO_CarController> carController;
    platform::Ref<platform::ui::Image> sliderImage;
    float elapsedTime = 0.0f; // s in the current segment
    bool timeOverTriggered = false;
    std::vector<int> checkpointScores;

protected:
    void onStart() override;
    void onFrame() override;

private:
    void UpdateCounterTexts();
    void UpdateSliderColor();
    void TimeOver();

    bool m_isTimeRunning = false;
    bool m_failed = false;
};
