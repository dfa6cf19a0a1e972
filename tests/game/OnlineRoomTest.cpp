// Online play against a real roomserver on loopback: the game's lobby
// manager (player B) meets raw room clients playing A and a forger C.

#include "OnlineServerTestSupport.h"

#include "game/Addons/Online/VEKO_PhotonDemo.h"
#include "game/Addons/Online/VEKO_PhotonSync.h"

#include "Demo/VEKO_Demo.h"
#include "Google/MenuADS.h"
#include "OpenDoor.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_CustomizationManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_PaintManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_RimManager.h"
#include "Upgrades/Managers/VEKO_VehicleUpgrade_SirenManager.h"
#include "Manager/VEKO_SceneManager.h"
#include "Others/VEKO_BodyTilt.h"
#include "NumberPlates.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Differential.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/data/Resources.h"
#include "platform/net/NetworkRegions.h"
#include "platform/net/NetworkedView.h"
#include "platform/net/RawHost.h"
#include "platform/net/RoomClient.h"
#include "platform/net/ServerProcess.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/TextMesh.h"
#include "platform/store/KeyValueStore.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

// Log lines of level that contain part.
size_t Logged(const LogCapture& log, LogLevel level, const std::string& part) {
    size_t n = 0;
    for (const LogEntry& e : log.entries()) n += e.level == level && e.message.find(part) != std::string::npos;
    return n;
}

class OnlineRoomTest : public game_test::OnlineServerTest {
protected:
    void SetUp() override {
        OnlineServerTest::SetUp();
        if (HasFatalFailure()) return;
        ground();
        addManager();
        manager->gameplaySceneName = ""; // the test's scene stands in for the room scene
    }
    void TearDown() override {
        others.clear();
        OnlineServerTest::TearDown();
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
    // Revolutions per minute of that template's wheels rolling at speed (m/s).
    static float rollingRPM(const char* templateName, float speed) {
        const Object* prototype = VEKO_PhotonManager::NetworkedTemplate(templateName);
        const std::vector<WheelCollider*> wheels =
            prototype ? prototype->getComponentsInChildren<WheelCollider>(true) : std::vector<WheelCollider*>();
        if (wheels.empty() || wheels[0]->radius <= 0.0f) return 0.0f;
        return speed / wheels[0]->radius * 60.0f / 6.2831853f;
    }
    // A stream message of a car of that template driving on light throttle, at the origin.
    static VEKO_PhotonSync::StreamState drivingState(const char* templateName) {
        VEKO_PhotonSync::StreamState st;
        st.differentialLeft.assign(countIn(templateName, false), 0.0f);
        st.differentialRight.assign(countIn(templateName, false), 0.0f);
        st.wheelRPMs.assign(countIn(templateName, true), 0.0f);
        st.engineRunning = true;
        st.throttle = 0.3f;
        return st;
    }
    VEKO_PhotonSync* copyOf(int viewId) {
        auto it = manager->remoteCars.find(viewId);
        Object* car = it == manager->remoteCars.end() ? nullptr : it->second.get();
        return car ? car->getComponent<VEKO_PhotonSync>() : nullptr;
    }

    struct Follow {
        int view = 0;
        int samples = 0, far = 0; // frames, and frames beyond 0.5 m
        float worst = 0, mean = 0, median = 0; // m; the median shrugs off frames a loaded machine stalls
    };
    // A drives along x at 50 km/h; its stream says where, at the server's clock.
    // Measures, frame by frame, how far B's copy is from where it is meant to
    // be: where A's car was at the time of the copy's last physics step (the
    // frame's start less what the step clock has not caught up), plus the
    // lead the copy's lag compensation gives it.
    Follow driveAndFollow(RoomClient& a) {
        Follow f;
        const Vec3 start(-100, 0.0f, 20); // the height a car of this template rests at
        const float speed = 50.0f / 3.6f; // m/s
        f.view = a.instantiate("CityHatch", start, Quat::euler(0, 90, 0));
        if (f.view == 0) return f;
        const double t0 = a.serverTime();
        const size_t wheels = countIn("CityHatch", true), diffs = countIn("CityHatch", false);
        // The wheels roll with the car: a stream of wheels at rest would have the
        // copy's wheel correction brake it against its pose steering.
        const float rolling = rollingRPM("CityHatch", speed);
        auto poseAt = [=](double t) { return start + Vec3(speed, 0, 0) * float(t - t0); };
        a.addObserver(f.view, [=](NetStream& s, const StreamInfo& info) {
            VEKO_PhotonSync::StreamState st;
            st.differentialLeft.assign(diffs, 0.0f);
            st.differentialRight.assign(diffs, 0.0f);
            st.wheelRPMs.assign(wheels, rolling);
            st.engineRunning = true;
            st.throttle = 0.3f;
            st.position = poseAt(info.sentServerTime);
            st.rotation = Quat::euler(0, 90, 0);
            st.velocity = Vec3(speed, 0, 0);
            VEKO_PhotonSync::WriteState(s, st);
        });
        const int view = f.view;
        if (!pump([&] { return copyOf(view) != nullptr; })) return f;
        Rigidbody* body = copyOf(view)->getComponent<VEKO_CarController>()->Rigid();
        if (!body) return f;
        float sum = 0.0f;
        std::vector<float> distances;
        pump([&] { return false; }, 3.0);
        const double lead = copyOf(view)->lagCompensationTime * 0.5; // s
        pump([&] {
            const double stepped = tickServerTime - runtime->time().fixedAccumulator;
            const float d = Vec3::distance(body->position(), poseAt(stepped + lead));
            f.worst = std::max(f.worst, d);
            sum += d;
            distances.push_back(d);
            f.far += d > 0.5f;
            ++f.samples;
            return false;
        }, 2.0);
        f.mean = f.samples ? sum / float(f.samples) : 0.0f;
        if (!distances.empty()) {
            std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
            f.median = distances[distances.size() / 2];
        }
        return f;
    }

    double tickServerTime = 0.0; // s, the server's clock as the last frame started
    std::vector<std::unique_ptr<RoomClient>> others;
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

    const Follow follow = driveAndFollow(a);
    const int view = follow.view;
    ASSERT_NE(view, 0);
    ASSERT_GT(follow.samples, 20);
    // A frame the machine stalls may stray; the copy keeps within 0.5 m otherwise.
    EXPECT_LE(follow.far, follow.samples / 20) << "worst " << follow.worst << " m over " << follow.samples << " frames";
    EXPECT_LT(follow.median, 0.3f) << "median distance; mean " << follow.mean;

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

// A copy leans in a corner as the owner's car does, steadily: by the spin the
// owner sends, not by its own body's, which the pose steering leaves to
// overshoot and wobble.
TEST_F(OnlineRoomTest, ACopyCorneringLeansLikeTheOwnersCar) {
    RoomClient& a = other("Ada");
    ASSERT_TRUE(enter(a));
    ASSERT_TRUE(managerEnters());

    // A drives a circle: 10 m/s at a yaw rate of 0.5 rad/s (20 m radius), streamed at the server's clock.
    const Vec3 start(-100, 0.0f, 20);
    const float speed = 10.0f, yawRate = 0.5f; // m/s, rad/s
    const int view = a.instantiate("CityHatch", start, Quat::euler(0, 90, 0));
    ASSERT_NE(view, 0);
    const double t0 = a.serverTime();
    a.addObserver(view, [&](NetStream& s, const StreamInfo& info) {
        const float heading = 1.5707964f + yawRate * float(info.sentServerTime - t0); // rad from +z
        VEKO_PhotonSync::StreamState st = drivingState("CityHatch");
        st.position = start + Vec3(1.0f - std::cos(heading), 0.0f, std::sin(heading) - 1.0f) * (speed / yawRate);
        st.rotation = Quat::euler(0, heading * 57.29578f, 0);
        st.velocity = Vec3(std::sin(heading), 0.0f, std::cos(heading)) * speed;
        st.angularVelocity = Vec3(0, yawRate, 0);
        VEKO_PhotonSync::WriteState(s, st);
    });
    ASSERT_TRUE(pump([&] { return copyOf(view) != nullptr; }));
    VEKO_CarController* copy = copyOf(view)->getComponent<VEKO_CarController>();
    ASSERT_NE(copy->OtherAddonsManager(), nullptr);
    VEKO_BodyTilt* tilt = copy->OtherAddonsManager()->BodyTilt();
    ASSERT_NE(tilt, nullptr) << "the copy has the lean";
    const float owners = tilt->TiltTarget(Vec3(0, yawRate, 0), false).z; // degrees the owner's car leans
    ASSERT_GT(owners, 1.0f);

    pump(nullptr, 2.0);
    float low = 1e9f, high = -1e9f;
    pump([&] {
        low = std::min(low, tilt->_currentTiltEuler.z);
        high = std::max(high, tilt->_currentTiltEuler.z);
        return false;
    }, 1.0);
    EXPECT_GT(low, owners * 0.95f) << "degrees of roll; the owner's car leans " << owners << "; highest " << high;
    EXPECT_LT(high, owners * 1.05f) << "degrees of roll; the owner's car leans " << owners << "; lowest " << low;
}

TEST_F(OnlineRoomTest, ACopyStillFollowsAt50KmhOverASlowLink) {
    RoomClient& a = other("Ada");
    ASSERT_TRUE(enter(a));
    ASSERT_TRUE(managerEnters());
    // Added to each direction of B's link. Without the message's age made up
    // for in full, the copy trails about half a metre at 50 ms and a metre at 100 ms.
    for (double oneWay : {0.05, 0.1}) {
        SCOPED_TRACE(oneWay);
        manager->Client().addedLatency = oneWay;
        const Follow follow = driveAndFollow(a);
        ASSERT_GT(follow.samples, 20);
        EXPECT_GE(manager->Client().roundTripTime(), int(oneWay * 1000)) << "the latency was added";
        std::printf("one way %.0f ms: mean %.3f m, %d of %d frames beyond 0.5 m, worst %.2f m\n", oneWay * 1000,
                    follow.mean, follow.far, follow.samples, follow.worst);
        EXPECT_LE(follow.far, follow.samples / 20) << "worst " << follow.worst << " m";
        EXPECT_LT(follow.median, 0.3f) << "median distance; mean " << follow.mean;
    }
}

TEST_F(OnlineRoomTest, ThePingOnLoopbackMeasuresTheLinkNotTheFrame) {
    // Frames of 20 ms: a clock reply read only at the next frame would read 20 ms or more.
    // The lobby manager's client, then the demo controller's own (a scene without the manager).
    for (const bool demosOwn : {false, true}) {
        SCOPED_TRACE(demosOwn ? "the demo controller's own client" : "the manager's client");
        RoomClient* client = &manager->Client();
        if (demosOwn) {
            VEKO_PhotonManager::ResetInstance();
            client = &runtime->createObject("PhotonDemo")->addComponent<VEKO_PhotonDemo>()->Client();
            ASSERT_NE(client, &manager->Client());
            ASSERT_TRUE(client->connectTo("127.0.0.1", server->port()));
        } else {
            ASSERT_TRUE(manager->ConnectTo("127.0.0.1", server->port()));
        }
        ASSERT_TRUE(pump([&] { return client->isConnectedAndReady(); }));
        pump(nullptr, 2.0);
        EXPECT_GE(client->roundTripTime(), 0);
        EXPECT_LT(client->roundTripTime(), 20) << "ms on loopback";
    }
}

TEST_F(OnlineRoomTest, ALateJoinerSeesEveryCarWithItsPlateLooksLightBarsAndDoors) {
    RoomClient& a = other("Ada");
    ASSERT_TRUE(enter(a));
    const std::vector<std::string> lightBarCalls = {"RPC_SetGabaritState", "RPC_SetGirofarState", "RPC_SetSirenState",
                                                    "RPC_SetTaxiState"};
    std::vector<int> views;
    std::vector<std::pair<int, std::string>> sent; // every buffered call, in send order
    auto send = [&](int view, const std::string& method, NetValues args) {
        ASSERT_TRUE(a.rpc(view, method, RpcTarget::AllBuffered, std::move(args)));
        sent.emplace_back(view, method);
    };
    // The middle car's plate is too long for the label and carries a control character; its front plate is off.
    const std::string plateSent[] = {"CAR 0", "CAR\a 1 WITH A LONG TAIL", "CAR 2"};
    const std::string shown[] = {"CAR 0", "CAR 1 WITH A", "CAR 2"};
    for (int i = 0; i < 3; ++i) {
        const int view = a.instantiate(i == 1 ? "RanchPickup" : "CityHatch", Vec3(float(i) * 10, 0.6f, 40), Quat::identity());
        ASSERT_NE(view, 0);
        views.push_back(view);
        send(view, "SetNumberPlate", {plateSent[i], i != 1});
        send(view, "RPC_SetCarColorAndProperties", {0.1f * float(i + 1), 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
        send(view, "RPC_SetCarColorAndProperties", {0.5f + 0.1f * float(i), 0.2f, 0.0f, 1.0f, 0.3f, 0.4f});
        send(view, "RPC_SetRimColorAndProperties", {0.0f, 0.0f, 0.9f, 1.0f, 0.5f, 0.5f});
        send(view, "RPC_SetSuspensionData", {0.3f, 0.25f, 60000.0f, 61000.0f, 4000.0f, 4100.0f, 0.6f, 0.4f, -2.0f, 1.0f});
        send(view, "RPC_SirenData", {int32_t(i)});
        send(view, lightBarCalls[size_t(i)], {int32_t(1)});
        send(view, "RPC_ToggleDoor", {int32_t(0)});
    }
    pump(nullptr, 0.3);
    ASSERT_TRUE(managerEnters());
    auto doorOpen = [&](int v) {
        OpenDoor* door = copyOf(v) ? copyOf(v)->object().getComponentInChildren<OpenDoor>(true) : nullptr;
        return door && !door->doors.empty() && door->doors[0].isOpen;
    };
    ASSERT_TRUE(pump([&] {
        for (int v : views)
            if (!copyOf(v) || copyOf(v)->appliedLooks < 5 || !doorOpen(v)) return false;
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
        // What the copy shows, through its own managers.
        Object& car = sync->object();
        auto* paint = car.getComponentInChildren<VEKO_VehicleUpgrade_PaintManager>(true);
        ASSERT_NE(paint, nullptr);
        EXPECT_FLOAT_EQ(paint->color.r, 0.5f + 0.1f * float(i)) << "the later paint call replays last";
        EXPECT_FLOAT_EQ(paint->color.g, 0.2f);
        auto* rims = car.getComponentInChildren<VEKO_VehicleUpgrade_RimManager>(true);
        ASSERT_NE(rims, nullptr);
        EXPECT_FLOAT_EQ(rims->color.b, 0.9f);
        auto* tuning = car.getComponentInChildren<VEKO_VehicleUpgrade_CustomizationManager>(true);
        ASSERT_NE(tuning, nullptr);
        EXPECT_FLOAT_EQ(tuning->Data().suspensionSpringForceRear, 61000.0f);
        EXPECT_FLOAT_EQ(tuning->Data().cambersFront, -2.0f);
        auto* sirens = car.getComponentInChildren<VEKO_VehicleUpgrade_SirenManager>(true);
        ASSERT_NE(sirens, nullptr);
        EXPECT_EQ(sirens->sirenIndex, i);
    }
    // None of it reached this player's own records of those models.
    EXPECT_FALSE(KeyValueStore::current().hasKey("CityHatch"));
    EXPECT_FALSE(KeyValueStore::current().hasKey("RanchPickup"));

    // A third player joining later gets every call, light bars and doors
    // included, in the order A sent them.
    RoomClient& d = other("Dee");
    std::vector<std::pair<int, std::string>> received;
    const std::vector<std::pair<std::string, std::vector<NetType>>> handlers = {
        {"SetNumberPlate", {NetType::String, NetType::Bool}},
        {"RPC_SetCarColorAndProperties", std::vector<NetType>(6, NetType::Float)},
        {"RPC_SetRimColorAndProperties", std::vector<NetType>(6, NetType::Float)},
        {"RPC_SetSuspensionData", std::vector<NetType>(10, NetType::Float)},
        {"RPC_SirenData", {NetType::Int}}, {"RPC_SetGabaritState", {NetType::Int}},
        {"RPC_SetGirofarState", {NetType::Int}}, {"RPC_SetSirenState", {NetType::Int}},
        {"RPC_SetTaxiState", {NetType::Int}}, {"RPC_ToggleDoor", {NetType::Int}}};
    d.viewCreated.subscribe(nullptr, [&](const ViewInfo& info) {
        for (const auto& [method, types] : handlers)
            d.addRpcHandler(info.viewId, method, types, [&received](const RpcCall& call) {
                received.emplace_back(call.viewId, *call.method);
            });
    });
    ASSERT_TRUE(enter(d));
    ASSERT_TRUE(pump([&] { return received.size() >= sent.size(); }));
    EXPECT_EQ(received, sent);
}

TEST_F(OnlineRoomTest, TheManagerKeepsItsConnectionPingAndRoomListWhileThePanelIsHidden) {
    manager->object().setActive(false); // the menu hides the online root
    ASSERT_TRUE(manager->ConnectTo("127.0.0.1", server->port()));
    ASSERT_TRUE(pump([&] { return manager->Client().inLobby(); }));
    RoomClient& a = other("Ada");
    ASSERT_TRUE(enter(a));
    ASSERT_TRUE(pump([&] { return manager->cachedRoomList.count("Village") == 1 && !manager->pingText.empty(); }));
    EXPECT_EQ(manager->roomRows, std::vector<std::string>{"Village"});
}

TEST_F(OnlineRoomTest, CreatingARoomTearsDownTheMenusAdvertisementsAndStillCreatesWithoutThem) {
    Object* google = runtime->createObject("Ads");
    google->setTag(MenuADS::TAG);
    MenuADS* ads = google->addComponent<MenuADS>();
    runtime->tick(0.02f);
    ASSERT_NE(ads->initializeAdsCoroutine, 0u) << "waits for the ad kit";
    ASSERT_TRUE(managerEnters());
    EXPECT_EQ(manager->menuAds.get(), ads);
    EXPECT_EQ(ads->initializeAdsCoroutine, 0u);
    EXPECT_GT(Logged(log, LogLevel::Info, "All ads destroyed"), 0u);

    // No advertisement object: the room is made all the same.
    manager->ExitRoom();
    runtime->destroy(google);
    ASSERT_TRUE(pump([&] { return manager->Client().inLobby() || manager->Client().isConnectedAndReady(); }));
    pump(nullptr, 0.2);
    manager->roomName = "Another";
    manager->CreateRoom();
    ASSERT_TRUE(pump([&] { return manager->Client().inRoom(); }));
    EXPECT_EQ(manager->Client().roomName(), "Another");
}

TEST_F(OnlineRoomTest, TheDemoControllerWalksIntoARoomAndSpawnsAtItsPointThenOneMetreAboveItsCar) {
    NetworkRegions regions;
    regions.regions.push_back(NetworkRegion{"eu", "127.0.0.1", server->port()});
    manager->Client().regions = &regions;
    Object* menu = runtime->createObject("DemoMenu");
    menu->setActive(false);
    VEKO_PhotonDemo* demo = runtime->createObject("PhotonDemo")->addComponent<VEKO_PhotonDemo>();
    demo->menu = menu;
    for (int i = 0; i < 4; ++i) {
        Object* point = runtime->createObject("Point" + std::to_string(i));
        point->setPosition(Vec3(20.0f * float(i), 0.6f, -30));
        demo->spawnPoints.emplace_back(point);
    }
    EXPECT_EQ(demo->Spawn(), nullptr) << "not in a room yet";

    demo->ConnectToPhoton();
    ASSERT_TRUE(pump([&] { return manager->Client().inRoom() && menu->activeSelf(); }));
    EXPECT_EQ(manager->Client().roomName().rfind("New Room ", 0), 0u);
    EXPECT_EQ(manager->Client().roomMaxPlayers(), 4);

    VEKO_SceneManager::Instance();
    VEKO_CarController* first = demo->Spawn();
    ASSERT_NE(first, nullptr);
    EXPECT_LT(Vec3::distance(first->transform().position(), Vec3(0, 1.6f, -30)), 1e-3f) << "actor 1: the first point";
    EXPECT_EQ(VEKO_SceneManager::Instance()->activePlayerVehicle.get(), first);
    Ref<Object> firstObject = &first->object();
    const int firstView = first->getComponent<NetworkedObject>()->view()->viewId();

    first->transform().setPosition(Vec3(5, 0.6f, 5));
    VEKO_CarController* second = demo->Spawn();
    ASSERT_NE(second, nullptr);
    EXPECT_LT(Vec3::distance(second->transform().position(), Vec3(5, 1.6f, 5)), 1e-3f) << "where the car was, 1 m up";
    pump(nullptr, 0.1);
    EXPECT_TRUE(firstObject.missing());
    EXPECT_FALSE(manager->Client().hasView(firstView));
    EXPECT_TRUE(manager->Client().isMine(second->getComponent<NetworkedObject>()->view()->viewId()));
    manager->Client().regions = nullptr;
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

class OnlineHostTest : public game_test::GameTest {};

// The game's --host server keeps its market journal in the file it is given.
TEST_F(OnlineHostTest, TheHostedServerKeepsItsMarketJournal) {
    namespace fs = std::filesystem;
    auto* regions = Resources::load<NetworkRegions>(NetworkRegions::kResourceName);
    ASSERT_NE(regions, nullptr);
    auto eu = std::find_if(regions->regions.begin(), regions->regions.end(), [](const NetworkRegion& r) { return r.code == "eu"; });
    ASSERT_NE(eu, regions->regions.end());
    const NetworkRegion saved = *eu;
    eu->port = RawHost(1, 0).port(); // free a moment ago
    const fs::path journal = fs::temp_directory_path() / ("hosted_market_" + std::to_string(::getpid()) + ".db");
    fs::remove(journal);
    std::unique_ptr<ServerProcess> hosted = ServerProcess::hostRegion("eu", journal.string());
    const int port = eu->port;
    *eu = saved;
    ASSERT_NE(hosted, nullptr);
    EXPECT_EQ(hosted->port(), port);
    EXPECT_TRUE(fs::exists(journal)) << "the hosted server keeps no market journal";
    hosted.reset();
    fs::remove(journal);
    fs::remove(journal.string() + ".lock");
}

} // namespace
