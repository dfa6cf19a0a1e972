/*
 * Keeps a number between two limits and shows it by moving the anchors of a fill and a handle.
 * Pointer input becomes a fraction of the track, then a value, and ends in set, which clamps,
 * stores, redraws and notifies in that order. The limit and whole-number setters pass the current
 * value through set again, so it follows the new rules.
 */
#include "platform/ui/Slider.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace platform::ui {

int Slider::axis() const {
    return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1;
}
bool Slider::reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }

float Slider::clampValue(float v) const {
    // NaN would pass through the clamp's comparisons, so it and the infinities become m_min.
    if (!std::isfinite(v)) v = m_min;
    // Sorting the limits lets m_min be larger than m_max, which makes the slider run downwards.
    v = math::clamp(v, std::min(m_min, m_max), std::max(m_min, m_max));
    if (m_wholeNumbers) v = math::roundToEven(v);
    return v;
}

void Slider::set(float v, bool notify) {
    const float next = clampValue(v);
    if (next == m_value) {
        // An unchanged value can still need a redraw: 5 of 0 to 10 sits at 0.5, but at 0.25 once
        // the maximum is 20.
        updateVisuals();
        return;
    }
    m_value = next;
    updateVisuals();
    if (notify) onValueChanged.raise(m_value);
}

void Slider::setMinValue(float v) {
    m_min = v;
    set(m_value, true);
}
void Slider::setMaxValue(float v) {
    m_max = v;
    set(m_value, true);
}
void Slider::setWholeNumbers(bool v) {
    m_wholeNumbers = v;
    set(m_value, true);
}

float Slider::normalizedValue() const {
    // Equal limits would divide by zero. Swapped ones work: 7 between 10 and 0 gives -3 / -10, or
    // 0.3.
    if (m_max == m_min) return 0.0f;
    return math::clamp01((m_value - m_min) / (m_max - m_min));
}

void Slider::setNormalizedValue(float t) { setValue(math::lerp(m_min, m_max, t)); }

void Slider::onEnable() {
    Selectable::onEnable();
    set(m_value, false);
}

void Slider::updateVisuals() {
    const int i = axis();
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        Image* img = fill->object().getComponent<Image>();
        if (img && img->type == Image::Type::Filled) {
            img->fillAmount = t;
        } else {
            // Only the anchors along the slider's axis change. At t 0.25 the fill spans 0 to 0.25,
            // or 0.75 to 1 when reversed.
            Vec2 lo = fill->anchorMin, hi = fill->anchorMax;
            lo[i] = reversed() ? 1.0f - t : 0.0f;
            hi[i] = reversed() ? 1.0f : t;
            fill->anchorMin = lo;
            fill->anchorMax = hi;
        }
    }
    if (RectTransform* handle = handleRect.get()) {
        Vec2 lo = handle->anchorMin, hi = handle->anchorMax;
        // Both anchors meet at one point, so the handle keeps its own size along the axis.
        lo[i] = hi[i] = reversed() ? 1.0f - t : t;
        handle->anchorMin = lo;
        handle->anchorMax = hi;
    }
}

void Slider::updateDrag(const PointerEventData& data) {
    // The area the value spans: the fill's or the handle's parent, else the slider itself.
    RectTransform* area = nullptr;
    if (RectTransform* h = handleRect.get()) area = h->parentRect();
    if (!area)
        if (RectTransform* f = fillRect.get()) area = f->parentRect();
    if (!area) area = rectOf(object());
    if (!area) return;
    Vec2 local;
    if (!area->screenPointToLocal(data.position, local)) return;
    const Rect r = area->rect();
    const int i = axis();
    if (r.size()[i] <= 0) return;
    // For a track from -100 to 100, a pointer at 50 gives 0.75, or a value fraction of 0.25 when
    // reversed. Beyond the ends it stays at 0 or 1.
    const float t = math::clamp01((local[i] - r.position()[i]) / r.size()[i]);
    setNormalizedValue(reversed() ? 1.0f - t : t);
}

void Slider::onPointerDown(PointerEventData& data) {
    Selectable::onPointerDown(data);
    // The value jumps to the pointer on the press itself, before any drag.
    if (isActiveAndEnabled() && isInteractable()) updateDrag(data);
}

void Slider::onDrag(PointerEventData& data) {
    // Checked on each move, so disabling the slider during a drag stops it from following.
    if (isActiveAndEnabled() && isInteractable()) updateDrag(data);
}

PLATFORM_REGISTER_ENUM(Slider::Direction, "LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom");
PLATFORM_REGISTER_COMPONENT(Slider, Selectable) {
    t.field("fillRect", &Slider::fillRect);
    t.field("handleRect", &Slider::handleRect);
    t.field("direction", &Slider::direction);
    t.property("minValue", &Slider::minValue, &Slider::setMinValue);
    t.property("maxValue", &Slider::maxValue, &Slider::setMaxValue);
    t.property("wholeNumbers", &Slider::wholeNumbers, &Slider::setWholeNumbers);
    t.property("value", &Slider::value, &Slider::setValueWithoutNotify);
}

} // namespace platform::ui
