#pragma once
// Which interface roles a component plays (rectangle, graphic, canvas
// group...), found once per component class: the canvas walk and the layout
// rebuild look at every component of every element each frame, and a
// dynamic_cast per look cost more than what they then do.

#include "platform/core/Object.h"

#include <cstdint>

namespace platform::ui {

namespace UIKind {
constexpr uint16_t Rect = 1;          // RectTransform
constexpr uint16_t Graphic = 2;       // Graphic
constexpr uint16_t Group = 4;         // CanvasGroup
constexpr uint16_t Mask = 8;          // RectMask2D
constexpr uint16_t LayoutGroup = 16;  // LayoutGroup
constexpr uint16_t Fitter = 32;       // ContentSizeFitter
constexpr uint16_t Element = 64;      // LayoutElement
constexpr uint16_t Text = 128;        // Text
constexpr uint16_t Canvas = 256;      // Canvas
} // namespace UIKind

// The UIKind bits of a component's class. Main thread only.
uint16_t kindsOf(const Component& component);

// The first live component of the object with the kind, as getComponent<T>
// finds it; T is the class the kind names.
template <class T>
T* componentOfKind(const Object& object, uint16_t kind) {
    for (size_t i = 0; i < object.componentCount(); ++i) {
        Component* c = object.componentAt(i);
        if (c->isAlive() && (kindsOf(*c) & kind)) return static_cast<T*>(c);
    }
    return nullptr;
}

} // namespace platform::ui
