// The market's listing records, their checks, the texts the board and the
// panels show, and which cars may be sold and bought.

#include "CarSale/CarSaleLedger.h"
#include "CarSale/CarSaleManager.h"
#include "CarSale/FullInfoSellCar.h"
#include "Wallet.h"

#include "platform/store/KeyValueStore.h"

#include "TestRuntime.h"

#include <climits>
#include <functional>

namespace {

using Sale = CarSaleManager::SaleCheck;
using Buy = CarSaleManager::BuyCheck;

class CarSaleTest : public testing_support::RuntimeTest {};

TEST_F(CarSaleTest, SellerInputsBecomeThePriceAndTitleTheBoardShows) {
    // The whole input must read as a non-negative number that fits an int; anything else becomes 0
    // instead of being cut short or clamped. So "12abc" does not give 12, and "99999999999",
    // beyond INT_MAX (2147483647), gives 0 and not the largest int.
    const struct {
        const char* input;
        int price;
        const char* board;
    } prices[] = {
        {"abc", 0, "0"}, {"-5", 0, "0"},   {"0", 0, "0"},         {"", 0, "0"},
        {"12abc", 0, "0"}, {"250", 250, "250"}, {"99999999999", 0, "0"},
    };
    for (const auto& c : prices) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(CarSaleManager::ParsePrice(c.input), c.price);
        EXPECT_EQ(CarSaleManager::PriceLabel(CarSaleManager::ParsePrice(c.input)), c.board);
    }
    EXPECT_EQ(CarSaleManager::ListingTitle(""), "Car for sale");
    EXPECT_EQ(CarSaleManager::ListingTitle("Red hatch"), "Red hatch");
}

TEST_F(CarSaleTest, LabelsAndOwnerCounts) {
    // One decimal, zero-padded to six characters: 12.34 becomes "0012.3". The padding is a minimum
    // width, so 12345.67 keeps its five whole digits and rounds to "12345.7".
    EXPECT_EQ(CarSaleManager::OdometerLabel(12.34f), "0012.3");
    EXPECT_EQ(CarSaleManager::OdometerLabel(12345.67f), "12345.7");
    // 3.25 is exact in binary, so this is a true tie, and it rounds half to even: "3.2", not
    // "3.3".
    EXPECT_EQ(CarSaleManager::RolledBackLabel(3.25f), "3.2");
    EXPECT_EQ(CarSaleManager::WholeLabel(149.6f), "150");
    // A stored 0 is shown as 1, but the sale adds to the stored count and not to the shown one, so
    // 0 becomes 1 and not 2. INT_MAX has to end at kMaxOwners + 1, because adding one to it
    // directly would overflow a signed int.
    const struct {
        int stored, shown, afterSale;
    } owners[] = {{0, 1, 1}, {1, 1, 2}, {4, 4, 5}, {INT_MAX, INT_MAX, FullInfoSellCar::kMaxOwners + 1}};
    for (const auto& c : owners) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(CarSaleManager::OwnersShown(c.stored), c.shown);
        EXPECT_EQ(CarSaleManager::OwnersAfterSale(c.stored), c.afterSale);
    }
}

TEST_F(CarSaleTest, AListingCarriesTheCarsLoadoutAndTheBuyerTakesItWithOneMoreOwner) {
    VEKO_CustomizationLoadout seller;
    // The three levels differ from each other, so a copy that crossed two of them would fail
    // below.
    seller.engineLevel = 3, seller.speedLevel = 2, seller.brakeLevel = 4;
    seller.odometer = 812.5f, seller.totalRolledBackKm = 40.0f, seller.totalOwners = 2;
    seller.paint = platform::Color(0.9f, 0.1f, 0.1f, 1.0f);
    seller.rimMetallic = 0.7f;
    // The title and price texts follow the same rules as ListingTitle and ParsePrice. The 400
    // arrives in horsePower as 320, which is 0.8 of the value passed in.
    const FullInfoSellCar listing = CarSaleManager::MakeListing("", "-5", &seller, 400.0f, 7127.0f, 210.0f);
    EXPECT_EQ(listing.title, "Car for sale");
    EXPECT_EQ(listing.price, 0);
    EXPECT_FLOAT_EQ(listing.horsePower, 320.0f);
    EXPECT_EQ(listing.engine, 3);
    EXPECT_EQ(listing.transmission, 2) << "the speed level travels as transmission";
    EXPECT_EQ(listing.totalOwners, 2);
    // A null loadout is accepted, and the listing then counts one owner.
    EXPECT_EQ(CarSaleManager::MakeListing("", "10", nullptr, 0, 0, 0).totalOwners, 1);

    VEKO_CustomizationLoadout buyer;
    buyer.handlingLevel = 5; // the buyer's own choice for this model stays
    buyer.wheel = 2;
    // The purchase is written into the buyer's existing loadout and does not replace it, so
    // handlingLevel and wheel, which are not taken from the listing, keep 5 and 2. The owner count
    // goes from the listing's 2 to 3.
    CarSaleManager::ApplyPurchase(listing, buyer);
    EXPECT_EQ(buyer.engineLevel, 3);
    EXPECT_EQ(buyer.speedLevel, 2);
    EXPECT_EQ(buyer.brakeLevel, 4);
    EXPECT_FLOAT_EQ(buyer.odometer, 812.5f);
    EXPECT_FLOAT_EQ(buyer.totalRolledBackKm, 40.0f);
    EXPECT_EQ(buyer.totalOwners, 3);
    EXPECT_FLOAT_EQ(buyer.paint.r, 0.9f);
    EXPECT_FLOAT_EQ(buyer.rimMetallic, 0.7f);
    EXPECT_EQ(buyer.handlingLevel, 5);
    EXPECT_EQ(buyer.wheel, 2);
}

TEST_F(CarSaleTest, ListingsThatNoRealCarCouldCarryAreRefused) {
    FullInfoSellCar good;
    good.price = 1200;
    good.title = "Blue coupe";
    good.odometer = 5321.5f;
    good.engine = 5;
    good.paint = platform::Color(0.1f, 0.2f, 0.9f, 1.0f);
    // This has to stop the test on failure: if the base listing were refused itself, every spoiled
    // copy below would be refused too and prove nothing about its own field.
    ASSERT_EQ(good.Problem(), "");
    std::optional<FullInfoSellCar> back = FullInfoSellCar::FromJson(good.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->price, 1200);
    EXPECT_EQ(back->title, "Blue coupe");
    EXPECT_FLOAT_EQ(back->odometer, 5321.5f);
    // rfind from position 0 can only match at the start, so this is a prefix check. It pins price
    // and title as the first two keys, in that order, and leaves the rest of the text open.
    EXPECT_EQ(good.ToJson().rfind("{\"price\":1200,\"title\":\"Blue coupe\"", 0), 0u) << good.ToJson();

    // Each entry breaks one field of the accepted listing, so a refusal can only come from that
    // field.
    const struct {
        const char* name;
        std::function<void(FullInfoSellCar&)> spoil;
    } bad[] = {
        {"negative price", [](FullInfoSellCar& l) { l.price = -5; }},
        {"engine level 6", [](FullInfoSellCar& l) { l.engine = 6; }},
        {"brake level -1", [](FullInfoSellCar& l) { l.brake = -1; }},
        {"negative odometer", [](FullInfoSellCar& l) { l.odometer = -1.0f; }},
        {"owners at INT_MAX", [](FullInfoSellCar& l) { l.totalOwners = INT_MAX; }},
        {"paint above 1", [](FullInfoSellCar& l) { l.paint.r = 2.0f; }},
        {"control character in the title", [](FullInfoSellCar& l) { l.title = "Car\n\x1b[31m"; }},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        // A fresh copy per case keeps one case's damage out of the next.
        FullInfoSellCar listing = good;
        c.spoil(listing);
        EXPECT_NE(listing.Problem(), "");
        // ToJson still writes the broken record out; it is the reading side that has to turn it
        // away.
        EXPECT_FALSE(FullInfoSellCar::FromJson(listing.ToJson()));
    }
    EXPECT_FALSE(FullInfoSellCar::FromJson("not json"));
}

TEST_F(CarSaleTest, StatusRecordsKeepTheirFormatAndRefuseWhatNoPeerSends) {
    CarSaleStatusUpdateDto sold{"", "sold", "Bob", 3};
    // The exact text is compared, so renaming or reordering a key, or dropping the empty
    // jsonFullInfo, fails here.
    EXPECT_EQ(sold.ToJson(), R"({"jsonFullInfo":"","reason":"sold","buyerName":"Bob","buyerId":3})");
    std::optional<CarSaleStatusUpdateDto> back = CarSaleStatusUpdateDto::FromJson(sold.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->buyerId, 3);
    EXPECT_FALSE(CarSaleStatusUpdateDto::FromJson(R"({"reason":"stolen"})"));
    EXPECT_FALSE(CarSaleStatusUpdateDto::FromJson(R"({"reason":"sold","buyerId":-1})"));
    // Only the reason is given, so the other three fields may be left out of a record. The two
    // refusals above therefore come from the unknown reason and the negative buyer id.
    EXPECT_TRUE(CarSaleStatusUpdateDto::FromJson(R"({"reason":"cancelled"})"));
}

TEST_F(CarSaleTest, OnlyOwnedPaidForUnrestrictedCarsMayBeListed) {
    const std::vector<CarDataShop> catalogue = [] {
        std::vector<CarDataShop> c(4);
        c[0].name = "Hatch", c[0].price = 0;     // the free starter car
        c[1].name = "Coupe", c[1].price = 5000;
        c[2].name = "Truck", c[2].price = 9000;
        c[3].name = "Police", c[3].price = 7000;
        return c;
    }();
    // The flag tells whether the car is purchased. Truck has an entry but is not purchased, and
    // Bus has no entry at all; both must come out as NotOwned.
    const std::vector<CarDataEssential> inventory = {
        {"Hatch", true}, {"Coupe", true}, {"Truck", false}, {"Police", true}};
    // The restricted name carries the "(Clone)" suffix while the case asks for plain "Police", and
    // "Coupe(Clone)" does the opposite, so names must match with or without it. Police is owned
    // and has a price, which leaves the restriction as its only reason for refusal.
    const std::vector<std::string> restricted = {"Police(Clone)"};
    const struct {
        const char* car;
        Sale expected;
    } cases[] = {
        {"Coupe(Clone)", Sale::Sellable}, {"Truck", Sale::NotOwned}, {"Bus", Sale::NotOwned},
        {"Hatch", Sale::Free},            {"Police", Sale::Restricted}, {"", Sale::NoCar},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.car);
        EXPECT_EQ(CarSaleManager::CanBeSold(c.car, inventory, catalogue, restricted), c.expected);
    }
}

TEST_F(CarSaleTest, ABuyerIsStoppedBeforePayingWhenTheSaleCannotHappen) {
    FullInfoSellCar listing;
    listing.price = 300;
    FullInfoSellCar freeListing;
    const std::vector<CarDataEssential> inventory = {{"Coupe", true}, {"Truck", false}};
    // The coin limit is inclusive: 300 coins buy a car at 300 and 299 do not. The last three cases
    // have 1000 coins, so money cannot be what stops them, and "own car" uses the Truck, which is
    // not purchased in this inventory, so only the own flag can decide it.
    const struct {
        const char* name;
        const char* car;
        const FullInfoSellCar* listing;
        bool own;
        int coins;
        Buy expected;
    } cases[] = {
        {"enough coins", "Truck(Clone)", &listing, false, 300, Buy::CanBuy},
        {"price 0 with 0 coins", "Truck", &freeListing, false, 0, Buy::CanBuy},
        {"short of coins", "Truck", &listing, false, 299, Buy::NotEnoughCoins},
        {"owns the model", "Coupe(Clone)", &listing, false, 1000, Buy::AlreadyOwned},
        {"own car", "Truck", &listing, true, 1000, Buy::OwnCar},
        {"no listing", "Truck", nullptr, false, 1000, Buy::NoListing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CarSaleManager::CanBuy(c.car, c.listing, c.own, c.coins, inventory), c.expected);
    }
}

} // namespace

namespace {

// Each case from a fresh store: the buyer's coins and inventory, what it is sold.
class CarSaleLedgerTest : public testing_support::RuntimeTest {
protected:
    // The store is wiped before and after each test, so neither old balances nor the ledger's own
    // writes carry over.
    void SetUp() override {
        RuntimeTest::SetUp();
        store().deleteAll();
    }
    void TearDown() override {
        store().deleteAll();
        RuntimeTest::TearDown();
    }
    static platform::KeyValueStore& store() { return platform::KeyValueStore::current(); }
    // Wiping the whole store also forgets which sales were applied. The table below relies on
    // that: it uses sale id 7 in every case and still expects the first call to count as new.
    static void seed(int coins, const std::vector<CarDataEssential>& inventory) {
        store().deleteAll();
        store().setInt(Wallet::COINS_KEY, coins);
        store().setString(CarSaleLedger::kInventoryKey, CarDataShopWrapper{inventory}.ToJson());
    }
    // The engine level, owner count and odometer set here are the ones looked for in the buyer's
    // stored loadout after the sale; the owner count comes back as 3, one more than the 2 listed.
    static std::string listingAt(int price) {
        FullInfoSellCar listing;
        listing.price = price;
        listing.engine = 3;
        listing.totalOwners = 2;
        listing.odometer = 1200;
        return listing.ToJson();
    }
};

TEST_F(CarSaleLedgerTest, TheBuyersHalfPaysOnceOrIsRefusedBeforeAnythingMoves) {
    using Outcome = CarSaleLedger::Outcome;
    // The price stands twice, once as the agreed amount and once inside the listing, and the two
    // must agree: 400 against a listing at 10 is refused. A buyer without any inventory entry for
    // the car can still buy it.
    const struct {
        const char* name;
        int coins;
        std::vector<CarDataEssential> inventory;
        int price;
        std::string listing;
        Outcome outcome;
    } cases[] = {
        {"pays", 1000, {{"Coupe", false}}, 400, listingAt(400), Outcome::Applied},
        {"free car", 0, {{"Coupe", false}}, 0, listingAt(0), Outcome::Applied},
        {"no inventory entry", 1000, {}, 400, listingAt(400), Outcome::Applied},
        {"not enough coins", 399, {{"Coupe", false}}, 400, listingAt(400), Outcome::Refused},
        {"already owned", 1000, {{"Coupe", true}}, 400, listingAt(400), Outcome::Refused},
        {"listing at another price", 1000, {}, 400, listingAt(10), Outcome::Refused},
        {"unreadable listing", 1000, {}, 400, "{\"price\":-5}", Outcome::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seed(c.coins, c.inventory);
        EXPECT_EQ(CarSaleLedger::ApplyBuyerHalf(7, "Coupe(Clone)", c.price, c.listing), c.outcome);
        const bool applied = c.outcome == Outcome::Applied;
        EXPECT_EQ(Wallet::Balance(), applied ? c.coins - c.price : c.coins);
        // After a refusal the ownership must be what was seeded. The empty() test comes first
        // because one of the refused cases has no entry 0 to read.
        EXPECT_EQ(CarSaleLedger::Owns("Coupe"), applied || (!c.inventory.empty() && c.inventory[0].isPurchased));
        EXPECT_EQ(store().hasKey("Coupe"), applied) << "the loadout is written with the half, not without it";
        if (!applied) continue;
        // The repeat uses the same id but the name without "(Clone)", and must still be recognised
        // as the sale already paid.
        EXPECT_EQ(CarSaleLedger::ApplyBuyerHalf(7, "Coupe", c.price, c.listing), Outcome::AlreadyApplied);
        EXPECT_EQ(Wallet::Balance(), c.coins - c.price) << "paid twice";
        const auto loadout = VEKO_CustomizationLoadout::FromJson(store().getString("Coupe"));
        ASSERT_TRUE(loadout);
        EXPECT_EQ(loadout->engineLevel, 3);
        EXPECT_EQ(loadout->totalOwners, 3);
        EXPECT_FLOAT_EQ(loadout->odometer, 1200.0f);
    }
}

TEST_F(CarSaleLedgerTest, TheSellersHalfIsPaidOnceAndGivesTheCarUp) {
    // Pickup is there to show that only the sold car leaves the inventory.
    seed(100, {{"Pickup", true}, {"Coupe", true}});
    EXPECT_EQ(CarSaleLedger::ApplySellerHalf(9, "Coupe", 250), CarSaleLedger::Outcome::Applied);
    EXPECT_EQ(CarSaleLedger::ApplySellerHalf(9, "Coupe", 250), CarSaleLedger::Outcome::AlreadyApplied);
    EXPECT_EQ(Wallet::Balance(), 350);
    EXPECT_FALSE(CarSaleLedger::Owns("Coupe"));
    EXPECT_TRUE(CarSaleLedger::Owns("Pickup"));
    // Only 10 more coins fit into an int here, so adding 250 would overflow. The half has to fail
    // as a whole, with the car kept.
    seed(INT_MAX - 10, {{"Coupe", true}});
    EXPECT_EQ(CarSaleLedger::ApplySellerHalf(10, "Coupe", 250), CarSaleLedger::Outcome::NotSaved);
    EXPECT_TRUE(CarSaleLedger::Owns("Coupe")) << "a payment the balance cannot hold gives nothing up";
}

} // namespace
