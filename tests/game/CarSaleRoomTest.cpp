// The car market in the room scene against a real roomserver on loopback:
// player B is the game (its online manager loads "Village_Multiplayer"), A a
// raw room client that lists its car. B sees the board, opens the details,
// buys, and its store changes once; a model B owns is never paid for.

#include "RoomSceneTestSupport.h"

#include "CarSale/CarSaleBillboard.h"
#include "CarSale/CarSaleLedger.h"
#include "CarSale/CarSaleManager.h"
#include "Customization/CarDataShop.h"
#include "Customization/VEKO_CustomizationLoadout.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Wallet.h"

#include "platform/net/MarketClient.h"
#include "platform/net/NetworkedView.h"
#include "platform/net/RoomClient.h"
#include "platform/localization/Localization.h"
#include "platform/net/ServerProcess.h"
#include "platform/render/Image.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace platform;

namespace {

using game_test::RoomSceneTest;

class CarSaleRoomTest : public game_test::RoomSceneTest {
protected:
    CarSaleManager* sale() { return runtime->findFirstOfType<CarSaleManager>(true); }
};

// Gold title pixels of the board in a picture.
int goldPixels(const Image& image) {
    int n = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const Color c = image.pixel(x, y);
            n += c.r > 0.85f && c.g > 0.7f && c.g < 0.95f && c.b < 0.45f;
        }
    return n;
}

TEST_F(CarSaleRoomTest, AListedCarShowsItsBoardAndABuyerPaysOnceForWhatItDoesNotOwn) {
    ASSERT_TRUE(enterRoomScene()) << "the room scene with its market and the player's car";
    CarSaleManager* market = sale();

    // A joins and parks its car ahead of B's, then lists it.
    ASSERT_TRUE(adaJoins());
    std::vector<proto::MarketHalf> adaHalves;
    adaMarket->half.subscribe([&](const proto::MarketHalf& h) { adaHalves.push_back(h); });
    const Vec3 beside = localCar()->object().position() + Vec3(1.5f, 0, 11);
    const int view = ada->instantiate("RanchPickup", beside, Quat::identity());
    ASSERT_TRUE(pump([&] { return manager->remoteCars.count(view) > 0; }));
    pump(nullptr, 1.0); // the cars settle on their wheels

    std::unique_ptr<OffscreenContext> context = OffscreenContext::create(1280, 720);
    ASSERT_NE(context, nullptr);
    SceneRenderer renderer;
    ASSERT_TRUE(renderer.init());
    renderer.render(*context);
    const int goldBefore = goldPixels(context->readPixels());

    VEKO_CustomizationLoadout sellers;
    sellers.odometer = 1234.5f;
    FullInfoSellCar listing = CarSaleManager::MakeListing("Blue pickup, one owner", "700", &sellers, 300, 7000, 160);
    listing.engine = 4;
    ASSERT_TRUE(adaMarket->list(view, "RanchPickup", listing.price, listing.ToJson()));
    ASSERT_TRUE(pump([&] { return CarSaleManager::BillboardOf(view) && CarSaleManager::BillboardOf(view)->IsShown(); }));
    CarSaleBillboard* board = CarSaleManager::BillboardOf(view);
    EXPECT_EQ(board->TitleText(), "Blue pickup, one owner");
    EXPECT_EQ(board->PriceText(), "700 coins");
    EXPECT_EQ(board->OdometerText(), "1234.5 km");
    EXPECT_EQ(board->PowerText(), "236 hp");
    EXPECT_FALSE(board->IsOwner());
    // A language chosen while the board is up changes it at once.
    Localization::initialize();
    ASSERT_TRUE(pump([] { return Localization::isInitialized(); }));
    ASSERT_TRUE(Localization::setSelectedLocale("fr"));
    EXPECT_EQ(board->PriceText(), "700 pièces");
    EXPECT_EQ(board->TitleText(), "Blue pickup, one owner"); // the seller's own words stay
    ASSERT_TRUE(Localization::setSelectedLocale("en"));
    EXPECT_EQ(board->PriceText(), "700 coins");

    pump(nullptr, 0.1);
    renderer.render(*context);
    Image picture = context->readPixels();
    for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
    if (const char* dir = std::getenv("CAR_MARKET_SCREENSHOT_DIR")) picture.writePng(std::string(dir) + "/car_market.png");
    EXPECT_GT(goldPixels(picture), goldBefore + 200) << "the board's title is not on screen";

    // B's car is near: the details button shows; the details read the listing.
    ASSERT_TRUE(pump([&] { return shown(market->detailsButton); }));
    ASSERT_TRUE(market->CallBound("ShowDetailsOfNearest", 0));
    ASSERT_TRUE(shown(market->detailedCarListingPanel));
    EXPECT_EQ(market->title->text, "Blue pickup, one owner");
    EXPECT_EQ(market->priceValue->text, "700");
    EXPECT_EQ(market->totalOwnersTxt->text, "1");
    EXPECT_TRUE(market->buyButton->interactable());
    EXPECT_FALSE(shown(market->noEnoughMoneyMessage));

    // B buys: paid once, owning, its loadout from the listing; A is paid after B paid.
    ASSERT_TRUE(market->CallBound("BuyVehicle", 0));
    ASSERT_TRUE(pump([&] { return !adaHalves.empty(); }));
    EXPECT_FALSE(adaHalves.back().buyer);
    EXPECT_EQ(adaHalves.back().price, 700);
    EXPECT_EQ(adaHalves.back().counterpart, "Bea");
    adaMarket->confirm(adaHalves.back().trade);
    EXPECT_EQ(Wallet::Balance(), 300);
    EXPECT_TRUE(CarSaleLedger::Owns("RanchPickup"));
    const auto loadout = VEKO_CustomizationLoadout::FromJson(KeyValueStore::current().getString("RanchPickup"));
    ASSERT_TRUE(loadout);
    EXPECT_EQ(loadout->engineLevel, 4);
    EXPECT_EQ(loadout->totalOwners, 2);
    EXPECT_TRUE(shown(market->successBuyPanel));
    ASSERT_TRUE(pump([&] { return !board->IsShown(); })) << "the board of a sold car";

    // A lists the model again, which B now owns: B is told so and nothing is paid.
    listing.price = 10;
    ASSERT_TRUE(adaMarket->list(view, "RanchPickup", listing.price, listing.ToJson()));
    ASSERT_TRUE(pump([&] { return board->IsShown() && shown(market->detailsButton); }));
    ASSERT_TRUE(market->CallBound("ShowDetailsOfNearest", 0));
    EXPECT_TRUE(shown(market->alreadyOwnedMessage));
    EXPECT_FALSE(market->buyButton->interactable());
    market->CallBound("BuyVehicle", 0);
    EXPECT_TRUE(shown(market->refusedPanel));
    pump(nullptr, 0.5);
    EXPECT_EQ(adaHalves.size(), 1u);
    EXPECT_EQ(Wallet::Balance(), 300);

    // A leaves: the details close with a notice.
    ada->leaveRoom();
    ASSERT_TRUE(pump([&] { return !shown(market->detailedCarListingPanel); }));
    EXPECT_TRUE(shown(market->saleCancelledPanel));
}

} // namespace
