#pragma once
// The course of the active checkpoint level: the direct children, in order,
// of the object tagged "CheckCircle". Only the circle to reach next is on;
// a reached circle fades out over 0.15 s (scaled time). The last child is the
// finish and is handled by its own trigger.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <vector>

class CheckpointManager;

class CheckpointLevel : public platform::Component {
    PLATFORM_COMPONENT(CheckpointLevel)
public:
    static constexpr const char* kCourseTag = "CheckCircle";
    static constexpr float kFadeTime = 0.15f; // s

    void OnCheckpointReached(platform::Object& circle);
    // Circles of the course, the finish included.
    int CircleCount() const { return static_cast<int>(checkpointCircle.size()); }

    platform::Ref<CheckpointManager> checkpointManager;
    std::vector<platform::Ref<platform::Object>> checkpointCircle;
    int currentCheckpointIndex = 0; // the circle to reach next = circles passed

protected:
    void onCreate() override;

private:
    platform::Routine FadeOut(platform::Ref<platform::Object> circle);
};
