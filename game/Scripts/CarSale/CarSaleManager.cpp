/*
 * Runs car sales between players in a room. Static rules turn typed inputs and a loadout into a
 * listing and decide who may sell or buy; the component around them drives the panels.
 * ConfirmSale, BuyVehicle and CancelSale just send requests, and the outcome comes back through
 * OnListed, OnClosed, OnHalf and OnRefused. Those handlers work once Attach has subscribed them,
 * so it is tried at start and again from onFrame. m_listedCar remembers the player's own listing,
 * and m_open keeps a copy of the one shown in the details, which BuyVehicle compares with the
 * current one.
 */
#include "CarSaleManager.h"

#include "CarSale/CarSaleBillboard.h"
#include "CarSale/CarSaleLedger.h"
#include "Vehicle/VEKO_Customizer.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "TextLocalizer.h"
#include "Wallet.h"
#include "game/Addons/Online/VEKO_PhotonManager.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/MarketClient.h"
#include "platform/net/NetworkedView.h"
#include "platform/net/Protocol.h"
#include "platform/net/RoomClient.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string CarSaleManager::NormalizeName(const std::string& name) {
    static const std::string kClone = "(Clone)";
    std::string out = name;
    // The search restarts from the beginning after each erase, so a marker formed by joining the
    // two sides goes too: "A(Clo(Clone)ne)" becomes "A(Clone)" and then "A".
    for (size_t at = out.find(kClone); at != std::string::npos; at = out.find(kClone)) out.erase(at, kClone.size());
    return out;
}

// 0 doubles as the "no valid price" answer, so callers need no separate error path. " 1500 " gives
// 1500, while "12a", "1.5", "-3" and an empty text all give 0.
int CarSaleManager::ParsePrice(const std::string& text) {
    // Whole text an integer (surrounding spaces allowed), within int, above 0.
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE left by
    // another call would reject a good price.
    errno = 0;
    const long long v = std::strtoll(begin, &end, 10);
    // end == begin means that no digits were read at all.
    if (end == begin || errno == ERANGE) return 0;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return 0;
    // The range is checked on the long long, before the cast, so a huge number is rejected instead
    // of being cut down to a plausible int.
    if (v <= 0 || v > FullInfoSellCar::kMaxPrice) return 0;
    return static_cast<int>(v);
}

// Only a text of length zero gets the default; a title made of spaces is kept as typed.
std::string CarSaleManager::ListingTitle(const std::string& text) { return text.empty() ? kDefaultTitle : text; }

std::string CarSaleManager::PriceLabel(int price) { return price <= 0 ? "0" : std::to_string(price); }

// Rounds to a whole number, so 149.6 reads "150". Infinity and NaN read "0" instead of printing as
// words.
std::string CarSaleManager::WholeLabel(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::isfinite(value) ? value : 0.0f);
    return buffer;
}

// The width of 6 counts the point and the decimal: 42.5 reads "0042.5", while 12345.6 needs 7
// characters and is printed in full.
std::string CarSaleManager::OdometerLabel(float km) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%06.1f", std::isfinite(km) ? km : 0.0f);
    return buffer;
}

std::string CarSaleManager::RolledBackLabel(float km) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", std::isfinite(km) ? km : 0.0f);
    return buffer;
}

int CarSaleManager::OwnersShown(int totalOwners) { return std::max(1, totalOwners); }

// Clamping before adding turns a negative count into 0, so -3 gives 1, and keeps a count above the
// limit from growing past kMaxOwners + 1.
int CarSaleManager::OwnersAfterSale(int totalOwners) {
    return std::clamp(totalOwners, 0, FullInfoSellCar::kMaxOwners) + 1;
}

FullInfoSellCar CarSaleManager::MakeListing(const std::string& titleInput, const std::string& priceInput,
                                            const VEKO_CustomizationLoadout* loadout, float maxTorqueNm,
                                            float maxEngineRpm, float maxSpeedKmh) {
    FullInfoSellCar listing;
    // Set before the early return below, so a car without a loadout is still listed with one
    // owner.
    listing.totalOwners = 1;
    listing.title = ListingTitle(titleInput);
    listing.price = ParsePrice(priceInput);
    // Without a loadout the power, speed, levels and paint keep the defaults of FullInfoSellCar,
    // even if the engine figures were passed in.
    if (!loadout) return listing;
    // Power is 0.8 of the torque scaled by rpm / 7127: 500 Nm at 7127 rpm gives 400, and at half
    // that rpm 200.
    listing.horsePower = maxTorqueNm * 0.8f * maxEngineRpm / 7127.0f;
    listing.odometer = loadout->odometer;
    listing.totalRolledBackKm = loadout->totalRolledBackKm;
    listing.totalOwners = loadout->totalOwners;
    listing.topSpeed = maxSpeedKmh;
    listing.engine = loadout->engineLevel;
    listing.transmission = loadout->speedLevel;
    listing.brake = loadout->brakeLevel;
    listing.paint = loadout->paint;
    listing.metallic = loadout->metallic;
    listing.smoothness = loadout->smoothness;
    listing.rimPaint = loadout->rimPaint;
    listing.rimMetallic = loadout->rimMetallic;
    listing.rimSmoothness = loadout->rimSmoothness;
    return listing;
}

// The reverse of MakeListing for the loadout's fields; note that transmission pairs with
// speedLevel. Power and top speed are not copied, because MakeListing takes them from the car and
// its engine, not from the loadout. The owner count is computed from the listing and not from the
// loadout's old value, so applying the same listing twice does not count the buyer twice.
void CarSaleManager::ApplyPurchase(const FullInfoSellCar& listing, VEKO_CustomizationLoadout& loadout) {
    loadout.engineLevel = listing.engine;
    loadout.brakeLevel = listing.brake;
    loadout.speedLevel = listing.transmission;
    loadout.odometer = listing.odometer;
    loadout.totalRolledBackKm = listing.totalRolledBackKm;
    loadout.totalOwners = OwnersAfterSale(listing.totalOwners);
    loadout.paint = listing.paint;
    loadout.metallic = listing.metallic;
    loadout.smoothness = listing.smoothness;
    loadout.rimPaint = listing.rimPaint;
    loadout.rimMetallic = listing.rimMetallic;
    loadout.rimSmoothness = listing.rimSmoothness;
}

// The checks run from the most basic to the most specific, and the first that fails gives the
// answer: a restricted car reports Restricted even when the player does not own it.
CarSaleManager::SaleCheck CarSaleManager::CanBeSold(const std::string& carName,
                                                    const std::vector<CarDataEssential>& inventory,
                                                    const std::vector<CarDataShop>& catalogue,
                                                    const std::vector<std::string>& restrictedCarNames) {
    // Names are normalised on both sides of each comparison, because a spawned car's object name
    // can carry "(Clone)" while the stored lists may not.
    const std::string name = NormalizeName(carName);
    if (name.empty()) return SaleCheck::NoCar;
    for (const std::string& restricted : restrictedCarNames)
        if (NormalizeName(restricted) == name) return SaleCheck::Restricted;
    const auto entry = std::find_if(inventory.begin(), inventory.end(),
                                    [&](const CarDataEssential& e) { return NormalizeName(e.name) == name; });
    // An inventory entry alone is not ownership; it must also be marked as purchased.
    if (entry == inventory.end() || !entry->isPurchased) return SaleCheck::NotOwned;
    const auto shop = std::find_if(catalogue.begin(), catalogue.end(),
                                   [&](const CarDataShop& e) { return NormalizeName(e.name) == name; });
    // A car missing from the catalogue has no known price and is treated like one priced at 0.
    if (shop == catalogue.end() || shop->price <= 0) return SaleCheck::Free;
    return SaleCheck::Sellable;
}

// Changes nothing, so it can serve both to set up the details panel and to check again at the
// moment of buying. The order decides which reason is reported: a buyer who owns the model and is
// also short of coins gets AlreadyOwned.
CarSaleManager::BuyCheck CarSaleManager::CanBuy(const std::string& carName, const FullInfoSellCar* listing,
                                                bool ownCar, int coins,
                                                const std::vector<CarDataEssential>& inventory) {
    if (!listing) return BuyCheck::NoListing;
    if (ownCar) return BuyCheck::OwnCar;
    const std::string name = NormalizeName(carName);
    for (const CarDataEssential& e : inventory)
        if (NormalizeName(e.name) == name && e.isPurchased) return BuyCheck::AlreadyOwned;
    // Having exactly the price is enough: 500 coins buy a car listed at 500.
    if (coins < listing->price) return BuyCheck::NotEnoughCoins;
    return BuyCheck::CanBuy;
}

// ---- the room scene's component ----------------------------------------------------------------

namespace {
using platform::Object;
using platform::Ref;

// This helper and the ones below accept a reference that points to nothing, so a scene may leave
// out a label or panel without breaking the flow.
void setLabel(const Ref<platform::ui::Text>& label, const std::string& value) {
    if (platform::ui::Text* t = label.get()) t->text = value;
}
void setShown(const Ref<Object>& o, bool shown) {
    if (Object* object = o.get()) object->setActive(shown);
}
bool shown(const Ref<Object>& o) {
    const Object* object = o.get();
    return object && object->activeSelf();
}
std::string fieldText(const Ref<platform::ui::InputField>& field) {
    const platform::ui::InputField* f = field.get();
    return f ? f->text() : std::string();
}

// The car root carrying the view of that number, or null.
Object* carOfView(int viewId) {
    // A view number of 0 stands for "no view", as in LocalViewId and m_nearestView, so it must not
    // match any object.
    Object* found = nullptr;
    if (viewId == 0) return nullptr;
    platform::Runtime::current().forEachObject([&](Object& o) {
        // The callback has no way to stop the walk, so later objects are skipped once there is a
        // match and the first one wins.
        if (found) return;
        const platform::NetworkedObject* networked = o.getComponent<platform::NetworkedObject>();
        if (networked && networked->view() && networked->view()->viewId() == viewId) found = &o;
    }, false);
    return found;
}

// Falls back to "Seller" when there is no online manager or the client no longer finds the player,
// which can happen when the listing closed because the seller left.
std::string ownerName(platform::MarketClient* market, int actor) {
    (void)market;
    if (VEKO_PhotonManager* m = VEKO_PhotonManager::Instance())
        if (const platform::Player* p = m->Client().findPlayer(actor)) return p->nickname;
    return "Seller";
}
} // namespace

// The result says whether the name was recognised, not whether anything happened: "BuyVehicle"
// returns true even if the purchase is turned down inside.
bool CarSaleManager::CallBound(const std::string& call, int) {
    if (call == "ConfirmSale") ConfirmSale();
    else if (call == "HideSellCarPanel") HideSellCarPanel();
    else if (call == "ShowDetailsOfNearest") ShowDetailedPanel(m_nearestView);
    else if (call == "BuyVehicle") BuyVehicle();
    else if (call == "CloseDetails") HideDetailedPanel();
    else if (call == "CancelSale") CancelSale();
    else if (call == "HideNotices") {
        for (const Ref<Object>* p : {&successSellPanel, &successBuyPanel, &saleCancelledPanel, &alreadySoldPanel, &refusedPanel})
            setShown(*p, false);
    } else
        return false;
    return true;
}

void CarSaleManager::onStart() {
    setShown(sellCarPanel, false);
    setShown(detailedCarListingPanel, false);
    Attach();
}

// May be called repeatedly: m_attached makes the subscriptions happen once. While there is no
// market it returns without setting the flag, so the next frame tries again.
void CarSaleManager::Attach() {
    if (m_attached) return;
    // A market set from outside beforehand is kept; the online manager's is the fallback.
    if (!market)
        if (VEKO_PhotonManager* m = VEKO_PhotonManager::Instance()) market = &m->Market();
    if (!market) return;
    m_attached = true;
    // Subscribing comes before the replay of stored listings below. The this pointer given as the
    // first argument is the key that onDestroy uses to unsubscribe.
    market->listed.subscribe(this, [this](const platform::proto::MarketListed& l) { OnListed(l); });
    market->closed.subscribe(this, [this](const platform::proto::MarketClosed& c) { OnClosed(c); });
    market->half.subscribe(this, [this](const platform::proto::MarketHalf& h) { OnHalf(h); });
    market->refused.subscribe(this, [this](const platform::proto::MarketRefused& r) { OnRefused(r); });
    // Listings that arrived while the scene was loading.
    for (const auto& [key, listing] : market->listings()) OnListed(listing);
}

// The subscribed lambdas capture this, so they must be removed before the component goes away, or
// a later market event would call into a destroyed object.
void CarSaleManager::onDestroy() {
    if (!market || !m_attached) return;
    market->listed.unsubscribe(this);
    market->closed.unsubscribe(this);
    market->half.unsubscribe(this);
    market->refused.unsubscribe(this);
}

// Returns 0 when there is no local car or it has no network view; ConfirmSale refuses to list in
// that case.
int CarSaleManager::LocalViewId() const {
    VEKO_CarController* car = GetMyLocalCar();
    const platform::NetworkedObject* networked = car ? car->object().getComponent<platform::NetworkedObject>() : nullptr;
    return networked && networked->view() ? networked->view()->viewId() : 0;
}

VEKO_CarController* CarSaleManager::GetMyLocalCar() const {
    VEKO_SceneManager* scene = VEKO_SceneManager::Instance();
    VEKO_CarController* car = scene ? scene->activePlayerVehicle.get() : nullptr;
    if (!car) return nullptr;
    const platform::NetworkedObject* networked = car->object().getComponent<platform::NetworkedObject>();
    // The ownership test applies only to a networked view that is in a room. A car without a view,
    // or outside a room, counts as the player's own.
    if (networked && networked->view() && networked->view()->inRoom() && !networked->view()->isMine()) return nullptr;
    return car;
}

// Read from the store on every call and not cached, so a purchase or sale saved meanwhile is seen
// by the next check. Data that does not parse gives an empty inventory, which means that no car
// counts as owned.
std::vector<CarDataEssential> CarSaleManager::Inventory() const {
    const auto stored = CarDataShopWrapper::FromJson(platform::KeyValueStore::current().getString(carsDataKey));
    return stored ? stored->inventory : std::vector<CarDataEssential>{};
}

bool CarSaleManager::CanCurrentVehicleBeSold() {
    VEKO_CarController* car = GetMyLocalCar();
    if (!car) return false;
    return CanBeSold(car->object().name(), Inventory(), allCars, restrictedCarNames) == SaleCheck::Sellable;
}

// A player with a running listing does not get the panel, which keeps a second sale from being
// started here.
void CarSaleManager::ShowSellCarPanel() {
    if (IsListing() || !CanCurrentVehicleBeSold()) return;
    setShown(sellCarPanel, true);
}

void CarSaleManager::HideSellCarPanel() { setShown(sellCarPanel, false); }

void CarSaleManager::ConfirmSale() {
    VEKO_CarController* car = GetMyLocalCar();
    const int view = LocalViewId();
    // Checked again although ShowSellCarPanel already did, because the car or the inventory may
    // have changed while the panel was open.
    if (!car || !market || view == 0 || !CanCurrentVehicleBeSold()) return;
    VEKO_Customizer* customizer = car->object().getComponentInChildren<VEKO_Customizer>();
    const VEKO_Engine* engine = car->object().getComponentInChildren<VEKO_Engine>();
    const FullInfoSellCar listing =
        MakeListing(fieldText(titleInputField), fieldText(priceInputField), customizer ? &customizer->GetLoadout() : nullptr,
                    engine ? engine->maximumTorqueAsNM : 0.0f, car->maxEngineRPM, car->maximumSpeed);
    // An empty text means the listing is valid. Otherwise the function returns with the sell panel
    // still open, so the seller can correct the inputs.
    const std::string problem = listing.Problem();
    if (!problem.empty())
        return ShowRefusedPanel(TextLocalizer::Translate("sale.cannot_list", "This car cannot be listed: {0}", {problem}));
    // The price travels twice, as its own argument and inside the JSON, and OnListed drops a
    // listing where the two differ. m_listedCar is not set here but when the listing comes back.
    market->list(view, NormalizeName(car->object().name()), listing.price, listing.ToJson());
    HideSellCarPanel();
}

void CarSaleManager::CancelSale() {
    // m_listedCar stays set until OnClosed confirms the closing, so IsListing remains true if the
    // withdrawal is refused.
    if (market && IsListing()) market->close(m_listedCar, REASON_CANCELLED);
}

void CarSaleManager::LeftSaleArea() {
    HideSellCarPanel();
    if (market && IsListing()) market->close(m_listedCar, "");
}

void CarSaleManager::ShowDetailedPanel(int viewId) {
    const platform::proto::MarketListed* found = market ? market->findListing(viewId) : nullptr;
    if (!found) return;
    const std::optional<FullInfoSellCar> listing = FullInfoSellCar::FromJson(found->listing);
    if (!listing) return;
    // A full copy, version included, so BuyVehicle can later tell whether the listing changed
    // while the player was reading it.
    m_open = *found;
    setShown(detailedCarListingPanel, true);
    setLabel(title, listing->title);
    setLabel(priceValue, PriceLabel(listing->price));
    setLabel(horsePowerValue, WholeLabel(listing->horsePower));
    setLabel(topSpeedValue, WholeLabel(listing->topSpeed));
    setLabel(odometerValue, OdometerLabel(listing->odometer));
    setLabel(totalRolledBackTxt, RolledBackLabel(listing->totalRolledBackKm));
    setLabel(totalOwnersTxt, std::to_string(OwnersShown(listing->totalOwners)));
    // The sliders only display levels here; setting them without notification keeps their change
    // handlers from running as if the player had moved them.
    for (auto [slider, value] : {std::pair{&engineSlider, listing->engine}, {&transmissionSlider, listing->transmission},
                                 {&brakeSlider, listing->brake}})
        if (platform::ui::Slider* s = slider->get()) s->setValueWithoutNotify(static_cast<float>(value));
    const int coins = Wallet::Balance();
    // Two of the refusals have a message of their own; the player's own car just leaves the buy
    // button disabled.
    const BuyCheck check = CanBuy(found->car, &*listing, found->seller == market->localActor(), coins, Inventory());
    setShown(noEnoughMoneyMessage, check == BuyCheck::NotEnoughCoins);
    setShown(alreadyOwnedMessage, check == BuyCheck::AlreadyOwned);
    if (platform::ui::Button* b = buyButton.get()) b->setInteractable(check == BuyCheck::CanBuy);
}

void CarSaleManager::HideDetailedPanel() {
    setShown(detailedCarListingPanel, false);
    // Clearing m_open also tells OnClosed that nobody is looking at the listing, so its closing
    // raises no notice.
    m_open.reset();
}

void CarSaleManager::BuyVehicle() {
    if (!m_open || !market) return;
    const platform::proto::MarketListed* still = market->findListing(m_open->viewId);
    if (!still || still->version != m_open->version) return HideDetailedPanel(); // closed or changed meanwhile
    const std::optional<FullInfoSellCar> listing = FullInfoSellCar::FromJson(still->listing);
    // Coins and inventory are read afresh, since either may have changed after the panel was
    // filled.
    const BuyCheck check =
        CanBuy(still->car, listing ? &*listing : nullptr, still->seller == market->localActor(), Wallet::Balance(), Inventory());
    if (check == BuyCheck::AlreadyOwned)
        return ShowRefusedPanel(TextLocalizer::Translate("sale.already_own_a", "You already own a {0}", {still->car}));
    if (check != BuyCheck::CanBuy) return;
    // This is a request and no coins are taken here. The version goes along so that the purchase
    // refers to the listing the player saw; the answer arrives in OnHalf or OnRefused.
    market->buy(still->seller, still->car, still->version, still->price);
    HideDetailedPanel();
}

// Looks up an existing board and never creates one; OnListed does that.
CarSaleBillboard* CarSaleManager::BillboardOf(int viewId) {
    Object* car = carOfView(viewId);
    return car ? car->getComponent<CarSaleBillboard>() : nullptr;
}

// Handles live events and the replay in Attach alike, so it must cope with a car that already has
// a board.
void CarSaleManager::OnListed(const platform::proto::MarketListed& l) {
    const std::optional<FullInfoSellCar> listing = FullInfoSellCar::FromJson(l.listing);
    // The details panel shows the price from the JSON while the purchase is sent with the
    // message's price. Requiring both to be equal means that a listing showing 300 but charging
    // 500 gets no board.
    if (!listing || listing->price != l.price) {
        platform::Log::warning("CarSaleManager: the listing of actor " + std::to_string(l.seller) +
                               " is refused: it is not a listing at its price");
        return;
    }
    const bool mine = l.seller == market->localActor();
    // Done before the car lookup, so the player's own listing is remembered even if no object
    // carries its view.
    if (mine) m_listedCar = l.car;
    Object* car = carOfView(l.viewId);
    if (!car) return;
    CarSaleBillboard* board = car->getComponent<CarSaleBillboard>();
    // An existing board is reused, so listing the same car again updates it instead of stacking a
    // second one.
    if (!board) board = car->addComponent<CarSaleBillboard>();
    board->Show(*listing, mine);
}

void CarSaleManager::OnClosed(const platform::proto::MarketClosed& c) {
    if (CarSaleBillboard* board = BillboardOf(c.viewId)) board->Hide();
    const int me = market->localActor();
    if (c.seller == me) m_listedCar.clear();
    // The notices below are for an onlooker who has this very listing open. The buyer and the
    // seller are left out, because OnHalf tells them how the trade ended.
    if (!m_open || m_open->viewId != c.viewId || c.buyerId == me || c.seller == me) return;
    HideDetailedPanel();
    if (c.reason == REASON_SOLD) ShowAlreadySoldPanel(c.buyerName);
    else ShowSaleCancelledPanelLocal(ownerName(market, c.seller));
}

void CarSaleManager::OnHalf(const platform::proto::MarketHalf& h) {
    // The online manager applied the half already; this shows what came of it.
    if (!CarSaleLedger::Applied(h.trade)) {
        // An undone trade is reported to the buyer alone; the seller's side returns without a
        // notice.
        if (h.buyer) ShowRefusedPanel(
            TextLocalizer::Translate("sale.purchase_undone", "The purchase of {0} was undone: nothing was paid", {h.car}));
        return;
    }
    if (h.buyer) ShowSuccessBuyPanel();
    else ShowSuccessSellPanel(h.counterpart, h.price);
}

// Turns a reason code into a phrase that fits inside a longer sentence, as in the refused listing
// notice of OnRefused.
std::string CarSaleManager::RefusalReasonText(const std::string& reason) {
    using Text = std::string (*)();
    // The table is built once but holds functions, not finished strings, so each call translates
    // into the language selected at that time.
    static const std::pair<const char*, Text> kReasons[] = {
        {"BadListing", [] { return TextLocalizer::Translate("sale.reason.bad_listing", "the price or the car is not valid"); }},
        {"NotSeller", [] { return TextLocalizer::Translate("sale.reason.not_seller", "the listing belongs to another player"); }},
        {"NoListing", [] { return TextLocalizer::Translate("sale.reason.no_listing", "the listing is gone"); }},
        {"Locked", [] { return TextLocalizer::Translate("sale.reason.locked", "a buyer is paying"); }},
        {"Stale", [] { return TextLocalizer::Translate("sale.reason.stale", "the listing changed"); }},
        {"SellerAbsent", [] { return TextLocalizer::Translate("sale.reason.seller_absent", "the seller has left"); }},
        {"OwnListing", [] { return TextLocalizer::Translate("sale.reason.own_listing", "it is your own car"); }},
        {"UnknownTrade", [] { return TextLocalizer::Translate("sale.reason.unknown_trade", "there is no such sale"); }},
        {"NotDue", [] { return TextLocalizer::Translate("sale.reason.not_due", "the sale is not at that step"); }},
    };
    for (const auto& [code, text] : kReasons)
        if (reason == code) return text();
    return platform::proto::printable(reason);
}

void CarSaleManager::OnRefused(const platform::proto::MarketRefused& r) {
    using platform::proto::MsgType;
    // For a buyer, a locked or missing listing means that someone else was faster, so both share
    // the "already sold" panel, with a general phrase in place of a name.
    if (r.operation == MsgType::MarketBuy) {
        if (r.reason == "Locked" || r.reason == "NoListing")
            return ShowAlreadySoldPanel(TextLocalizer::Translate("sale.another_player", "another player"));
        if (r.reason == "SellerAbsent") return ShowSaleCancelledPanelLocal("Seller");
        if (r.reason == "Stale")
            return ShowRefusedPanel(TextLocalizer::Translate("sale.listing_changed", "The listing changed: look at it again"));
    }
    if (r.operation == MsgType::MarketList)
        return ShowRefusedPanel(TextLocalizer::Translate("sale.listing_refused", "The listing was refused ({0})", {RefusalReasonText(r.reason)}));
    // One text serves whatever the reason code of a refused withdrawal is.
    if (r.operation == MsgType::MarketClose) return ShowRefusedPanel(
            TextLocalizer::Translate("sale.cannot_withdraw", "The sale cannot be withdrawn now: a buyer is paying"));
}

void CarSaleManager::onFrame() {
    Attach();
    // Reset each frame, so the button disappears as soon as no listed car is in range. While the
    // details are open the search is skipped and the button stays hidden.
    m_nearestView = 0;
    VEKO_CarController* car = GetMyLocalCar();
    if (market && car && !shown(detailedCarListingPanel)) {
        // Distances are compared squared, which avoids a square root. With a range of 25, best
        // starts at 625; a car 20 m away lowers it to 400, and one at 15 m then wins with 225.
        float best = detailsRange * detailsRange;
        for (const auto& [key, listing] : market->listings()) {
            if (listing.seller == market->localActor()) continue;
            const Object* other = carOfView(listing.viewId);
            if (!other) continue;
            const float d2 = (other->position() - car->object().position()).sqrMagnitude();
            if (d2 <= best) best = d2, m_nearestView = listing.viewId;
        }
    }
    setShown(detailsButton, m_nearestView != 0);
    setShown(cancelSaleButton, IsListing());
}

void CarSaleManager::ShowNotice(const Ref<Object>& panel) {
    // With no panel to show, no hiding routine is started either.
    if (!panel.get()) return;
    setShown(panel, true);
    startRoutine(AutoHidePanel(panel));
}

// The reference is taken by value because the coroutine goes on after ShowNotice has returned; a
// reference parameter could dangle by then.
platform::Routine CarSaleManager::AutoHidePanel(Ref<Object> panel) {
    co_await platform::WaitSeconds{coolDownPanels};
    // Looked up again after the wait, since the panel may have been destroyed in the meantime.
    if (Object* p = panel.get()) p->setActive(false);
}

// The labels are filled before the panel is shown, so it does not appear with the text of the
// previous notice; the other notices keep the same order.
void CarSaleManager::ShowSuccessSellPanel(const std::string& buyerName, int price) {
    setLabel(successSellNameValue, buyerName);
    setLabel(successSellPriceValue, std::to_string(price));
    ShowNotice(successSellPanel);
}
void CarSaleManager::ShowSuccessBuyPanel() { ShowNotice(successBuyPanel); }
void CarSaleManager::ShowSaleCancelledPanelLocal(const std::string& ownerName) {
    setLabel(saleCancelledNameValue, ownerName);
    ShowNotice(saleCancelledPanel);
}
void CarSaleManager::ShowAlreadySoldPanel(const std::string& name) {
    setLabel(alreadySoldNameValue, name);
    ShowNotice(alreadySoldPanel);
}
void CarSaleManager::ShowRefusedPanel(const std::string& why) {
    setLabel(refusedText, why);
    ShowNotice(refusedPanel);
}

// The registered name is a string separate from the member, so renaming a member in C++ does not
// change the name it is registered under. The market pointer and the private state are set at run
// time and are not registered.
PLATFORM_REGISTER_COMPONENT(CarSaleManager, platform::Component) {
    t.field("coolDownPanels", &CarSaleManager::coolDownPanels);
    t.field("detailsRange", &CarSaleManager::detailsRange);
    t.field("allCars", &CarSaleManager::allCars);
    t.field("carsDataKey", &CarSaleManager::carsDataKey);
    t.field("restrictedCarNames", &CarSaleManager::restrictedCarNames);
    t.field("sellCarPanel", &CarSaleManager::sellCarPanel);
    t.field("detailedCarListingPanel", &CarSaleManager::detailedCarListingPanel);
    t.field("noEnoughMoneyMessage", &CarSaleManager::noEnoughMoneyMessage);
    t.field("alreadyOwnedMessage", &CarSaleManager::alreadyOwnedMessage);
    t.field("successSellPanel", &CarSaleManager::successSellPanel);
    t.field("successBuyPanel", &CarSaleManager::successBuyPanel);
    t.field("saleCancelledPanel", &CarSaleManager::saleCancelledPanel);
    t.field("alreadySoldPanel", &CarSaleManager::alreadySoldPanel);
    t.field("refusedPanel", &CarSaleManager::refusedPanel);
    t.field("detailsButton", &CarSaleManager::detailsButton);
    t.field("cancelSaleButton", &CarSaleManager::cancelSaleButton);
    t.field("priceInputField", &CarSaleManager::priceInputField);
    t.field("titleInputField", &CarSaleManager::titleInputField);
    t.field("title", &CarSaleManager::title);
    t.field("priceValue", &CarSaleManager::priceValue);
    t.field("horsePowerValue", &CarSaleManager::horsePowerValue);
    t.field("topSpeedValue", &CarSaleManager::topSpeedValue);
    t.field("odometerValue", &CarSaleManager::odometerValue);
    t.field("totalRolledBackTxt", &CarSaleManager::totalRolledBackTxt);
    t.field("totalOwnersTxt", &CarSaleManager::totalOwnersTxt);
    t.field("successSellNameValue", &CarSaleManager::successSellNameValue);
    t.field("successSellPriceValue", &CarSaleManager::successSellPriceValue);
    t.field("saleCancelledNameValue", &CarSaleManager::saleCancelledNameValue);
    t.field("alreadySoldNameValue", &CarSaleManager::alreadySoldNameValue);
    t.field("refusedText", &CarSaleManager::refusedText);
    t.field("engineSlider", &CarSaleManager::engineSlider);
    t.field("transmissionSlider", &CarSaleManager::transmissionSlider);
    t.field("brakeSlider", &CarSaleManager::brakeSlider);
    t.field("buyButton", &CarSaleManager::buyButton);
}
