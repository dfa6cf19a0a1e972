/*
 * Each frame writes the slider's value into the label as one-decimal text. References already set
 * are kept; a missing one is looked up once, at creation, and without both nothing is written.
 */
#include "UI/VEKO_UISliderTextReader.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/ui/NumberFormat.h"

void VEKO_UISliderTextReader::onCreate() {
    if (slider.missing()) slider = object().getComponentInParent<platform::ui::Slider>();
    if (text.missing()) text = object().getComponentInChildren<platform::ui::Text>(true);
}

void VEKO_UISliderTextReader::onFrame() {
    if (slider && text) text->text = platform::ui::formatFixed(slider->value(), 1);
}

PLATFORM_REGISTER_COMPONENT(VEKO_UISliderTextReader, VEKO_UIComponent) {
    t.field("slider", &VEKO_UISliderTextReader::slider);
    t.field("text", &VEKO_UISliderTextReader::text);
}
