#pragma once
// A small animator: named states, each a clip of property tracks (keyed
// curves over seconds). The default state plays from its start whenever the
// animator is enabled; play() switches state. A clip that does not loop
// holds its last values.
//
// Track targets: `path` is a child path below the animator's object ("" for
// the object itself); `property` is one of
//   "alpha" (CanvasGroup), "color.r" / ".g" / ".b" / ".a" (Graphic),
//   "fillAmount" (Image), "anchoredPosition.x" / ".y", "sizeDelta.x" / ".y"
//   (RectTransform, canvas units), "rotation" (local z, degrees),
//   "scale.x" / ".y" / ".z", "active" (shown while the value is >= 0.5).

#include "platform/core/Component.h"
#include "platform/math/Curve.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

struct AnimationTrack {
    std::string path;
    std::string property;
    Curve curve; // time in s since the clip started
};

struct AnimationClip {
    std::string name;
    float length = 1.0f; // s
    bool loop = false;
    std::vector<AnimationTrack> tracks;
};

class Animator : public Component {
    PLATFORM_COMPONENT(Animator)
public:
    std::vector<AnimationClip> states;
    std::string defaultState; // empty: the first state
    float speed = 1.0f;
    bool unscaledTime = false; // advance in real time (menus while paused)

    // Starts a state at a fraction of its length; false (logged) when unknown.
    bool play(std::string_view state, float normalizedTime = 0.0f);
    void restartDefaultState();
    const std::string& currentState() const { return m_current; }
    float normalizedTime() const; // 0..1 (may exceed 1 for a finished clip: time / length)
    bool isPlaying() const;

    // Sets one animatable property of an object; false when it has no such property.
    static bool applyProperty(Object& target, std::string_view property, float value);

    void onEnable() override;
    void onFrame() override;

private:
    const AnimationClip* clip() const;
    void evaluate();

    std::string m_current;
    float m_time = 0; // s into the current clip
    std::vector<std::string> m_warned; // tracks already reported as unbound
};

} // namespace platform::ui
