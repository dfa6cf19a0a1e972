/*
 * Works out a component's interface roles as a bit mask, running the dynamic_casts once per
 * concrete class and answering later calls from a static map.
 */
#include "platform/ui/UIKinds.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <typeinfo>
#include <unordered_map>

namespace platform::ui {

uint16_t kindsOf(const Component& component) {
    static std::unordered_map<const std::type_info*, uint16_t> kinds;
    // The dynamic class, since the reference is to a polymorphic base.
    const std::type_info* type = &typeid(component);
    if (auto it = kinds.find(type); it != kinds.end()) return it->second;
    const Component* c = &component;
    uint16_t k = 0;
    // Casts match base classes too, so bits add up: a Text is also a Graphic and gets 2 | 128 =
    // 130.
    if (dynamic_cast<const RectTransform*>(c)) k |= UIKind::Rect;
    if (dynamic_cast<const Graphic*>(c)) k |= UIKind::Graphic;
    if (dynamic_cast<const CanvasGroup*>(c)) k |= UIKind::Group;
    if (dynamic_cast<const RectMask2D*>(c)) k |= UIKind::Mask;
    if (dynamic_cast<const LayoutGroup*>(c)) k |= UIKind::LayoutGroup;
    if (dynamic_cast<const ContentSizeFitter*>(c)) k |= UIKind::Fitter;
    if (dynamic_cast<const LayoutElement*>(c)) k |= UIKind::Element;
    if (dynamic_cast<const Text*>(c)) k |= UIKind::Text;
    if (dynamic_cast<const Canvas*>(c)) k |= UIKind::Canvas;
    kinds.emplace(type, k);
    return k;
}

} // namespace platform::ui
