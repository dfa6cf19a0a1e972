#pragma once
// The room scene against a real roomserver on loopback: player B is the game
// (its online manager loads "Village_Multiplayer" with B's car), A a raw room
// client (with a market client) that joins B's room.

#include "OnlineServerTestSupport.h"

#include "CarSale/CarSaleLedger.h"
#include "CarSale/CarSaleManager.h"
#include "Customization/CarDataShop.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "Wallet.h"

#include "platform/net/MarketClient.h"
#include "platform/net/NetworkedView.h"
#include "platform/net/RoomClient.h"
#include "platform/store/KeyValueStore.h"

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace game_test {

using namespace platform;

class RoomSceneTest : public OnlineServerTest {
protected:
    void SetUp() override {
        OnlineServerTest::SetUp();
        if (HasFatalFailure()) return;
        KeyValueStore& store = KeyValueStore::current();
        store.deleteAll();
        store.setInt("IsMultiplayer", 1);
        store.setInt(Wallet::COINS_KEY, 1000);
        store.setString(CarSaleLedger::kInventoryKey,
                        CarDataShopWrapper{{{"CityHatch", true}, {"RanchPickup", false}}}.ToJson());
        addManager();
    }
    void TearDown() override {
        adaMarket.reset();
        ada.reset();
        leaveOnline();
        KeyValueStore::current().deleteAll();
        GameTest::TearDown();
    }
    bool pump(const std::function<bool()>& done, double seconds = 8.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (ada) ada->service();
            runtime->tick(0.02f);
            if (done && done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done && done();
    }
    // B creates the room "Village" and its manager loads the room scene with B's car in it.
    bool enterRoomScene() {
        if (!manager->ConnectTo("127.0.0.1", server->port())) return false;
        if (!pump([&] { return manager->Client().inLobby(); })) return false;
        manager->roomName = "Village";
        manager->CreateRoom();
        return pump([&] {
            return runtime->findFirstOfType<CarSaleManager>(true) && VEKO_SceneManager::Instance() &&
                   VEKO_SceneManager::Instance()->activePlayerVehicle.get();
        }, 20.0);
    }
    // A, a raw client, joins B's room.
    bool adaJoins() {
        ada = std::make_unique<RoomClient>();
        ada->setNickname("Ada");
        adaMarket = std::make_unique<MarketClient>(*ada, std::string(32, 'a'));
        if (!ada->connectTo("127.0.0.1", server->port())) return false;
        if (!pump([&] { return ada->isConnectedAndReady(); })) return false;
        ada->joinRoom("Village");
        return pump([&] { return ada->inRoom(); });
    }
    VEKO_CarController* localCar() { return VEKO_SceneManager::Instance()->activePlayerVehicle.get(); }
    static bool shown(const Ref<Object>& o) { return o.get() && o->activeInHierarchy(); }

    std::unique_ptr<RoomClient> ada;
    std::unique_ptr<MarketClient> adaMarket;
};

} // namespace game_test
