#pragma once
// The user-interface toolkit in one include. The model (screen space, canvas
// units, anchors, pivots, rotation, draw order) is written at the top of
// RectTransform.h; the renderer's side of it is UIDrawList.h.
//
// Shape of a screen:
//   Canvas (root object)                 scaling from a reference resolution
//     RectTransform + Image + Button     an element: rectangle, look, behaviour
//       RectTransform + Text             its label
//   EventSystem (any object)             pointers in, events out
//
// Each frame the event system (priority -100) turns the mouse and touches
// into pointer events on the topmost element under each pointer; widgets
// raise their own events (Button::onClick, Slider::onValueChanged, ...). The
// renderer calls Canvas::buildAll for the overlay's draw list.

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/EventData.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/LocalizedText.h"
#include "platform/ui/NumberFormat.h"
#include "platform/ui/RawImage.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/UIDrawList.h"
#include "platform/ui/Utf8.h"
