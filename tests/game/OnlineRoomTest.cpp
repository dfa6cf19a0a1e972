// Online play against a real roomserver on loopback: the game's lobby
// manager (player B) meets raw room clients playing A and a forger C.

#include "GameTest.h"

#include "game/Addons/Online/VEKO_PhotonManager.h"
#include "game/Addons/Online/VEKO_PhotonSync.h"

#include "Demo/VEKO_Demo.h"
#include "Manager/VEKO_SceneManager.h"
#include "NumberPlates.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/net/NetworkedView.h"
#include "platform/net/RoomClient.h"
#include "platform/net/ServerProcess.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/TextMesh.h"
#include "platform/store/KeyValueStore.h"

#include <algorithm>
#include <chrono>
#include <thread>

using namespace platform;

namespace {

// Log lines of level that contain part.
size_t Logged(const LogCapture& log, LogLevel level, const std::string& part) {
    size_t n = 0;
    for (const LogEntry& e : log.entries()) n += e.level == level && e.message.find(part) != std::string::npos;
    return n;
}

class OnlineRoomTest : public game_test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        ServerProcess::Options options;
        options.executable = ROOMSERVER_EXE;
        server = ServerProcess::start(options);
        ASSERT_NE(server, nullptr);
        VEKO_PhotonManager::ResetInstance();
        KeyValueStore::current().setString("nickNamePlayer", "Bea");
        ground();
        manager = runtime->createObject("VEKO_PhotonScripts")->addComponent<VEKO_PhotonManager>();
        manager->gameplaySceneName = ""; // the test's scene stands in for the room scene
    }
    void TearDown() override {
        others.clear();
        VEKO_PhotonManager::ResetInstance();
        runtime.reset();
        runtime = std::make_unique<Runtime>();
        server.reset();
        GameTest::TearDown();
    }

    // Frames of about 20 ms, each as long as it really took (as the game's loop
    // does, so a stalled machine stalls the game's clock alike), every client
    // serviced, until done.
    bool pump(const std::function<bool()>& done, double seconds = 5.0) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        auto last = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            const auto frameEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            for (auto& c : others) c->service();
            tickServerTime = manager ? manager->Client().serverTime() : 0.0;
            const auto now = std::chrono::steady_clock::now();
            const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.001f, 0.1f);
            last = now;
            runtime->tick(dt);
            if (done && done()) return true;
            std::this_thread::sleep_until(frameEnd);
        }
        return done && done();
    }
    RoomClient& other(const std::string& nickname) {
        others.push_back(std::make_unique<RoomClient>());
        others.back()->setNickname(nickname);
        return *others.back();
    }
    bool enter(RoomClient& c) {
        if (!c.connectTo("127.0.0.1", server->port())) return false;
        if (!pump([&] { return c.isConnectedAndReady(); })) return false;
        c.joinOrCreateRoom("Village");
        return pump([&] { return c.inRoom(); });
    }
    // B, the game: connects through the manager and joins "Village" from its browser.
    bool managerEnters() {
        if (!manager->ConnectTo("127.0.0.1", server->port())) return false;
        if (!pump([&] { return manager->Client().inLobby(); })) return false;
        manager->roomName = "  Village ";
        manager->CreateRoom();
        return pump([&] { return manager->Client().inRoom(); });
    }
    static size_t countIn(const char* templateName, bool wheels) {
        const Object* prototype = VEKO_PhotonManager::NetworkedTemplate(templateName);
        if (!prototype) return 0;
        return wheels ? prototype->getComponentsInChildren<VEKO_WheelCollider>(true).size()
                      : prototype->getComponentsInChildren<VEKO_Differential>(true).size();
    }
    VEKO_PhotonSync* copyOf(int viewId) {
        auto it = manager->remoteCars.find(viewId);
        Object* car = it == manager->remoteCars.end() ? nullptr : it->second.get();
        return car ? car->getComponent<VEKO_PhotonSync>() : nullptr;
    }

    double tickServerTime = 0.0; // s, the server's clock as the last frame started
    std::unique_ptr<ServerProcess> server;
    std::vector<std::unique_ptr<RoomClient>> others;
    VEKO_PhotonManager* manager = nullptr;
};

TEST_F(OnlineRoomTest, ACopyFollowsTheDriversCarTakesItsPaintIgnoresAForgerAndGoesWithIt) {
    RoomClient& a = other("Ada");
    ASSERT_TRUE(enter(a));
    ASSERT_TRUE(managerEnters());
    EXPECT_EQ(manager->Client().roomName(), "Village");
    RoomClient& c = other("Cy");
    ASSERT_TRUE(enter(c));
    ASSERT_TRUE(pump([&] { return manager->Client().players().size() == 3; }));
    EXPECT_EQ(manager->bannerName, "Cy");
    EXPECT_TRUE(manager->bannerJoined);

    // A drives along x at 50 km/h; its stream says where, at the server's clock.
    const Vec3 start(-100, 0.0f, 20); // the height a car of this template rests at
    const float speed = 50.0f / 3.6f; // m/s
    const int view = a.instantiate("CityHatch", start, Quat::euler(0, 90, 0));
    ASSERT_NE(view, 0);
    const double t0 = a.serverTime();
    const size_t wheels = countIn("CityHatch", true), diffs = countIn("CityHatch", false);
    auto poseAt = [&](double t) { return start + Vec3(speed, 0, 0) * float(t - t0); };
    a.addObserver(view, [&](NetStream& s, const StreamInfo& info) {
        VEKO_PhotonSync::StreamState st;
        st.differentialLeft.assign(diffs, 0.0f);
        st.differentialRight.assign(diffs, 0.0f);
        st.wheelRPMs.assign(wheels, 0.0f);
        st.engineRunning = true;
        st.throttle = 0.3f;
        st.position = poseAt(info.sentServerTime);
        st.rotation = Quat::euler(0, 90, 0);
        st.velocity = Vec3(speed, 0, 0);
        VEKO_PhotonSync::WriteState(s, st);
    });
    ASSERT_TRUE(pump([&] { return copyOf(view) != nullptr; }));
    Rigidbody* body = copyOf(view)->getComponent<VEKO_CarController>()->Rigid();
    ASSERT_NE(body, nullptr);
    float worst = 0.0f, sum = 0.0f;
    int samples = 0, far = 0;
    pump([&] { return false; }, 3.0);
    pump([&] {
        // Where A's car was as the frame that moved the copy began.
        const float d = Vec3::distance(body->position(), poseAt(tickServerTime));
        worst = std::max(worst, d);
        sum += d;
        far += d > 0.5f;
        ++samples;
        return false;
    }, 2.0);
    ASSERT_GT(samples, 20);
    // A frame the machine stalls may stray; the copy keeps within 0.5 m otherwise.
    EXPECT_LE(far, samples / 20) << "worst " << worst << " m over " << samples << " frames";
    EXPECT_LT(sum / float(samples), 0.3f) << "mean distance";

    // A paints; C, who does not own the car, paints too and chats in A's name.
    a.rpc(view, "RPC_SetCarColorAndProperties", RpcTarget::AllBuffered, {0.8f, 0.1f, 0.2f, 1.0f, 0.5f, 0.5f});
    ASSERT_TRUE(pump([&] { return copyOf(view)->appliedLooks == 1; }));
    c.rpc(view, "RPC_SetCarColorAndProperties", RpcTarget::AllBuffered, {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f});
    c.registerSceneView(VEKO_PhotonManager::kChatViewId);
    c.rpc(VEKO_PhotonManager::kChatViewId, "RPCChat", RpcTarget::AllBuffered, {std::string("Ada"), std::string("hello")});
    ASSERT_TRUE(pump([&] { return !manager->chatLines.empty(); }));
    pump(nullptr, 0.3);
    EXPECT_FLOAT_EQ(copyOf(view)->color.r, 0.8f);
    EXPECT_FLOAT_EQ(copyOf(view)->color.g, 0.1f);
    EXPECT_EQ(copyOf(view)->appliedLooks, 1);
    EXPECT_EQ(manager->chatLines.back(), "Cy: hello");

    // B's own chat reaches it under its own name.
    manager->Chat("  hi all  ");
    ASSERT_TRUE(pump([&] { return manager->chatLines.back() == "Bea: hi all"; }));

    // A leaves: its car is gone from B.
    Ref<Object> copy = &copyOf(view)->object();
    a.leaveRoom();
    ASSERT_TRUE(pump([&] { return copy.missing(); }));
    EXPECT_FALSE(manager->bannerJoined);
    EXPECT_EQ(manager->bannerName, "Ada");
}

TEST_F(OnlineRoomTest, ALateJoinerSeesEveryCarWithItsPlateAndLooks) {
    RoomClient& a = other("Ada");
    ASSERT_TRUE(enter(a));
    std::vector<int> views;
    // The middle car's plate is too long for the label and carries a control character; its front plate is off.
    const std::string sent[] = {"CAR 0", "CAR\a 1 WITH A LONG TAIL", "CAR 2"};
    const std::string shown[] = {"CAR 0", "CAR 1 WITH A", "CAR 2"};
    for (int i = 0; i < 3; ++i) {
        const int view = a.instantiate(i == 1 ? "RanchPickup" : "CityHatch", Vec3(float(i) * 10, 0.6f, 40), Quat::identity());
        ASSERT_NE(view, 0);
        views.push_back(view);
        a.rpc(view, "SetNumberPlate", RpcTarget::AllBuffered, {sent[i], i != 1});
        a.rpc(view, "RPC_SetCarColorAndProperties", RpcTarget::AllBuffered, {0.1f * float(i + 1), 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
        a.rpc(view, "RPC_SetCarColorAndProperties", RpcTarget::AllBuffered, {0.5f + 0.1f * float(i), 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
        a.rpc(view, "RPC_SirenData", RpcTarget::AllBuffered, {int32_t(i)});
    }
    pump(nullptr, 0.3);
    ASSERT_TRUE(managerEnters());
    ASSERT_TRUE(pump([&] {
        for (int v : views)
            if (!copyOf(v) || copyOf(v)->appliedLooks < 3) return false;
        return true;
    }));
    for (int i = 0; i < 3; ++i) {
        VEKO_PhotonSync* sync = copyOf(views[size_t(i)]);
        EXPECT_EQ(sync->numberPlate, shown[i]);
        NumberPlates* plates = sync->object().getComponentInChildren<NumberPlates>(true);
        ASSERT_NE(plates, nullptr);
        ASSERT_TRUE(plates->frontNumber.get() && plates->backNumber.get() && plates->matriculaFata.get());
        EXPECT_EQ(plates->frontNumber->text(), shown[i]);
        EXPECT_EQ(plates->backNumber->text(), shown[i]);
        EXPECT_EQ(plates->matriculaFata->activeSelf(), i != 1);
        EXPECT_FLOAT_EQ(sync->color.r, 0.5f + 0.1f * float(i)) << "the later paint call replays last";
        EXPECT_EQ(sync->sirenIndex, i);
    }
}

TEST_F(OnlineRoomTest, TheOnlineSpawnUsesTheActorsPointAndNeverHangsWithoutPoints) {
    ASSERT_TRUE(managerEnters());
    KeyValueStore::current().setInt("IsMultiplayer", 1);
    VEKO_SceneManager::Instance();
    // No spawn points at all: the origin, with a warning.
    VEKO_Demo* spawner = runtime->createObject("Spawner")->addComponent<VEKO_Demo>();
    (void)spawner;
    VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    EXPECT_LT(car->transform().position().magnitude(), 1e-3f);
    EXPECT_TRUE(Logged(log, LogLevel::Warning, "no online spawn point for actor") > 0);
    NetworkedObject* networked = car->getComponent<NetworkedObject>();
    ASSERT_TRUE(networked && networked->view());
    EXPECT_TRUE(networked->view()->isMine());
    EXPECT_EQ(networked->view()->ownerActor(), manager->Client().localActor());

    // Another player's car arrives: the player's car and camera stay this player's.
    RoomClient& a = other("Ada");
    ASSERT_TRUE(enter(a));
    const int view = a.instantiate("CityHatch", Vec3(10, 0.6f, 0), Quat::identity());
    ASSERT_TRUE(pump([&] { return copyOf(view) != nullptr; }));
    EXPECT_EQ(VEKO_SceneManager::Instance()->activePlayerVehicle.get(), car);
    EXPECT_FALSE(copyOf(view)->getComponent<VEKO_CarController>()->IsControllableByPlayer());
}

} // namespace
