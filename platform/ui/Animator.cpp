/*
 * Plays keyed clips on an object and its descendants by writing curve values into named
 * properties. play() selects a state by name and sets m_time, onFrame() advances that time, and
 * both end in evaluate(), which samples the tracks and passes each value to applyProperty(). The
 * current clip is kept as a name and looked up again on each use, so no pointer into states is
 * held between calls.
 */
#include "platform/ui/Animator.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace platform::ui {

namespace {
constexpr float kActiveThreshold = 0.5f;

// The suffix includes its dot; a bare "sizeDelta" leaves an empty suffix and returns false.
bool setAxis(Vec2& v, std::string_view suffix, float value) {
    if (suffix == ".x") v.x = value;
    else if (suffix == ".y") v.y = value;
    else return false;
    return true;
}
} // namespace

// Returns false when the property is unknown or the target lacks the component it needs, which
// evaluate() turns into a warning.
bool Animator::applyProperty(Object& target, std::string_view property, float value) {
    auto startsWith = [&](std::string_view prefix) { return property.substr(0, prefix.size()) == prefix; };
    if (property == "active") {
        const bool active = value >= kActiveThreshold;
        // Curves are applied every frame, so setActive() is called only when the state really
        // changes: 0.5 switches on, 0.49 off.
        if (target.activeSelf() != active) target.setActive(active);
        return true;
    }
    if (property == "alpha") {
        CanvasGroup* g = target.getComponent<CanvasGroup>();
        if (g) g->alpha = value;
        return g != nullptr;
    }
    if (property == "fillAmount") {
        Image* img = target.getComponent<Image>();
        if (img) img->fillAmount = value;
        return img != nullptr;
    }
    if (startsWith("color.")) {
        Graphic* g = target.getComponent<Graphic>();
        if (!g) return false;
        const std::string_view channel = property.substr(6);
        if (channel == "r") g->color.r = value;
        else if (channel == "g") g->color.g = value;
        else if (channel == "b") g->color.b = value;
        else if (channel == "a") g->color.a = value;
        else return false;
        return true;
    }
    if (property == "rotation") {
        // Only z is animated; x and y are read back so they keep their values.
        const Vec3 e = target.localEulerAngles();
        target.setLocalEulerAngles({e.x, e.y, value});
        return true;
    }
    if (startsWith("scale.")) {
        Vec3 s = target.localScale();
        const std::string_view axis = property.substr(6);
        if (axis == "x") s.x = value;
        else if (axis == "y") s.y = value;
        else if (axis == "z") s.z = value;
        else return false;
        target.setLocalScale(s);
        return true;
    }
    RectTransform* rt = rectOf(target);
    // The offset is the length of the property name, so "anchoredPosition.x" passes ".x" on.
    if (rt && startsWith("anchoredPosition")) return setAxis(rt->anchoredPosition, property.substr(16), value);
    if (rt && startsWith("sizeDelta")) return setAxis(rt->sizeDelta, property.substr(9), value);
    return false;
}

const AnimationClip* Animator::clip() const {
    for (const AnimationClip& c : states)
        if (c.name == m_current) return &c;
    return nullptr;
}

// An unknown state leaves the current clip and its time untouched. When names repeat, the first
// match wins, as in clip().
bool Animator::play(std::string_view state, float normalizedTime) {
    const auto it = std::find_if(states.begin(), states.end(), [&](const AnimationClip& c) { return c.name == state; });
    if (it == states.end()) {
        Log::warning("Animator: no state " + std::string(state) + " on " + object().name());
        return false;
    }
    m_current = it->name;
    // The start is a fraction of the clip: 0.25 of a 2 second clip gives 0.5. Evaluating at once
    // shows the pose without waiting for the next frame.
    m_time = std::max(0.0f, normalizedTime) * it->length;
    evaluate();
    return true;
}

void Animator::restartDefaultState() {
    if (states.empty()) return;
    play(defaultState.empty() ? states.front().name : defaultState, 0.0f);
}

// A clip that does not loop keeps counting past its end, so this can exceed 1: time 3 on length 2
// gives 1.5.
float Animator::normalizedTime() const {
    const AnimationClip* c = clip();
    return c && c->length > 0 ? m_time / c->length : 0.0f;
}

bool Animator::isPlaying() const {
    const AnimationClip* c = clip();
    return c && (c->loop || m_time < c->length);
}

void Animator::onEnable() { restartDefaultState(); }

void Animator::onFrame() {
    const AnimationClip* c = clip();
    Runtime* runtime = Runtime::currentOrNull();
    if (!c || !runtime) return;
    const float dt = unscaledTime ? runtime->time().unscaledDeltaTime : runtime->time().deltaTime;
    m_time += dt * speed;
    // Wrapping keeps the overshoot: 2.1 on a length of 2 continues at about 0.1. The length check
    // keeps fmod from dividing by zero and yielding NaN.
    if (c->loop && c->length > 0) m_time = std::fmod(m_time, c->length);
    evaluate();
}

void Animator::evaluate() {
    const AnimationClip* c = clip();
    if (!c) return;
    // A finished clip holds its end pose and still writes it every frame, overriding other changes
    // to those properties.
    const float t = c->loop ? m_time : std::min(m_time, c->length);
    for (const AnimationTrack& track : c->tracks) {
        Object* target = track.path.empty() ? &object() : object().find(track.path);
        if (target && applyProperty(*target, track.property, track.curve.evaluate(t))) continue;
        // Each clip, path and property combination is warned about once per Animator, otherwise a
        // broken track would log every frame.
        const std::string id = c->name + ":" + track.path + ":" + track.property;
        if (std::find(m_warned.begin(), m_warned.end(), id) != m_warned.end()) continue;
        m_warned.push_back(id);
        Log::warning("Animator: cannot animate " + track.property + " of \"" + track.path + "\" on " + object().name());
    }
}

PLATFORM_REGISTER_STRUCT(AnimationTrack) {
    t.field("path", &AnimationTrack::path);
    t.field("property", &AnimationTrack::property);
    t.field("curve", &AnimationTrack::curve);
}
PLATFORM_REGISTER_STRUCT(AnimationClip) {
    t.field("name", &AnimationClip::name);
    t.field("length", &AnimationClip::length);
    t.field("loop", &AnimationClip::loop);
    t.field("tracks", &AnimationClip::tracks);
}
// The playback state (m_current, m_time, m_warned) is not registered; onEnable() starts the
// default state afresh.
PLATFORM_REGISTER_COMPONENT(Animator, Component) {
    t.field("states", &Animator::states);
    t.field("defaultState", &Animator::defaultState);
    t.field("speed", &Animator::speed);
    t.field("unscaledTime", &Animator::unscaledTime);
}

} // namespace platform::ui
