#pragma once
// Slider: a value between minValue and maxValue (optionally whole numbers),
// shown by a fill rectangle and a handle, set by pressing or dragging in
// the slider's area. The fill stretches from the start edge to the value;
// a Filled fill image also gets fillAmount.

#include "platform/core/Event.h"
#include "platform/ui/Selectable.h"

namespace platform::ui {

class RectTransform;

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
    PLATFORM_COMPONENT(Slider)
public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;
    Direction direction = Direction::LeftToRight;
    Event<float> onValueChanged;

    float minValue() const { return m_min; }
    float maxValue() const { return m_max; }
    bool wholeNumbers() const { return m_wholeNumbers; }
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool v);

    float value() const { return m_value; }
    // Clamped to the range (and rounded for whole numbers); listeners hear changes only.
    void setValue(float v) { set(v, true); }
    void setValueWithoutNotify(float v) { set(v, false); }
    float normalizedValue() const;
    void setNormalizedValue(float t);

    void onEnable() override;
    void onPointerDown(PointerEventData& data) override;
    void onInitializePotentialDrag(PointerEventData& data) override { data.useDragThreshold = false; }
    void onDrag(PointerEventData& data) override;

private:
    void set(float v, bool notify);
    float clampValue(float v) const;
    void updateVisuals();
    void updateDrag(const PointerEventData& data);
    int axis() const;
    bool reversed() const;

    float m_min = 0, m_max = 1, m_value = 0;
    bool m_wholeNumbers = false;
};

} // namespace platform::ui
