#pragma once
// The board that floats over a listed car on the other players' screens: the
// listing's title, price, power and odometer, on a dark backing, turned
// about the vertical only so it faces the camera after every frame update.
// Added to a car when its listing arrives and built on first show.

#include "CarSale/FullInfoSellCar.h"

#include "platform/base/Ref.h"
#include "platform/core/Component.h"

namespace platform {
class Object;
class TextMesh;
} // namespace platform

class CarSaleBillboard : public platform::Component {
    PLATFORM_COMPONENT(CarSaleBillboard)
public:
    static constexpr float kHeight = 3.2f; // m above the car's origin

    void Show(const FullInfoSellCar& listing, bool isOwner);
    void Hide();
    bool IsShown() const; // listed: the board is up (on the seller's copy too)
    bool IsDrawn() const; // up and drawn: on every copy but the seller's own
    bool IsOwner() const { return m_owner; }

    // The board's lines as they read (tests): title, price, power, odometer.
    std::string TitleText() const;
    std::string PriceText() const;
    std::string PowerText() const;
    std::string OdometerText() const;
    platform::Object* Board() const { return m_board.get(); }

protected:
    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override;
    void onDestroy() override;

private:
    void Build();
    void WriteTexts(); // the listing's lines in the selected language
    void SetDrawn(bool drawn);
    static std::string TextOf(const platform::Ref<platform::TextMesh>& text);

    platform::Ref<platform::Object> m_board;
    platform::Ref<platform::TextMesh> m_title, m_price, m_power, m_odometer, m_action;
    FullInfoSellCar m_listing;
    bool m_owner = false;
};
