// Every car the garage sells can be driven online: with it selected, the room
// scene spawns that car for the player (not nothing, not another car).

#include "RoomSceneTestSupport.h"

#include "Customization/CarDataShop.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/store/KeyValueStore.h"

using namespace platform;

namespace {

class RoomCarsTest : public game_test::RoomSceneTest, public testing::WithParamInterface<const char*> {};

TEST_P(RoomCarsTest, TheSelectedGarageCarIsThePlayersCarInTheRoom) {
    const std::string car = GetParam();
    VEKO_DemoVehicles* garage = VEKO_DemoVehicles::Instance();
    ASSERT_NE(garage, nullptr);
    const bool sold = std::any_of(garage->vehicles.begin(), garage->vehicles.end(),
                                  [&](const Ref<Object>& v) { return v.get() && v->name() == car; });
    ASSERT_TRUE(sold) << car << " is not in the garage's list";
    KeyValueStore& store = KeyValueStore::current();
    store.setString(CarSaleLedger::kInventoryKey, CarDataShopWrapper{{{"CityHatch", true}, {car, true}}}.ToJson());
    store.setString("SelectedVehicleName", car);
    ASSERT_TRUE(enterRoomScene()) << car << ": no player car in the room";
    EXPECT_EQ(VEKO_Customizer::CleanName(localCar()->object().name()), car);
}

INSTANTIATE_TEST_SUITE_P(GarageCars, RoomCarsTest,
                         testing::Values("CityHatch", "RanchPickup", "CitySport", "HillRunner"));

} // namespace
