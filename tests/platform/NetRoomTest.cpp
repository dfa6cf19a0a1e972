// The room service end to end: a real roomserver process on loopback and
// several clients in this process.

#include "NetTestSupport.h"

#include "platform/net/NetworkRegions.h"
#include "platform/scene/Scenes.h"

#include <algorithm>
#include <cmath>
#include <csignal>

using namespace platform;
using testing_support::ForgingClient;
using testing_support::NetTest;

namespace {

// What one client saw, in order, as short strings.
struct Journal {
    std::vector<std::string> lines;
    void add(std::string s) { lines.push_back(std::move(s)); }
    bool has(const std::string& s) const { return std::find(lines.begin(), lines.end(), s) != lines.end(); }
};

// The pointer leads into the given list and is valid while that list lives unchanged; nullptr when
// no room has the name.
const RoomInfo* findRoom(const std::vector<RoomInfo>& rooms, const std::string& name) {
    for (const RoomInfo& r : rooms)
        if (r.name == name) return &r;
    return nullptr;
}

} // namespace

TEST_F(NetTest, ConnectCompletesOnlyInServiceAndTheLobbyListsRoomsWithDeltas) {
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    int connectedEvents = 0;
    a.connectedToMaster.subscribe([&] { ++connectedEvents; });
    ASSERT_TRUE(a.connectTo("127.0.0.1", server->port()));
    EXPECT_FALSE(a.isConnectedAndReady());
    EXPECT_EQ(connectedEvents, 0) << "connect never completes inside the call";
    ASSERT_TRUE(pumpUntil([&] { return connectedEvents == 1; }));
    ASSERT_TRUE(connect(b));

    // Each update replaces the list, and the counter tells them apart: update 1 is the full list,
    // later ones are deltas holding just what changed.
    std::vector<RoomInfo> lastList;
    int lists = 0;
    b.roomListUpdate.subscribe([&](const std::vector<RoomInfo>& rooms) {
        lastList = rooms;
        ++lists;
    });
    int statsPushes = 0;
    b.lobbyStatisticsUpdate.subscribe([&](const LobbyStatistics&) { ++statsPushes; });
    ASSERT_TRUE(b.joinLobby());
    ASSERT_TRUE(pumpUntil([&] { return b.inLobby() && lists == 1 && statsPushes == 1; }));
    EXPECT_TRUE(lastList.empty()) << "the full list of an empty service";
    // Ana and Bogdan both count as online although neither is in a room.
    EXPECT_EQ(b.lobbyStatistics().playersOnline, 2);
    EXPECT_EQ(b.lobbyStatistics().rooms, 0);

    // The options start with visible, open and the player limit; the cases below switch off the
    // first for "Secret" and the second for "Closed".
    ASSERT_TRUE(a.createRoom("Garage", RoomOptions{true, true, 4, {}, {}}));
    ASSERT_TRUE(pumpUntil([&] { return lists == 2; }));
    ASSERT_EQ(lastList.size(), 1u) << "a delta with the new room only";
    EXPECT_EQ(lastList[0].name, "Garage");
    EXPECT_EQ(lastList[0].playerCount, 1);
    EXPECT_EQ(lastList[0].maxPlayers, 4);
    EXPECT_FALSE(lastList[0].removed);

    // An invisible room is never listed; a room of another application version neither.
    RoomClient& hidden = addClient("Hidden");
    RoomClient& other = addClient("Other");
    // Set before enter, which also makes the connection, so the server knows this client by its
    // own version from the start.
    other.appVersion = "2";
    ASSERT_TRUE(enter(hidden, "Secret", RoomOptions{false, true, 4, {}, {}}));
    ASSERT_TRUE(enter(other, "Elsewhere"));
    // No list may come for either room, so this waits a while and then checks that the counter
    // stood still.
    pumpFor(0.1);
    EXPECT_EQ(lists, 2);

    ASSERT_TRUE(a.leaveRoom());
    ASSERT_TRUE(pumpUntil([&] { return lists == 3; }));
    ASSERT_EQ(lastList.size(), 1u);
    EXPECT_EQ(lastList[0].name, "Garage");
    EXPECT_TRUE(lastList[0].removed) << "the empty room is gone";

    // Statistics keep coming while in the lobby, and count only this version.
    ASSERT_TRUE(pumpUntil([&] { return statsPushes >= 2; }, 4.0));
    // Ana, Bogdan and Hidden make 3; Other runs version 2 and is left out.
    EXPECT_EQ(b.lobbyStatistics().playersOnline, 3);
    // The one room is "Secret": it is counted although it is not listed. "Garage" is gone and
    // "Elsewhere" belongs to the other version.
    EXPECT_EQ(b.lobbyStatistics().rooms, 1);

    // A second lobby member gets the full list on joining.
    RoomClient& c = addClient("Cristi");
    ASSERT_TRUE(enter(c, "Tavern"));
    RoomClient& d = addClient("Dana");
    std::vector<RoomInfo> dList;
    // Subscribed before the client joins the lobby, so the full list cannot slip by unseen.
    d.roomListUpdate.subscribe([&](const std::vector<RoomInfo>& rooms) { dList = rooms; });
    ASSERT_TRUE(connect(d));
    ASSERT_TRUE(d.joinLobby());
    ASSERT_TRUE(pumpUntil([&] { return !dList.empty(); }));
    EXPECT_NE(findRoom(dList, "Tavern"), nullptr);
    EXPECT_EQ(findRoom(dList, "Secret"), nullptr);
    EXPECT_EQ(findRoom(dList, "Elsewhere"), nullptr);
}

TEST_F(NetTest, RoomOperationsFailWithTheirCodes) {
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    RoomClient& c = addClient("Cristi");
    ASSERT_TRUE(connect(a) && connect(b) && connect(c));

    // All clients report into this one list, so an operation that fails with the wrong kind of
    // event shows up as a wrong name and not as a timeout.
    std::vector<std::pair<std::string, int>> failures;
    for (RoomClient* client : {&a, &b, &c}) {
        client->createRoomFailed.subscribe([&](int code, const std::string&) { failures.push_back({"create", code}); });
        client->joinRoomFailed.subscribe([&](int code, const std::string&) { failures.push_back({"join", code}); });
        client->joinRandomFailed.subscribe([&](int code, const std::string&) { failures.push_back({"random", code}); });
    }
    // Takes the first failure reported by any client and then clears the list, so just one
    // operation may be under way at a time. The ASSERT also guards failures[0]: on a timeout the
    // lambda returns before reading the empty list.
    auto expectFailure = [&](RoomClient& client, const std::string& kind, RoomError code) {
        ASSERT_TRUE(pumpUntil([&] { return !failures.empty(); })) << kind;
        EXPECT_EQ(failures[0].first, kind);
        EXPECT_EQ(failures[0].second, static_cast<int>(code));
        EXPECT_TRUE(client.isConnectedAndReady()) << "a failure leaves the client at the master";
        failures.clear();
    };

    // The call returns true because the request went out; the refusal comes later as an event. No
    // room exists yet, hence NoMatch.
    ASSERT_TRUE(b.joinRandomRoom());
    expectFailure(b, "random", RoomError::NoMatch);
    ASSERT_TRUE(b.joinRoom("Nowhere"));
    expectFailure(b, "join", RoomError::NotFound);

    int created = 0;
    a.createdRoom.subscribe([&] { ++created; });
    ASSERT_TRUE(a.createRoom("Pair", RoomOptions{true, true, 2, {}, {}}));
    ASSERT_TRUE(pumpUntil([&] { return a.inRoom(); }));
    EXPECT_EQ(created, 1);
    ASSERT_TRUE(b.createRoom("Pair"));
    expectFailure(b, "create", RoomError::AlreadyExists);

    int bCreated = 0;
    b.createdRoom.subscribe([&] { ++bCreated; });
    // The room exists, so this has to join it and must not raise createdRoom.
    ASSERT_TRUE(b.joinOrCreateRoom("Pair"));
    ASSERT_TRUE(pumpUntil([&] { return b.inRoom(); }));
    EXPECT_EQ(bCreated, 0) << "joined, not created";
    // The limit is the 2 that the creator set, not a value from the joiner's request.
    EXPECT_EQ(b.roomMaxPlayers(), 2);

    ASSERT_TRUE(c.joinRoom("Pair"));
    expectFailure(c, "join", RoomError::Full);
    // The one room there is full, and a random join skips it: the answer is NoMatch, not the Full
    // that a join by name gets.
    ASSERT_TRUE(c.joinRandomRoom());
    expectFailure(c, "random", RoomError::NoMatch);

    ASSERT_TRUE(c.createRoom("Closed", RoomOptions{true, false, 4, {}, {}}));
    ASSERT_TRUE(pumpUntil([&] { return c.inRoom(); }));
    // Ana, Bogdan and Cristi are all in rooms by now, so the closed room needs a fourth client
    // with its own handler.
    RoomClient& d = addClient("Dana");
    d.joinRoomFailed.subscribe([&](int code, const std::string&) { failures.push_back({"join", code}); });
    ASSERT_TRUE(connect(d));
    ASSERT_TRUE(d.joinRoom("Closed"));
    expectFailure(d, "join", RoomError::Closed);

    EXPECT_FALSE(a.createRoom("Again")) << "already in a room: refused before sending";
}

TEST_F(NetTest, ActorNumbersGrowAndAreNeverReusedAndNicknamesPropagate) {
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    RoomClient& c = addClient("Cristi");
    // Subscribed before Ana enters, so the journal would also show her own entry if it raised
    // playerEntered.
    Journal seenByA;
    a.playerEntered.subscribe([&](const Player& p) { seenByA.add("enter " + std::to_string(p.actor) + " " + p.nickname); });
    a.playerLeft.subscribe([&](const Player& p) { seenByA.add("left " + std::to_string(p.actor) + " " + p.nickname); });
    a.nicknameChanged.subscribe([&](const Player& p) { seenByA.add("nick " + std::to_string(p.actor) + " " + p.nickname); });

    // Each enter completes before the next one starts, which fixes the numbers 1, 2 and 3.
    ASSERT_TRUE(enter(a, "Village"));
    ASSERT_TRUE(enter(b, "Village"));
    ASSERT_TRUE(enter(c, "Village"));
    EXPECT_EQ(a.localActor(), 1);
    EXPECT_EQ(b.localActor(), 2);
    EXPECT_EQ(c.localActor(), 3);
    // Ana learns of the others one by one through events, so this needs a wait; Cristi's list has
    // to be complete as soon as she is in, hence the plain check below.
    ASSERT_TRUE(pumpUntil([&] { return a.players().size() == 3; }));
    ASSERT_EQ(c.players().size(), 3u) << "the joiner gets the whole player list";
    EXPECT_EQ(c.players()[0].nickname, "Ana");
    EXPECT_TRUE(c.players()[2].isLocal);

    // Subscribed after the first connect, so the count covers just the return from the room:
    // leaving raises connectedToMaster again.
    int backAtMaster = 0;
    c.connectedToMaster.subscribe([&] { ++backAtMaster; });
    ASSERT_TRUE(c.leaveRoom());
    ASSERT_TRUE(pumpUntil([&] { return backAtMaster == 1 && a.players().size() == 2; }));
    EXPECT_FALSE(c.inRoom());
    ASSERT_TRUE(enter(c, "Village"));
    EXPECT_EQ(c.localActor(), 4) << "actor 3 is never given again in this room";

    b.setNickname("Bogdan2");
    ASSERT_TRUE(pumpUntil([&] { return seenByA.has("nick 2 Bogdan2"); }));
    EXPECT_EQ(c.findPlayer(2)->nickname, "Bogdan2");
    // The whole journal is compared, so a double or extra event fails too. It begins with actor 2:
    // a player's own entry is not reported to it.
    EXPECT_EQ((std::vector<std::string>{"enter 2 Bogdan", "enter 3 Cristi", "left 3 Cristi", "enter 4 Cristi",
                                        "nick 2 Bogdan2"}),
              seenByA.lines);

    // Once everyone left, the room is gone: a new one starts again at 1.
    for (RoomClient* client : {&a, &b, &c}) client->leaveRoom();
    // All three have to be back at the master first. With one of them still inside, the room would
    // live on and Ana would get a higher number than 1.
    ASSERT_TRUE(pumpUntil([&] {
        return a.state() == ClientState::ConnectedToMaster && b.state() == ClientState::ConnectedToMaster &&
               c.state() == ClientState::ConnectedToMaster;
    }));
    ASSERT_TRUE(a.joinOrCreateRoom("Village"));
    ASSERT_TRUE(pumpUntil([&] { return a.inRoom(); }));
    EXPECT_EQ(a.localActor(), 1);
}

// Helpers for the tests of what the server keeps for late joiners. watch turns the events of a
// client into journal lines, car makes a view and plate sends a buffered call on it, so a test can
// compare complete journals as text.
class NetCacheTest : public NetTest {
protected:
    // Records creations and every call on them, registering handlers when a view appears.
    void watch(RoomClient& client, Journal& journal) {
        // Handlers are added inside the creation event, so they are in place for the calls that
        // follow the creation. The view is captured by copy, because the reference is just the
        // event's argument.
        client.viewCreated.subscribe([&client, &journal](const ViewInfo& view) {
            journal.add("create " + view.templateName);
            for (const char* method : {"SetNumberPlate", "RPC_UpdateCarSaleStatus"})
                client.addRpcHandler(view.viewId, method, {NetType::String, NetType::Bool},
                                     [&journal, view](const RpcCall& call) {
                                         journal.add(*call.method + " " + view.templateName + " " +
                                                     (*call.args)[0].asString());
                                     });
            client.addRpcHandler(view.viewId, "RPC_SirenData", {NetType::Int}, [&journal, view](const RpcCall& call) {
                journal.add("RPC_SirenData " + view.templateName + " " + std::to_string((*call.args)[0].asInt()));
            });
        });
        // The lookup relies on the client still knowing the view while this event runs; the view
        // is dropped after it.
        client.viewDestroyed.subscribe([&client, &journal](int viewId) {
            journal.add("destroy " + client.findView(viewId)->templateName);
        });
    }
    // The position is fixed so that the late joiner test can check that it travels with the
    // creation.
    int car(RoomClient& owner, const std::string& name) { return owner.instantiate(name, Vec3(1, 0, 2), Quat::identity()); }
    // The arguments match the String and Bool that watch registers for both methods, so one helper
    // serves number plates and sale listings. AllBuffered sends to those present and also stores
    // the call for later joiners.
    void plate(RoomClient& sender, int view, const std::string& text, const char* method = "SetNumberPlate") {
        ASSERT_TRUE(sender.rpc(view, method, RpcTarget::AllBuffered, {NetValue(text), NetValue(true)}));
    }
};

TEST_F(NetCacheTest, LateJoinerGetsTheCreationsThenTheBufferedCallsInSendOrder) {
    RoomClient& a = addClient("Ana");
    Journal seenByA;
    watch(a, seenByA);
    ASSERT_TRUE(enter(a, "Village"));

    const int car1 = car(a, "CityHatch");
    plate(a, car1, "B-01");
    const int car2 = car(a, "RanchPickup");
    ASSERT_TRUE(a.rpc(car2, "RPC_SirenData", RpcTarget::AllBuffered, {NetValue(int32_t{-1})}));
    const int car3 = car(a, "Van");
    plate(a, car3, "B-03");
    plate(a, car1, "B-01b");
    // RpcTarget::All reaches Ana but is not stored, so Bogdan's journal below must not contain it.
    ASSERT_TRUE(a.rpc(car1, "SetNumberPlate", RpcTarget::All, {NetValue("unbuffered"), NetValue(true)}));
    EXPECT_TRUE(a.isMine(car1));
    EXPECT_NE(car1, car2);
    // Three creations and five calls make 8 lines, the unbuffered call included.
    ASSERT_TRUE(pumpUntil([&] { return seenByA.lines.size() == 8; }));
    EXPECT_EQ(seenByA.lines[0], "create CityHatch") << "the sender's own calls come back through the server";

    RoomClient& b = addClient("Bogdan");
    Journal seenByB;
    watch(b, seenByB);
    ASSERT_TRUE(enter(b, "Village"));
    // Three creations and the four buffered calls make 7. The short pump after it lets a wrong
    // eighth line arrive before the exact comparison.
    ASSERT_TRUE(pumpUntil([&] { return seenByB.lines.size() >= 7; }));
    pumpFor(0.05);
    // Ana mixed creations and calls; the joiner gets the creations first and then the calls as
    // sent. "B-01" is still replayed before "B-01b": a newer call of the same name on the same
    // view does not replace the older one.
    EXPECT_EQ((std::vector<std::string>{"create CityHatch", "create RanchPickup", "create Van",
                                        "SetNumberPlate CityHatch B-01", "RPC_SirenData RanchPickup -1",
                                        "SetNumberPlate Van B-03", "SetNumberPlate CityHatch B-01b"}),
              seenByB.lines);
    EXPECT_EQ(b.ownerOf(car3), 1);
    EXPECT_FALSE(b.isMine(car3));
    const ViewInfo* view = b.findView(car1);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->position, Vec3(1, 0, 2));
}

TEST_F(NetCacheTest, BufferedCallsAreRemovedByViewAndNameOnlyByTheOwnerUnlessTheRoomAllowsIt) {
    // One round of the test: who asks for the removal, which methods the room lets anyone remove,
    // and whether the calls must be gone afterwards.
    struct Case {
        const char* what;
        bool removerIsOwner;
        std::vector<std::string> removableByAnyone;
        bool removed;
    };
    const Case cases[] = {
        {"the owner removes", true, {}, true},
        {"another player is refused", false, {}, false},
        {"another player, allowed by the room", false, {"RPC_UpdateCarSaleStatus"}, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every round has a room of its own, so nothing buffered in one can reach the next.
        const std::string roomName = "Market" + std::to_string(++round);
        RoomOptions options;
        // The permission belongs to the room and comes from the owner, who creates it; the buyer
        // enters the existing room without options.
        options.removableByAnyone = c.removableByAnyone;
        RoomClient& owner = addClient("Owner");
        RoomClient& buyer = addClient("Buyer");
        Journal ignored;
        watch(owner, ignored);
        watch(buyer, ignored);
        ASSERT_TRUE(enter(owner, roomName, options));
        const int listed = car(owner, "CityHatch");
        const int other = car(owner, "Van");
        // Four buffered calls, two of them targets. "P-1" has the same view but another name,
        // "listing other" the same name but another view; a removal matching on just one of the
        // two would take them along.
        plate(owner, listed, "P-1");
        plate(owner, listed, "listing 1", "RPC_UpdateCarSaleStatus");
        plate(owner, other, "listing other", "RPC_UpdateCarSaleStatus");
        plate(owner, listed, "listing 2", "RPC_UpdateCarSaleStatus");
        ASSERT_TRUE(enter(buyer, roomName));
        // The Van was made after the listed car, so once it is here the buyer knows both.
        ASSERT_TRUE(pumpUntil([&] { return buyer.hasView(other); }));
        // The call returns true in the refused case as well, because the server decides. The
        // outcome can be seen just in what a later joiner is sent.
        ASSERT_TRUE((c.removerIsOwner ? owner : buyer).removeBufferedRpcs(listed, "RPC_UpdateCarSaleStatus"));
        // Time for the server to handle the removal before the late player enters and is sent the
        // buffer.
        pumpFor(0.05);

        RoomClient& late = addClient("Late");
        Journal seenByLate;
        watch(late, seenByLate);
        ASSERT_TRUE(enter(late, roomName));
        // "P-1" was buffered first and stays in every round, so it marks the start of the replay;
        // the pump after it lets the remaining calls in.
        ASSERT_TRUE(pumpUntil([&] { return seenByLate.has("SetNumberPlate CityHatch P-1"); }));
        pumpFor(0.05);
        EXPECT_TRUE(seenByLate.has("RPC_UpdateCarSaleStatus Van listing other")) << "another view keeps its calls";
        EXPECT_EQ(seenByLate.has("RPC_UpdateCarSaleStatus CityHatch listing 1"), !c.removed);
        EXPECT_EQ(seenByLate.has("RPC_UpdateCarSaleStatus CityHatch listing 2"), !c.removed);
        // The handlers of these clients refer to the journals of this round, which end with this
        // block, so the clients go first.
        clients.clear();
    }
}

TEST_F(NetCacheTest, DestroyedViewsAndALeavingPlayersObjectsAreGoneForEveryoneAndFromTheCache) {
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    Journal seenByA, seenByB;
    watch(a, seenByA);
    watch(b, seenByB);
    ASSERT_TRUE(enter(a, "Village"));
    ASSERT_TRUE(enter(b, "Village"));
    // A scene view is not created through the server: each client registers the same id itself,
    // and calls to it then meet on that number.
    ASSERT_TRUE(a.registerSceneView(1) && b.registerSceneView(1));
    int chatLines = 0;
    a.addRpcHandler(1, "RPCChat", {NetType::String, NetType::String}, [&](const RpcCall& call) {
        ++chatLines;
        EXPECT_EQ(call.sender, 2) << "the server stamps the true sender";
    });

    const int kept = car(a, "CityHatch");
    const int destroyed = car(a, "Van");
    plate(a, destroyed, "D-1");
    const int bCar = car(b, "RanchPickup");
    plate(b, bCar, "B-1");
    ASSERT_TRUE(b.rpc(1, "RPCChat", RpcTarget::AllBuffered, {NetValue("Bogdan"), NetValue("salut")}));
    // Waits for both directions: Bogdan's car and chat at Ana, Ana's Van at Bogdan. Otherwise the
    // destroy below could be tested on a view that Bogdan never had.
    ASSERT_TRUE(pumpUntil([&] { return a.hasView(bCar) && b.hasView(destroyed) && chatLines == 1; }));

    EXPECT_FALSE(b.destroy(kept)) << "not b's view";
    ASSERT_TRUE(a.destroy(destroyed));
    // Ana is waited for as well, since the test does not expect her own view to be gone when
    // destroy returns.
    ASSERT_TRUE(pumpUntil([&] { return !b.hasView(destroyed) && !a.hasView(destroyed); }));
    EXPECT_TRUE(seenByB.has("destroy Van"));

    int leftActor = 0;
    a.playerLeft.subscribe([&](const Player& p) { leftActor = p.actor; });
    ASSERT_TRUE(b.leaveRoom());
    // There is no more pumping between this and the next check, so the leaver's car has to be gone
    // by the time playerLeft has been seen.
    ASSERT_TRUE(pumpUntil([&] { return leftActor == 2; }));
    EXPECT_FALSE(a.hasView(bCar)) << "the leaver's car is destroyed on the others";
    EXPECT_TRUE(seenByA.has("destroy RanchPickup"));
    EXPECT_TRUE(a.hasView(kept));

    RoomClient& c = addClient("Cristi");
    Journal seenByC;
    watch(c, seenByC);
    // Registered before entering. Without the view and its handler a replayed chat line would go
    // unnoticed, and the count of 0 below would prove nothing.
    c.registerSceneView(1);
    int cChat = 0;
    c.addRpcHandler(1, "RPCChat", {NetType::String, NetType::String}, [&](const RpcCall&) { ++cChat; });
    ASSERT_TRUE(enter(c, "Village"));
    ASSERT_TRUE(pumpUntil([&] { return c.hasView(kept); }));
    pumpFor(0.05);
    // Of three cars just Ana's CityHatch is left. The chat call was made on a scene view, which
    // outlives Bogdan, yet it goes with him because he sent it.
    EXPECT_EQ((std::vector<std::string>{"create CityHatch"}), seenByC.lines)
        << "neither the destroyed view nor the leaver's entries are replayed";
    EXPECT_EQ(cChat, 0);
}

TEST_F(NetTest, ServerClockAgreesAcrossClientsAndPingIsMeasured) {
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    RoomClient& c = addClient("Cristi");
    // Before the first connect there is no clock to follow, and the time reads exactly 0.
    EXPECT_EQ(a.serverTime(), 0.0);
    ASSERT_TRUE(connect(a) && connect(b) && connect(c));
    pumpFor(0.6); // the first clock samples
    // Read back to back without pumping, so the differences below come from the clients' estimates
    // and not from time passing.
    const double ta = a.serverTime(), tb = b.serverTime(), tc = c.serverTime();
    EXPECT_NEAR(ta, tb, 0.005);
    EXPECT_NEAR(ta, tc, 0.005);
    EXPECT_GT(ta, 0.0);
    pumpFor(0.2);
    // Measured against the earlier reading of the same client, so this checks the rate and unit of
    // the clock and not its offset.
    EXPECT_NEAR(a.serverTime() - ta, 0.2, 0.05) << "the clock runs in seconds";
    EXPECT_GE(a.roundTripTime(), 0);
    EXPECT_LT(a.roundTripTime(), 50) << "loopback";
}

TEST_F(NetTest, StreamArrivesAt30HzInOrderAndStaleMessagesAreDropped) {
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    ASSERT_TRUE(enter(a, "Village"));
    ASSERT_TRUE(enter(b, "Village"));
    const int view = a.instantiate("CityHatch", Vec3(), Quat::identity());
    ASSERT_TRUE(pumpUntil([&] { return b.hasView(view) && a.findView(view); }));

    int32_t written = 0;
    // The gear counts the writes, so a lost, repeated or reordered message can be told from the
    // values that the receiver collects.
    a.addObserver(view, [&](NetStream& s, const StreamInfo&) {
        float throttle = 0.5f;
        int32_t gear = ++written;
        bool lights = true;
        s.serialize(throttle);
        s.serialize(gear);
        s.serialize(lights);
    });
    std::vector<int32_t> gears;
    std::vector<double> ages;
    // Reads the three fields in the order in which the writer put them; the stream is positional,
    // so both lambdas have to change together.
    b.addObserver(view, [&](NetStream& s, const StreamInfo& info) {
        float throttle = 0;
        int32_t gear = 0;
        bool lights = false;
        ASSERT_FALSE(s.isWriting());
        ASSERT_TRUE(s.serialize(throttle) && s.serialize(gear) && s.serialize(lights));
        EXPECT_EQ(throttle, 0.5f);
        EXPECT_TRUE(lights);
        EXPECT_EQ(info.sender, 1);
        gears.push_back(gear);
        // May come out slightly negative, as each side estimates the server clock for itself;
        // hence the absolute value below.
        ages.push_back(b.serverTime() - info.sentServerTime);
    });
    pumpFor(0.2); // settle
    gears.clear();
    ages.clear();
    pumpFor(1.0);
    // One second at 30 messages gives 30 values; the bounds allow 4 either way.
    EXPECT_GE(gears.size(), 26u) << "30 a second, give or take a late frame";
    EXPECT_LE(gears.size(), 34u);
    // Sorted and without equal neighbours together mean strictly rising. Gaps are allowed, since
    // the stream may lose messages.
    EXPECT_TRUE(std::is_sorted(gears.begin(), gears.end()));
    EXPECT_EQ(std::adjacent_find(gears.begin(), gears.end()), gears.end()) << "no message twice";
    for (double age : ages) EXPECT_LT(std::abs(age), 0.05) << "stamped with the sender's server time";
}

// A client begun at each frame's start stamps its stream, and its views read
// the clock, as of that start: the frame's work before its service (here
// 50 ms of it) is neither the sender's lateness nor the message's age.
TEST_F(NetTest, AClientBegunAtFrameStartStampsAndAgesWithTheFramesClock) {
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    ASSERT_TRUE(enter(a, "Village"));
    ASSERT_TRUE(enter(b, "Village"));
    const int view = a.instantiate("CityHatch", Vec3(), Quat::identity());
    ASSERT_TRUE(pumpUntil([&] { return b.hasView(view) && a.findView(view); }));
    double before = 0.0, after = 0.0; // s, a's server clock just before and after its frame began
    std::vector<double> stamps, clocks;
    a.addObserver(view, [&](NetStream& s, const StreamInfo& info) {
        int32_t marker = 1;
        s.serialize(marker);
        stamps.push_back(info.sentServerTime);
        clocks.push_back(a.frameServerTime());
    });
    // Waits for the first write, so the frames below measure a stream that is already running.
    ASSERT_TRUE(pumpUntil([&] { return !stamps.empty(); }));
    constexpr double kSlack = 0.01; // s, a clock sample may correct the offset meanwhile
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        stamps.clear();
        clocks.clear();
        // The two readings enclose beginFrame, so the stamp, which is taken somewhere inside it,
        // has to lie between them but for the slack.
        before = a.serverTime();
        a.beginFrame();
        after = a.serverTime();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Serviced directly and not through pumpUntil, so that each round has exactly one
        // beginFrame, one sleep and one service, in this order.
        a.service();
        // 50 ms is more than one send interval of about 33 ms, so a write is due; there must be
        // one, not a second to catch up.
        ASSERT_EQ(stamps.size(), 1u) << "a frame of 50 ms writes once at 30 a second";
        EXPECT_GE(stamps[0], before - kSlack);
        EXPECT_LE(stamps[0], after + kSlack) << "stamped as the frame began, not 50 ms later";
        EXPECT_NEAR(clocks[0], stamps[0], 1e-6);
        // The 50 ms of sleep less 5 ms of tolerance. During the service the frame's clock stood
        // still, as the check above shows; after it the live clock counts again.
        EXPECT_GE(a.frameServerTime(), after + 0.045) << "after its service the client reads the live clock";
    }
}

TEST_F(NetTest, StaleOrForeignStreamMessagesAreDropped) {
    // Enters first and so becomes actor 1, the number that the forger claims below.
    RoomClient& honest = addClient("Honest");
    ASSERT_TRUE(enter(honest, "Village"));
    ForgingClient forger(server->port());
    // The forger is not among the fixture's clients, so each round of pumping has to service it
    // too.
    auto pumpAll = [&](const std::function<bool()>& done) {
        return pumpUntil([&] {
            forger.service();
            return done();
        });
    };
    proto::RoomJoined joined;
    ASSERT_TRUE(forger.joinRoom(*this, "Village", joined));
    proto::Instantiate creation;
    // View ids are grouped by actor: the forger, second in the room, is actor 2 and uses 2 *
    // kViewsPerActor + 1, an id in its own range.
    creation.viewId = joined.localActor * proto::kViewsPerActor + 1;
    creation.templateName = "CityHatch";
    forger.send(proto::MsgType::Instantiate, creation);
    ASSERT_TRUE(pumpAll([&] { return honest.hasView(creation.viewId); }));

    std::vector<int32_t> seen;
    honest.addObserver(creation.viewId, [&](NetStream& s, const StreamInfo&) {
        int32_t v = 0;
        if (s.serialize(v)) seen.push_back(v);
    });
    bool honestViewLive = false;
    honest.viewCreated.subscribe([&](const ViewInfo& v) { honestViewLive = honestViewLive || v.owner == 1; });
    // A live view of the honest client, so that the forged message for it names a view that exists
    // and fails on ownership alone.
    const int honestView = honest.instantiate("Van", Vec3(), Quat::identity());
    ASSERT_TRUE(pumpAll([&] { return honestViewLive; }));
    // Sends one message and lets it arrive before the next, so the arrival order is the call
    // order. Value and sequence are equal except for the repeat, whose 99 would give it away if it
    // came through.
    auto stream = [&](uint32_t sequence, int32_t value, int viewId) {
        proto::Stream m;
        m.sequence = sequence;
        m.sender = 1; // a lie the server corrects
        m.views = {proto::ViewState{viewId, {NetValue(value)}}};
        // Sent on the stream channel and not reliably, as stream messages are elsewhere in these
        // tests.
        forger.send(proto::MsgType::Stream, m, proto::kStream, false);
        forger.host().flush();
        pumpFor(0.02);
        forger.service();
    };
    stream(10, 10, creation.viewId);
    stream(5, 5, creation.viewId);   // older than 10
    stream(10, 99, creation.viewId); // a repeat
    stream(11, 11, creation.viewId);
    stream(12, 12, honestView);      // not the forger's view: dropped by the server
    stream(13, 13, creation.viewId);
    // 10 is taken; 5 is older and the second 10 is not newer, so both are dropped; 11 and 13 each
    // exceed the last one taken. The refused 12 does not keep 13 from arriving.
    EXPECT_EQ((std::vector<int32_t>{10, 11, 13}), seen);
    EXPECT_TRUE(honest.isMine(honestView));
}

// A server that fell behind (here: stopped while the players streamed) reads its whole backlog
// before it relays, so each player gets the backlog's messages for it in one datagram instead
// of one or two per read of the transport, and the server catches up on fewer sends.
TEST_F(NetTest, ABacklogIsRelayedInOrderInFewDatagramsPerPlayer) {
    constexpr int kPairs = 150;  // rooms of a sender and a receiver: more than one transport read holds
    constexpr int kMessages = 4; // per sender, each in its own datagram
    // Two hosts, so that the receivers' datagram count is not mixed with the traffic to the
    // senders.
    RawHost senders(kPairs), receivers(kPairs);
    std::vector<int> senderIndex, receiverIndex, viewOf(kPairs, 0), actorOf(kPairs, 0);
    std::vector<bool> made(kPairs, false), joinedReceiver(kPairs, false);
    for (int i = 0; i < kPairs; ++i) {
        // The service callbacks below use the connection index directly as the pair number, so
        // they depend on connect handing out 0, 1, 2 and so on in this order.
        senderIndex.push_back(senders.connect("127.0.0.1", server->port()));
        receiverIndex.push_back(receivers.connect("127.0.0.1", server->port()));
    }
    // Slots 0 to 149 belong to the senders and 150 to 299 to the receivers; the receiver of pair 3
    // has slot 153.
    std::vector<bool> greeted(2 * kPairs, false);
    // Called in every round of the pump, but acts once per connection, as soon as it is up. Hello
    // goes out before the room request on the same reliable channel, because the server has to
    // know the client before it asks for a room.
    auto greet = [&](RawHost& host, int index, int pair, int slot) {
        if (greeted[slot] || !host.connected(index)) return;
        greeted[slot] = true;
        host.send(index, proto::kReliable, proto::encode(proto::MsgType::Hello, proto::Hello{proto::kProtocolVersion, "1", "P"}), true);
        proto::RoomRequest join;
        join.name = "Pair " + std::to_string(pair);
        join.options.maxPlayers = 2;
        host.send(index, proto::kReliable, proto::encode(proto::MsgType::JoinOrCreateRoom, join), true);
    };
    // Every sender made its car and every receiver is in its room.
    ASSERT_TRUE(pumpUntil(
        [&] {
            senders.service(0, [&](int i, uint8_t, const uint8_t* data, size_t size) {
                proto::RoomJoined joined;
                proto::Instantiate car;
                // The first byte of a message is its type. A sender answers RoomJoined by making
                // its car, whose id depends on the actor number it has just been given.
                if (data[0] == static_cast<uint8_t>(proto::MsgType::RoomJoined) && proto::decode(data, size, joined)) {
                    actorOf[i] = joined.localActor;
                    car.viewId = viewOf[i] = joined.localActor * proto::kViewsPerActor + 1;
                    car.templateName = "CityHatch";
                    senders.send(i, proto::kReliable, proto::encode(proto::MsgType::Instantiate, car), true);
                } else if (data[0] == static_cast<uint8_t>(proto::MsgType::Created) && proto::decode(data, size, car)) {
                    // The flag stays set once its own car was confirmed; a later Created for
                    // another view does not clear it.
                    made[i] = made[i] || car.viewId == viewOf[i];
                }
            });
            receivers.service(0, [&](int i, uint8_t, const uint8_t* data, size_t) {
                joinedReceiver[i] = joinedReceiver[i] || data[0] == static_cast<uint8_t>(proto::MsgType::RoomJoined);
            });
            for (int i = 0; i < kPairs; ++i) {
                greet(senders, senderIndex[i], i, i);
                // The receiver joins after the car was made, so the sender is actor 1 in every
                // room, which the check on m.sender relies on.
                if (made[i]) greet(receivers, receiverIndex[i], i, kPairs + i); // second into the room
            }
            senders.flush();
            receivers.flush();
            return std::all_of(made.begin(), made.end(), [](bool b) { return b; }) &&
                   std::all_of(joinedReceiver.begin(), joinedReceiver.end(), [](bool b) { return b; });
        },
        15.0));

    std::vector<std::vector<int32_t>> got(kPairs);
    // Collects just well-formed stream events with one view and one value; other traffic is passed
    // over and does not fail the test.
    auto receive = [&] {
        receivers.service(0, [&](int i, uint8_t channel, const uint8_t* data, size_t size) {
            proto::Stream m;
            if (channel != proto::kStream || data[0] != static_cast<uint8_t>(proto::MsgType::StreamEvent) ||
                !proto::decode(data, size, m) || m.views.size() != 1 || m.views[0].values.size() != 1)
                return;
            EXPECT_EQ(m.sender, 1) << "stamped with the sender's actor";
            got[i].push_back(m.views[0].values[0].asInt());
        });
    };
    pumpFor(0.3); // let the room settle: nothing but the backlog arrives from here on
    receive();
    // Taken after the rooms have settled, so that the joins and creations do not count towards the
    // limit below.
    const uint64_t datagramsBefore = receivers.datagramsReceived();

    // A stopped process reads nothing, but the system still accepts datagrams for its socket, so
    // the backlog builds up there.
    ASSERT_EQ(kill(server->pid(), SIGSTOP), 0);
    // Wakes the server even when an ASSERT leaves the test early. On the normal path it runs a
    // second time after the explicit SIGCONT, which does nothing to a running process.
    struct Resume {
        int pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{server->pid()};
    // Message by message over all pairs, so the four messages for one receiver lie far apart in
    // the backlog, with those of 149 other pairs between them. A server that relayed after each
    // partial read would need several datagrams per receiver.
    for (int m = 0; m < kMessages; ++m) {
        for (int i = 0; i < kPairs; ++i) {
            proto::Stream stream;
            // Sequences run from 1 to 4 while the values run from 0 to 3.
            stream.sequence = static_cast<uint32_t>(m + 1);
            stream.views = {proto::ViewState{viewOf[i], {NetValue(int32_t{m})}}};
            senders.send(senderIndex[i], proto::kStream, proto::encode(proto::MsgType::Stream, stream), false);
            senders.flush(); // one datagram each
        }
    }
    kill(server->pid(), SIGCONT);
    ASSERT_TRUE(pumpUntil(
        [&] {
            receive();
            return std::all_of(got.begin(), got.end(), [&](const auto& g) { return g.size() >= kMessages; });
        },
        10.0));
    // Compares the full list, so merging the messages must neither lose one nor change their
    // order.
    for (const auto& g : got) EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3}), g);
    const uint64_t datagrams = receivers.datagramsReceived() - datagramsBefore;
    // 150 receivers with 4 messages would take 600 datagrams at one per message; the limit is 300.
    // One datagram each would be 150, which leaves room for the transport's own traffic.
    EXPECT_LE(datagrams, static_cast<uint64_t>(kPairs * kMessages / 2))
        << "each receiver's backlog in one datagram, not one per message";
}

// Relays wait for the end of their round. A player who leaves the room in that round gets
// nothing held for it after it left, and what it sent in the round does not reach the others
// after its views were destroyed; everything else arrives, in order.
TEST_F(NetTest, ARoundsHeldRelaysSkipAPlayerWhoLeavesInIt) {
    using proto::MsgType;
    // Four players with different parts: a streams and stays, b just listens and is the control, c
    // leaves while relays are held for it, and d leaves after sending something itself.
    ForgingClient a(server->port()), b(server->port()), c(server->port()), d(server->port());
    std::vector<ForgingClient*> all = {&a, &b, &c, &d};
    auto pump = [&](const std::function<bool()>& done) {
        return pumpUntil([&] {
            for (ForgingClient* f : all) f->service();
            return done();
        });
    };
    ASSERT_TRUE(pump([&] { return a.connected(); }));
    // The first player greets and creates the room by hand; the others find it there and join in
    // the order b, c, d.
    a.send(MsgType::Hello, proto::Hello{proto::kProtocolVersion, "1", "A"});
    proto::RoomRequest create;
    create.name = "Leavers";
    a.send(MsgType::JoinOrCreateRoom, create);
    proto::RoomJoined joinedA, joined;
    ASSERT_TRUE(pump([&] { return a.last(MsgType::RoomJoined, joinedA); }));
    for (ForgingClient* f : {&b, &c, &d}) ASSERT_TRUE(f->joinRoom(*this, "Leavers", joined));
    // Each join in the loop overwrites joined, so after it the value is d's, the last one to
    // enter.
    const int actorD = joined.localActor, viewA = joinedA.localActor * proto::kViewsPerActor + 1;
    const int viewD = actorD * proto::kViewsPerActor + 1;
    for (auto [f, view] : {std::pair{&a, viewA}, std::pair{&d, viewD}}) {
        proto::Instantiate car;
        car.viewId = view;
        car.templateName = "CityHatch";
        f->send(MsgType::Instantiate, car);
    }
    auto createdCount = [](const ForgingClient& f) {
        size_t n = 0;
        for (const auto& p : f.received) n += !p.empty() && p[0] == static_cast<uint8_t>(MsgType::Created);
        return n;
    };
    // Two cars were made, and each of the four clients is told of both, its own included.
    ASSERT_TRUE(pump([&] { return std::all_of(all.begin(), all.end(), [&](auto* f) { return createdCount(*f) == 2; }); }));
    pumpFor(0.2);
    // Clears the messages of the setup, so that the stream values and RoomLeft found later belong
    // to the round under test.
    for (ForgingClient* f : all) {
        f->service();
        f->received.clear();
    }

    // The value also serves as sequence, so values from one sender have to rise. Those of a are 1
    // to 3 and that of d is 100, so a mix-up of senders would show.
    auto stream = [](ForgingClient& f, int view, int32_t value) {
        proto::Stream m;
        m.sequence = static_cast<uint32_t>(value);
        m.views = {proto::ViewState{view, {NetValue(value)}}};
        f.send(MsgType::Stream, m, proto::kStream, false);
        f.host().flush(); // a datagram each, in this order
    };
    auto leave = [](ForgingClient& f) {
        f.send(MsgType::LeaveRoom, proto::Empty{});
        f.host().flush();
    };
    // One round: the stopped server finds all of it in its socket.
    ASSERT_EQ(kill(server->pid(), SIGSTOP), 0);
    struct Resume {
        int pid;
        ~Resume() { kill(pid, SIGCONT); }
    } resume{server->pid()};
    // The order matters. Value 1 is due to c when c leaves, 100 is due to the others when d
    // leaves, and 3 comes after both. The server reads all of this in one go, so the relays are
    // still held when the leaves are handled.
    stream(a, viewA, 1);
    stream(d, viewD, 100);
    leave(c);
    stream(a, viewA, 2);
    leave(d);
    stream(a, viewA, 3);
    kill(server->pid(), SIGCONT);

    // The values each client got on the stream, in order, by sender.
    auto streamed = [](const ForgingClient& f, int sender) {
        std::vector<int32_t> values;
        for (const auto& p : f.received) {
            proto::Stream m;
            if (!p.empty() && p[0] == static_cast<uint8_t>(MsgType::StreamEvent) &&
                proto::decode(p.data(), p.size(), m) && m.sender == sender && !m.views.empty())
                values.push_back(m.views[0].values[0].asInt());
        }
        return values;
    };
    // RoomLeft shows that both leaves were handled, and the three values at b that the round was
    // sent out. Just then does it mean anything that a value is absent elsewhere.
    ASSERT_TRUE(pump([&] { return streamed(b, joinedA.localActor).size() >= 3 && c.has(MsgType::RoomLeft) && d.has(MsgType::RoomLeft); }));
    pumpFor(0.3); // anything late would arrive now
    for (ForgingClient* f : all) f->service();
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3}), streamed(b, joinedA.localActor)) << "the staying player gets all, in order";
    EXPECT_TRUE(streamed(b, actorD).empty()) << "nothing of the leaver's after its views were destroyed";
    EXPECT_TRUE(streamed(a, actorD).empty());
    EXPECT_TRUE(streamed(c, joinedA.localActor).empty()) << "nothing held for a player after it left";
    EXPECT_TRUE(streamed(c, actorD).empty());
    EXPECT_TRUE(streamed(d, joinedA.localActor).empty());
}

TEST_F(NetTest, RoomMessagesAreHeldDuringASceneLoadAndDeliveredOnceItIsActive) {
    // The data root is shared by the whole process, so it is saved here and put back at the end
    // for the tests that follow.
    const std::string dataRoot = Resources::dataRoot();
    Resources::setDataRoot(testing_support::testDataDir());
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    ASSERT_TRUE(enter(a, "Village"));
    ASSERT_TRUE(enter(b, "Village"));
    a.registerSceneView(7);
    b.registerSceneView(7);
    // Holds the name of the active scene at each delivery, so the test sees not just that the
    // calls came but that they came after the scene had become active.
    std::vector<std::string> scenesAtDelivery;
    b.addRpcHandler(7, "RPCChat", {NetType::String, NetType::String},
                    [&](const RpcCall&) { scenesAtDelivery.push_back(Scenes::activeName()); });
    int seenByA = 0;
    a.addRpcHandler(7, "RPCChat", {NetType::String, NetType::String}, [&](const RpcCall&) { ++seenByA; });

    // Holding starts with this call, before any frame has run, so no message can slip in between
    // the request and the load.
    ASSERT_NE(b.loadScene("Village"), nullptr);
    EXPECT_TRUE(b.holdingMessages());
    EXPECT_LT(b.levelLoadingProgress(), 1.0f);
    ASSERT_TRUE(a.rpc(7, "RPCChat", RpcTarget::AllBuffered, {NetValue("Ana"), NetValue("one")}));
    ASSERT_TRUE(a.rpc(7, "RPCChat", RpcTarget::AllBuffered, {NetValue("Ana"), NetValue("two")}));
    // Ana is not loading and gets both calls, which shows that the server has sent them on and
    // that Bogdan's silence is due to the holding.
    ASSERT_TRUE(pumpUntil([&] { return seenByA == 2; }));
    pumpFor(0.05); // no frames: the load cannot finish
    EXPECT_TRUE(scenesAtDelivery.empty());

    // With tick set the pump also runs frames, so the load can finish and release the calls; this
    // needs a longer limit than usual.
    ASSERT_TRUE(pumpUntil([&] { return scenesAtDelivery.size() == 2; }, 5.0, /*tick=*/true));
    EXPECT_EQ(scenesAtDelivery, (std::vector<std::string>{"Village", "Village"}));
    EXPECT_FALSE(b.holdingMessages());
    EXPECT_EQ(b.levelLoadingProgress(), 1.0f);
    // Resources are reset before the old root comes back, so that nothing loaded from the test
    // data is carried over.
    Resources::reset();
    Resources::setDataRoot(dataRoot);
}

TEST_F(NetTest, ServiceFullIsRefusedWithMaxCcuReached) {
    // A second server that takes two clients; the fixture's own server plays no part here.
    std::unique_ptr<ServerProcess> small = startServer(2, "_small");
    ASSERT_NE(small, nullptr);
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    RoomClient& c = addClient("Cristi");
    ASSERT_TRUE(connect(a, small->port()) && connect(b, small->port()));
    std::string refusal;
    DisconnectCause cause = DisconnectCause::None;
    c.authenticationFailed.subscribe([&](const std::string& message) { refusal = message; });
    c.disconnected.subscribe([&](DisconnectCause why) { cause = why; });
    ASSERT_TRUE(c.connectTo("127.0.0.1", small->port()));
    // Waits for the disconnect and then reads the refusal without further pumping, so the text has
    // to have arrived by then.
    ASSERT_TRUE(pumpUntil([&] { return cause != DisconnectCause::None; }));
    EXPECT_NE(refusal.find("MaxCcuReached"), std::string::npos) << refusal;
    EXPECT_EQ(cause, DisconnectCause::ServiceFull);
    EXPECT_FALSE(c.isConnected());

    // A place freed is a place taken.
    a.disconnect();
    // Lets the server notice the disconnect. The same client object then connects again, so a
    // refusal must not leave it unusable.
    pumpFor(0.1);
    ASSERT_TRUE(connect(c, small->port()));
}

TEST_F(NetTest, RegionChangeCancelsAConnectInFlightAndDisconnectsHaveCauses) {
    NetworkRegions regions; // "far": a port where nobody answers
    regions.regions = {NetworkRegion{"eu", "127.0.0.1", server->port()}, NetworkRegion{"far", "127.0.0.1", 9}};
    RoomClient& a = addClient("Ana");
    a.regions = &regions;
    std::vector<DisconnectCause> causes;
    a.disconnected.subscribe([&](DisconnectCause why) { causes.push_back(why); });
    int connected = 0;
    a.connectedToMaster.subscribe([&] { ++connected; });

    // An unknown code is refused in the call itself, with an error in the log and no event.
    EXPECT_FALSE(a.connect("mars"));
    EXPECT_TRUE(log.contains(LogLevel::Error, "[Net] Unknown region 'mars'"));
    ASSERT_TRUE(a.connect("far"));
    // Called while the connect to "far" is still waiting for an answer. That attempt has to be
    // dropped without a disconnected event, and just the new one may complete.
    ASSERT_TRUE(a.changeRegion("eu"));
    ASSERT_TRUE(pumpUntil([&] { return connected == 1; }));
    EXPECT_EQ(a.region(), "eu");
    EXPECT_TRUE(causes.empty()) << "a connect that never completed is not a disconnect";

    a.disconnect();
    // Checked without pumping: a disconnect that the client asks for raises its event inside the
    // call.
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_STREQ(toString(causes[0]), "ClientRequest");

    ASSERT_TRUE(connect(a));
    // The client is connected again at this point, so the loss of the server must be reported, and
    // with a cause of its own.
    server->stop();
    ASSERT_TRUE(pumpUntil([&] { return causes.size() == 2; }));
    EXPECT_EQ(causes[1], DisconnectCause::ServerClosed);
    EXPECT_FALSE(a.isConnected());
}

TEST_F(NetTest, OwnerCallsReachOnlyTheOwnerMistypedCallsAreDroppedAndVoiceReachesTheOthers) {
    RoomClient& a = addClient("Ana");
    RoomClient& b = addClient("Bogdan");
    RoomClient& c = addClient("Cristi");
    ASSERT_TRUE(enter(a, "Market"));
    ASSERT_TRUE(enter(b, "Market"));
    ASSERT_TRUE(enter(c, "Market"));
    const int car = a.instantiate("CityHatch", Vec3(), Quat::identity());
    ASSERT_TRUE(pumpUntil([&] { return b.hasView(car) && c.hasView(car) && a.findView(car); }));
    std::vector<std::string> payments;
    // All three clients get the handler, so a payment that reached someone other than the owner
    // would be listed under that client's name.
    for (RoomClient* client : {&a, &b, &c})
        client->addRpcHandler(car, "RPC_ReceiveMoneyFromSale", {NetType::Int, NetType::String},
                              [&payments, client](const RpcCall& call) {
                                  payments.push_back(client->nickname() + " got " +
                                                     std::to_string((*call.args)[0].asInt()) + " from actor " +
                                                     std::to_string(call.sender));
                              });

    ASSERT_TRUE(b.rpc(car, "RPC_ReceiveMoneyFromSale", RpcTarget::Owner, {NetValue(int32_t{500}), NetValue("Bogdan")}));
    // A string where the handler takes an Int. The call still returns true: the sender does not
    // know the handler's types, and the mismatch is found where the call is delivered.
    ASSERT_TRUE(b.rpc(car, "RPC_ReceiveMoneyFromSale", RpcTarget::Owner, {NetValue("500"), NetValue("Bogdan")}));
    // The warning marks that the second call was handled, after which the list must still hold the
    // first payment alone.
    ASSERT_TRUE(pumpUntil([&] { return log.count(LogLevel::Warning) > 0; }));
    pumpFor(0.05);
    EXPECT_EQ(payments, std::vector<std::string>{"Ana got 500 from actor 2"});
    EXPECT_TRUE(log.contains(LogLevel::Warning, "[Net] Remote call RPC_ReceiveMoneyFromSale on view " +
                                                    std::to_string(car) +
                                                    " with other arguments than its handler takes; dropped"));

    std::vector<std::string> frames;
    for (RoomClient* client : {&a, &b, &c})
        client->voiceReceived.subscribe([&frames, client](int sender, const std::vector<uint8_t>& frame) {
            frames.push_back(client->nickname() + " hears " + std::to_string(sender) + ":" + std::to_string(frame.size()));
        });
    ASSERT_TRUE(b.sendVoice({1, 2, 3}));
    EXPECT_FALSE(b.sendVoice(std::vector<uint8_t>(proto::kMaxVoiceBytes + 1))) << "a frame has a size limit";
    // Two of the three clients hear the frame, as the speaker does not hear itself. The pump after
    // it would let a wrong third one in.
    ASSERT_TRUE(pumpUntil([&] { return frames.size() == 2; }));
    pumpFor(0.05);
    // Which of the two clients hears the frame first is not fixed, so the lines are sorted before
    // they are compared.
    std::sort(frames.begin(), frames.end());
    EXPECT_EQ(frames, (std::vector<std::string>{"Ana hears 2:3", "Cristi hears 2:3"}));
}
