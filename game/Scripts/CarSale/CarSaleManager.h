#pragma once
// The car market's rules as the room scene's sale panels use them: how the
// seller's inputs become a listing, how a listing reads on the board and the
// detail panel, and which cars may change hands. Only a car the player owns
// and paid for may be listed (a free car is re-owned at every start, and a
// car with no inventory entry was never bought), and a buyer who already
// owns the model is told so before paying.
//
// As the room scene's component it runs the panels: the sell panel (title,
// price, confirm) the sale spot opens, the details of another player's
// listed car (its DETAILS button shows while the player's car is near one;
// BUY), the CANCEL SALE button while the player's own car is listed, and
// the notices. Every sale goes through the room server's referee (the
// online manager's MarketClient); this component only asks and shows.

#include "IButtonCallTarget.h"
#include "CarSale/FullInfoSellCar.h"
#include "Customization/CarDataShop.h"
#include "Customization/VEKO_CustomizationLoadout.h"

#include "platform/base/Ref.h"
#include "platform/core/Component.h"
#include "platform/net/MarketMessages.h"
#include "platform/time/Routine.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {
class MarketClient;
class Object;
namespace ui {
class Button;
class InputField;
class Slider;
class Text;
} // namespace ui
} // namespace platform

class CarSaleBillboard;
class VEKO_CarController;

class CarSaleManager : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(CarSaleManager)
public:
    static constexpr const char* REASON_SOLD = "sold";
    static constexpr const char* REASON_CANCELLED = "cancelled";
    static constexpr const char* kDefaultTitle = "Car for sale";

    enum class SaleCheck { Sellable, NoCar, NotOwned, Free, Restricted };
    enum class BuyCheck { CanBuy, NoListing, OwnCar, AlreadyOwned, NotEnoughCoins };

    // An object's name with every "(Clone)" removed.
    static std::string NormalizeName(const std::string& name);

    // Seller's inputs: an integer above 0, else 0; an empty title is "Car for sale".
    static int ParsePrice(const std::string& text);
    static std::string ListingTitle(const std::string& text);

    // Board and detail-panel labels.
    static std::string PriceLabel(int price);           // "0" for 0 or less
    static std::string WholeLabel(float value);          // "F0"
    static std::string OdometerLabel(float km);          // "0000.0"
    static std::string RolledBackLabel(float km);        // "0.0"
    static int OwnersShown(int totalOwners);             // max(1, n)
    static int OwnersAfterSale(int totalOwners);         // n + 1, never past the listing's limit + 1
    // A room server's refusal reason in the selected language; an unknown one as it came, printable.
    static std::string RefusalReasonText(const std::string& reason);

    // The seller's listing from its inputs and, when the car has one, its
    // loadout and engine (torque N·m, limiter rpm, top speed km/h).
    static FullInfoSellCar MakeListing(const std::string& titleInput, const std::string& priceInput,
                                       const VEKO_CustomizationLoadout* loadout, float maxTorqueNm, float maxEngineRpm,
                                       float maxSpeedKmh);
    // What the buyer's loadout for the bought car takes from the listing;
    // every other field keeps its stored value.
    static void ApplyPurchase(const FullInfoSellCar& listing, VEKO_CustomizationLoadout& loadout);

    // May the car of this (clean) name be listed from this inventory and catalogue?
    static SaleCheck CanBeSold(const std::string& carName, const std::vector<CarDataEssential>& inventory,
                               const std::vector<CarDataShop>& catalogue,
                               const std::vector<std::string>& restrictedCarNames);
    // May this buyer pay for the listing (before any coin moves)?
    static BuyCheck CanBuy(const std::string& carName, const FullInfoSellCar* listing, bool ownCar, int coins,
                           const std::vector<CarDataEssential>& inventory);

    // ---- the room scene's component -------------------------------------------------------------
    // Buttons: ConfirmSale, HideSellCarPanel, ShowDetailsOfNearest, BuyVehicle, CloseDetails, CancelSale, HideNotices.
    bool CallBound(const std::string& call, int argument) override;

    float coolDownPanels = 3.0f;        // s a notice stays up
    float detailsRange = 25.0f;         // m from the player's car to a listed car for its DETAILS button
    std::vector<CarDataShop> allCars;   // the catalogue (names and prices); ownership comes from the store
    std::string carsDataKey = "AllCarsData";
    std::vector<std::string> restrictedCarNames;

    platform::Ref<platform::Object> sellCarPanel, detailedCarListingPanel, noEnoughMoneyMessage, alreadyOwnedMessage,
        successSellPanel, successBuyPanel, saleCancelledPanel, alreadySoldPanel, refusedPanel, detailsButton,
        cancelSaleButton;
    platform::Ref<platform::ui::InputField> priceInputField, titleInputField;
    platform::Ref<platform::ui::Text> title, priceValue, horsePowerValue, topSpeedValue, odometerValue,
        totalRolledBackTxt, totalOwnersTxt, successSellNameValue, successSellPriceValue, saleCancelledNameValue,
        alreadySoldNameValue, refusedText;
    platform::Ref<platform::ui::Slider> engineSlider, transmissionSlider, brakeSlider;
    platform::Ref<platform::ui::Button> buyButton;

    // The market this scene speaks through (the online manager's); tests may set their own.
    platform::MarketClient* market = nullptr;

    void ConfirmSale();
    void BuyVehicle();
    void CancelSale();
    void ShowSellCarPanel();
    void HideSellCarPanel();
    // Opens the details of the listing on the car of that view.
    void ShowDetailedPanel(int viewId);
    void HideDetailedPanel();
    bool CanCurrentVehicleBeSold();
    VEKO_CarController* GetMyLocalCar() const;
    // The sale spot's exit: a listed car leaving the sale area is withdrawn.
    void LeftSaleArea();

    void ShowSuccessSellPanel(const std::string& buyerName, int price);
    void ShowSuccessBuyPanel();
    void ShowSaleCancelledPanelLocal(const std::string& ownerName);
    void ShowAlreadySoldPanel(const std::string& name);
    void ShowRefusedPanel(const std::string& why);

    // The listing open in the details (none when closed).
    const platform::proto::MarketListed* OpenListing() const { return m_open ? &*m_open : nullptr; }
    bool IsListing() const { return !m_listedCar.empty(); }
    // The board over the car of that view, or null.
    static CarSaleBillboard* BillboardOf(int viewId);

protected:
    void onStart() override;
    void onFrame() override;
    void onDestroy() override;

private:
    void Attach();
    void OnListed(const platform::proto::MarketListed& listing);
    void OnClosed(const platform::proto::MarketClosed& closed);
    void OnHalf(const platform::proto::MarketHalf& half);
    void OnRefused(const platform::proto::MarketRefused& refused);
    void ShowNotice(const platform::Ref<platform::Object>& panel);
    std::vector<CarDataEssential> Inventory() const;
    int LocalViewId() const;
    platform::Routine AutoHidePanel(platform::Ref<platform::Object> panel);

    std::optional<platform::proto::MarketListed> m_open;
    int m_nearestView = 0;
    std::string m_listedCar;
    bool m_attached = false;
};
