/*
 * Styles a map icon according to whether its networked object belongs to the local player, and
 * makes a larger copy of it for a second layer. SetUp does this in one pass at start: layer,
 * sprites, ownership, scale, then the copy. The original's and the copy's sprites are kept in two
 * lists, which SetColor paints together. Icons of other players end by starting Blink, which
 * alternates those lists between two colours.
 */
#include "UI/Minimap/NewGPSIcon.h"

#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/data/Resources.h"
#include "platform/net/NetworkedView.h"

#include <algorithm>

using platform::Color;
using platform::Object;
using platform::SpriteRenderer;

namespace {

void SetLayerRecursively(Object& o, int layer) {
    o.setLayer(layer);
    for (size_t i = 0; i < o.childCount(); ++i) SetLayerRecursively(*o.child(i), layer);
}

// -1 (with the warning) when the layer does not exist.
int LayerNamed(const std::string& name) {
    const int layer = platform::Layers::nameToLayer(name);
    // SetUp skips the layer change, or the whole copy, when it gets a negative number.
    if (layer < 0) platform::Log::warning("Layer-ul '" + name + "' nu există!");
    return layer;
}

} // namespace

Color NewGPSIcon::PlayerColor(int actorNumber) const {
    if (otherPlayerColors.empty()) return Color::white();
    const int n = static_cast<int>(otherPlayerColors.size());
    // The remainder of a negative number is negative in C++, so n is added before the second
    // remainder. With 4 colours, actor 5 takes index 1 and actor -1 takes index 3.
    return otherPlayerColors[static_cast<size_t>(((actorNumber % n) + n) % n)];
}

void NewGPSIcon::onStart() { SetUp(); }

void NewGPSIcon::SetUp() {
    const int minimapLayer = LayerNamed(minimapLayerName);
    if (minimapLayer >= 0) SetLayerRecursively(object(), minimapLayer);

    spriteRenderers.clear();
    for (SpriteRenderer* s : object().getComponentsInChildren<SpriteRenderer>(true)) spriteRenderers.emplace_back(s);
    if (spriteRenderers.empty()) {
        platform::Log::warning("NewGPSIcon: no sprite renderer under " + object().name());
        // Without sprites there is nothing to colour, so scaling, copying and blinking are skipped
        // as well.
        return;
    }
    // Read before the loop below recolours the sprites, so it keeps the original colour that Blink
    // returns to.
    defaultColor = spriteRenderers.front()->color;

    const auto* networked = object().getComponentInParent<platform::NetworkedObject>();
    const platform::NetworkedView* view = networked ? networked->view() : nullptr;
    // An icon without a view counts as the player's own. This also means view is not null where
    // ownerActor is called.
    const bool mine = !view || view->isMine();
    const platform::Vec2 size = mine ? myIconScale : otherIconScale;
    const int order = mine ? mySortingOrder : otherSortingOrder;
    const Color color = mine ? myColor : PlayerColor(view->ownerActor());
    for (auto& s : spriteRenderers) {
        if (mine) s->color = myColor;
        s->sortingOrder = order;
    }
    object().setLocalScale(platform::Vec3(size.x, size.y, 1));

    const int maximapLayer = LayerNamed(maximapLayerName);
    if (maximapLayer >= 0) {
        // Where the icon is: the copy follows the car with it.
        Object* copy = platform::instantiate(object(), object().position(), object().rotation(), object().parent());
        // The copy carries this behaviour too. Left in place, its own start would run SetUp and
        // make a further copy.
        if (NewGPSIcon* behaviour = copy->getComponent<NewGPSIcon>()) platform::Runtime::current().destroyImmediate(behaviour);
        copy->setName(object().name() + "_Maximap");
        // The original was already moved to the minimap layer, so the copy has to be moved off it.
        SetLayerRecursively(*copy, maximapLayer);
        // The copy is square, three times the longer side: a scale of 2 by 5 gives 15 by 15.
        const float side = 3.0f * std::max(size.x, size.y);
        copy->setLocalScale(platform::Vec3(side, side, 1));
        m_copy = copy;
        maximapSpriteRenderers.clear();
        for (SpriteRenderer* s : copy->getComponentsInChildren<SpriteRenderer>(true)) {
            s->color = color;
            s->sortingOrder = order;
            maximapSpriteRenderers.emplace_back(s);
        }
    }
    if (!mine) startRoutine(Blink(color));
}

void NewGPSIcon::SetColor(const Color& color) {
    for (auto* list : {&spriteRenderers, &maximapSpriteRenderers})
        for (auto& s : *list)
            if (SpriteRenderer* r = s.get()) r->color = color;
}

// The colour is taken by value because the routine outlives the SetUp call that passes it. The
// loop has no end of its own, and a full cycle lasts twice blinkSpeed: 0.5 gives one second.
platform::Routine NewGPSIcon::Blink(Color color) {
    for (;;) {
        SetColor(color);
        co_await platform::WaitSeconds{blinkSpeed};
        SetColor(defaultColor);
        co_await platform::WaitSeconds{blinkSpeed};
    }
}

PLATFORM_REGISTER_COMPONENT(NewGPSIcon, platform::Component) {
    using N = NewGPSIcon;
    t.field("minimapLayerName", &N::minimapLayerName);
    t.field("maximapLayerName", &N::maximapLayerName);
    t.field("myIconScale", &N::myIconScale);
    t.field("otherIconScale", &N::otherIconScale);
    t.field("blinkSpeed", &N::blinkSpeed);
    t.field("mySortingOrder", &N::mySortingOrder);
    t.field("otherSortingOrder", &N::otherSortingOrder);
    t.field("myColor", &N::myColor);
    t.field("otherPlayerColors", &N::otherPlayerColors);
}
