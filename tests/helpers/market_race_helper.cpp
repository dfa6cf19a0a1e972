// A player of the car market for the race test: a real room client with its
// own store, driven line by line on stdin, killed at any moment by the test.
//
// market_race_helper <store path> <server port> [direct]
// With "direct" the player trusts every peer, as the unrefereed flow does: a
// listing is a buffered call on the car's view, a buyer pays and takes the car
// at once and sends the price to the seller, who takes it only while still
// listing at that price. The race test runs it to show what that loses.
// Commands (each answered by one line, "ok ..." or "no ..."):
//   seed COINS CAR...  a new player's coins and owned cars (only into an empty store)
//   reseed COINS CAR...  the same over whatever the store holds
//   join ROOM          connect when needed, join or create ROOM (the rest of the line), make a car view
//   set KEY VALUE      a string into the store, flushed (a game's store prepared for a session)
//   list PRICE         list an owned car (the PRICE-th of those owned) at PRICE
//   close              withdraw this player's listing ("cancelled")
//   buy N              buy the N-th listing of the others (answers at once)
//   leave              leave the room
//   reconnect          drop the connection and connect again
//   settle             the server's count of this player's unfinished trades
//   state              "ok COINS CAR..." (the cars owned)
//   crashnext          the next half is applied and flushed, then the process
//                      ends at once, before confirming it (answers "ok armed")
// Trade halves from the server are applied whenever they arrive.

#include "CarSale/CarSaleLedger.h"
#include "CarSale/CarSaleManager.h"
#include "CarSale/FullInfoSellCar.h"
#include "Customization/CarDataShop.h"
#include "Wallet.h"

#include "platform/base/Log.h"
#include "platform/net/MarketClient.h"
#include "platform/net/RoomClient.h"
#include "platform/store/KeyValueStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <iostream>
#include <optional>
#include <poll.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
platform::KeyValueStore& store() { return platform::KeyValueStore::current(); }

std::vector<std::string> ownedCars() {
    std::vector<std::string> cars;
    if (auto inventory = CarDataShopWrapper::FromJson(store().getString(CarSaleLedger::kInventoryKey)))
        for (const CarDataEssential& e : inventory->inventory)
            if (e.isPurchased) cars.push_back(e.name);
    return cars;
}

struct Player {
    platform::RoomClient client;
    std::optional<platform::MarketClient> market;
    uint16_t port = 0;
    int view = 0;
    std::string listedCar;
    int listedPrice = 0;
    bool crashAfterNextHalf = false;
    bool direct = false;
    struct DirectListing {
        int seller = 0;
        std::string car;
        int price = 0;
    };
    std::map<int, DirectListing> directListings; // by view

    // ---- the unrefereed flow ----
    static void setOwned(const std::string& car, bool owned) {
        CarDataShopWrapper inventory;
        if (auto stored = CarDataShopWrapper::FromJson(store().getString(CarSaleLedger::kInventoryKey))) inventory = *stored;
        bool found = false;
        for (CarDataEssential& e : inventory.inventory)
            if (e.name == car) e.isPurchased = owned, found = true;
        if (!found) inventory.inventory.push_back(CarDataEssential{car, owned});
        store().setString(CarSaleLedger::kInventoryKey, inventory.ToJson());
    }
    void watchView(int viewId) {
        using platform::NetType;
        client.addRpcHandler(viewId, "RPC_UpdateCarSaleStatus", {NetType::Bool, NetType::String},
                             [this, viewId](const platform::RpcCall& call) {
                                 const bool selling = (*call.args)[0].asBool();
                                 std::istringstream in((*call.args)[1].asString());
                                 DirectListing l;
                                 l.seller = client.ownerOf(viewId);
                                 if (selling && (in >> l.car >> l.price)) directListings[viewId] = l;
                                 else directListings.erase(viewId);
                             });
        if (viewId != view) return;
        client.addRpcHandler(viewId, "RPC_ReceiveMoneyFromSale", {NetType::Int, NetType::String},
                             [this](const platform::RpcCall& call) {
                                 const int amount = (*call.args)[0].asInt();
                                 if (listedCar.empty() || amount != listedPrice) return; // ignored, as the flow says
                                 const std::string car = listedCar;
                                 Wallet::Transfer(amount, [&] { setOwned(car, false); return true; });
                                 listedCar.clear();
                             });
    }
    void directList(const std::string& car, int price) {
        client.rpc(view, "RPC_UpdateCarSaleStatus", platform::RpcTarget::AllBuffered,
                   {true, car + " " + std::to_string(price)});
        listedCar = car;
        listedPrice = price;
    }
    void directClose() {
        client.removeBufferedRpcs(view, "RPC_UpdateCarSaleStatus");
        client.rpc(view, "RPC_UpdateCarSaleStatus", platform::RpcTarget::AllBuffered, {false, std::string()});
        listedCar.clear();
    }
    bool directBuy(size_t n) {
        std::vector<std::pair<int, DirectListing>> others;
        for (const auto& [viewId, l] : directListings)
            if (l.seller != client.localActor()) others.emplace_back(viewId, l);
        if (others.empty()) return false;
        const int viewId = others[n % others.size()].first;
        const DirectListing& pick = others[n % others.size()].second; // a plain reference: lambdas may capture it
        if (CarSaleLedger::Owns(pick.car) || Wallet::Balance() < pick.price) return false;
        Wallet::Transfer(-pick.price, [&] { setOwned(pick.car, true); return true; });
        client.rpc(viewId, "RPC_ReceiveMoneyFromSale", platform::RpcTarget::Owner, {pick.price, std::string("Racer")});
        client.removeBufferedRpcs(viewId, "RPC_UpdateCarSaleStatus");
        client.rpc(viewId, "RPC_UpdateCarSaleStatus", platform::RpcTarget::AllBuffered, {false, std::string()});
        return true;
    }

    void say(const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    // Services the client until done() or the time is up.
    bool until(const std::function<bool()>& done, int ms = 3000) {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (Clock::now() < end) {
            client.service();
            if (done()) return true;
            usleep(500);
        }
        return false;
    }
    bool connect() {
        if (client.isConnectedAndReady()) return true;
        if (client.state() == platform::ClientState::Disconnected) client.connectTo("127.0.0.1", port);
        return until([&] { return client.isConnectedAndReady(); });
    }

    void command(const std::string& line) {
        std::istringstream in(line);
        std::string op;
        in >> op;
        if (op == "seed" || op == "reseed") {
            int coins = 0;
            in >> coins;
            if (op == "seed" && store().hasKey(Wallet::COINS_KEY)) return say("ok kept");
            CarDataShopWrapper inventory;
            std::string car;
            while (in >> car) inventory.inventory.push_back(CarDataEssential{car, true});
            store().setInt(Wallet::COINS_KEY, coins);
            store().setString(CarSaleLedger::kInventoryKey, inventory.ToJson());
            return say(store().flush() ? "ok seeded" : "no flush");
        }
        if (op == "set") {
            std::string key, value;
            in >> key;
            std::getline(in >> std::ws, value);
            store().setString(key, value);
            return say(store().flush() ? "ok set" : "no flush");
        }
        if (op == "join") {
            std::string room;
            std::getline(in >> std::ws, room);
            if (!connect()) return say("no connect");
            if (client.inRoom()) return say("ok actor " + std::to_string(client.localActor()));
            platform::RoomOptions options;
            options.maxPlayers = 16;
            options.removableByAnyone = {"RPC_UpdateCarSaleStatus"}; // a buyer closes the seller's listing
            client.joinOrCreateRoom(room, options);
            if (!until([&] { return client.inRoom(); })) return say("no join");
            view = client.instantiate("MarketCar", {}, platform::Quat::identity());
            if (!until([&] { return client.findView(view) != nullptr; })) return say("no view");
            directListings.clear();
            if (direct) watchView(view);
            return say("ok actor " + std::to_string(client.localActor()));
        }
        if (op == "list") {
            int price = 0;
            in >> price;
            const std::vector<std::string> cars = ownedCars();
            if (!client.inRoom() || cars.empty()) return say("no car");
            // An honest seller lists only what it owns: a car sold meanwhile is no longer its to list.
            if (std::find(cars.begin(), cars.end(), listedCar) == cars.end()) listedCar.clear();
            const std::string car = listedCar.empty() ? cars[static_cast<size_t>(price) % cars.size()] : listedCar;
            FullInfoSellCar listing;
            listing.price = price;
            listing.title = CarSaleManager::ListingTitle("");
            if (direct) {
                directList(car, price);
                return say("ok listed " + car);
            }
            bool answered = false, ok = false;
            market->listed.subscribe(this, [&](const platform::proto::MarketListed& m) {
                if (m.seller == client.localActor() && m.car == car) answered = ok = true;
            });
            market->refused.subscribe(this, [&](const platform::proto::MarketRefused&) { answered = true; });
            market->list(view, car, price, listing.ToJson());
            until([&] { return answered; });
            market->listed.unsubscribe(this);
            market->refused.unsubscribe(this);
            if (ok) listedCar = car;
            return say(ok ? "ok listed " + car : "no listed");
        }
        if (op == "close") {
            if (listedCar.empty() || !client.inRoom()) return say("no listing");
            if (direct) {
                directClose();
                return say("ok sent");
            }
            market->close(listedCar, CarSaleManager::REASON_CANCELLED);
            listedCar.clear();
            return say("ok sent");
        }
        if (op == "buy") {
            size_t n = 0;
            in >> n;
            if (direct) return say(client.inRoom() && directBuy(n) ? "ok sent" : "no listing");
            std::vector<const platform::proto::MarketListed*> others;
            for (const auto& [key, listing] : market->listings())
                if (key.first != client.localActor()) others.push_back(&listing);
            if (!client.inRoom() || others.empty()) return say("no listing");
            const platform::proto::MarketListed& pick = *others[n % others.size()];
            // What an honest buyer checks before it pays.
            if (CarSaleLedger::Owns(pick.car) || Wallet::Balance() < pick.price) return say("no cannot");
            market->buy(pick.seller, pick.car, pick.version, pick.price);
            return say("ok sent");
        }
        if (op == "leave") {
            listedCar.clear();
            if (!client.inRoom()) return say("ok out");
            client.leaveRoom();
            return say(until([&] { return !client.inRoom(); }) ? "ok left" : "no leave");
        }
        if (op == "reconnect") {
            listedCar.clear();
            client.disconnect();
            return say(connect() ? "ok connected" : "no connect");
        }
        if (op == "settle") {
            if (!connect()) return say("no connect");
            if (direct) return say("ok pending 0"); // nothing is ever owed in the direct flow
            int pending = -1;
            market->pending.subscribe(this, [&](int n) { pending = n; });
            market->query();
            until([&] { return pending >= 0; });
            market->pending.unsubscribe(this);
            return say("ok pending " + std::to_string(pending));
        }
        if (op == "crashnext") {
            crashAfterNextHalf = true;
            return say("ok armed");
        }
        if (op == "state") {
            std::string line = "ok " + std::to_string(Wallet::Balance());
            for (const std::string& car : ownedCars()) line += " " + car;
            return say(line);
        }
        say("no command");
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "direct")) {
        std::fprintf(stderr, "usage: %s <store path> <server port> [direct]\n", argv[0]);
        return 2;
    }
    platform::Log::setConsoleEnabled(false);
    std::unique_ptr<platform::KeyValueStore> opened = platform::KeyValueStore::openFile(argv[1]);
    if (!opened) return 1;
    platform::KeyValueStore::setCurrent(std::move(opened));

    Player player;
    player.port = static_cast<uint16_t>(std::atoi(argv[2]));
    player.direct = argc == 4;
    player.client.viewCreated.subscribe([&](const platform::ViewInfo& info) {
        if (player.direct && info.viewId != player.view) player.watchView(info.viewId);
    });
    player.client.setNickname("Racer");
    player.market.emplace(player.client, CarSaleLedger::Identity());
    player.market->half.subscribe(
        [&](const platform::proto::MarketHalf& half) {
            if (player.crashAfterNextHalf) {
                const CarSaleLedger::Outcome outcome =
                    half.buyer ? CarSaleLedger::ApplyBuyerHalf(half.trade, half.car, half.price, half.listing)
                               : CarSaleLedger::ApplySellerHalf(half.trade, half.car, half.price);
                player.say(outcome == CarSaleLedger::Outcome::Applied ? "crashing applied" : "crashing unapplied");
                _exit(9); // as a kill would: no confirmation, no clean close
            }
            CarSaleLedger::Settle(*player.market, half);
        });

    std::string pending;
    for (;;) {
        player.client.service();
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, 1) > 0) {
            char buffer[512];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break; // the test closed our input: a clean end
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                player.command(line);
            }
        }
    }
    return 0;
}
