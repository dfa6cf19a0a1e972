#pragma once
// A car's map icon: on the minimap layer, red and on top for the player's
// own car, smaller and blinking in a colour chosen by the owner's actor
// number for other players' cars; plus a larger copy on the full-screen
// map's layer.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/time/Routine.h"

#include <array>
#include <string>
#include <vector>

class NewGPSIcon : public platform::Component {
    PLATFORM_COMPONENT(NewGPSIcon)
public:
    std::string minimapLayerName = "Icon_minimap";
    std::string maximapLayerName = "Icon_maximap";
    platform::Vec2 myIconScale{15, 18};
    platform::Vec2 otherIconScale{12, 15};
    float blinkSpeed = 0.4f; // s, half period
    int mySortingOrder = 100;
    int otherSortingOrder = 0;
    platform::Color myColor{1, 0, 0, 1};
    std::vector<platform::Color> otherPlayerColors = {
        {0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0.92156863f, 0.015686275f, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}, {1, 0.5f, 0, 1}};
    std::vector<platform::Ref<platform::SpriteRenderer>> spriteRenderers, maximapSpriteRenderers;
    platform::Color defaultColor = platform::Color::white();

    // The colour of another player's icon: any actor number, negative ones
    // included, picks a colour of the list; white when the list is empty.
    platform::Color PlayerColor(int actorNumber) const;
    // The full-screen copy, once made.
    platform::Object* MaximapCopy() const { return m_copy.get(); }

protected:
    void onStart() override;

private:
    void SetUp();
    void SetColor(const platform::Color& color);
    platform::Routine Blink(platform::Color color);

    platform::Ref<platform::Object> m_copy;
};
