// Online play as a player reaches it, headless, against a real roomserver on
// loopback: pointer presses on the menu open the room browser, join the room
// another player (a raw room client) made, and in the room scene pause,
// resume, chat through the text field and leave.

#include "MenuRoadTest.h"

#include "game/Addons/Online/VEKO_PhotonManager.h"

#include "platform/data/Resources.h"
#include "platform/net/NetworkRegions.h"
#include "platform/net/RoomClient.h"
#include "platform/net/ServerProcess.h"
#include "platform/scene/Scenes.h"
#include "platform/time/Time.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"

#include <chrono>
#include <thread>

using namespace platform;

namespace {

class OnlineMenuEndToEndTest : public game_test::MenuRoadTest {
protected:
    void SetUp() override {
        MenuRoadTest::SetUp();
        ServerProcess::Options options;
        options.executable = ROOMSERVER_EXE;
        server = ServerProcess::start(options);
        ASSERT_NE(server, nullptr);
        VEKO_PhotonManager::ResetInstance();
        // Region "eu" is this test's server while the test runs.
        regions = Resources::load<NetworkRegions>(NetworkRegions::kResourceName);
        ASSERT_NE(regions, nullptr);
        for (NetworkRegion& r : regions->regions)
            if (r.code == "eu") {
                saved = r;
                r.host = "127.0.0.1";
                r.port = server->port();
            }
        KeyValueStore::current().setString("nickNamePlayer", "Bea");
    }
    void TearDown() override {
        if (regions)
            for (NetworkRegion& r : regions->regions)
                if (r.code == "eu") r = saved;
        ada.reset();
        VEKO_PhotonManager::ResetInstance();
        MenuRoadTest::TearDown();
        server.reset();
    }
    // Frames (each a few real milliseconds apart, so packets travel) until done.
    bool pump(const std::function<bool()>& done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (ada) ada->service();
            runtime->tick(kFrame);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        return false;
    }

    std::unique_ptr<ServerProcess> server;
    NetworkRegions* regions = nullptr;
    NetworkRegion saved;
    std::unique_ptr<RoomClient> ada;
};

TEST_F(OnlineMenuEndToEndTest, JoinFromTheBrowserPauseChatAndLeaveByPointer) {
    ASSERT_TRUE(Scenes::loadImmediate("Boot"));
    ASSERT_TRUE(RunUntilScene("MainMenu"));

    // Ada made a room and listens to its chat.
    ada = std::make_unique<RoomClient>();
    ada->setNickname("Ada");
    ASSERT_TRUE(ada->connectTo("127.0.0.1", server->port()));
    ASSERT_TRUE(pump([&] { return ada->isConnectedAndReady(); }));
    ada->joinOrCreateRoom("Village");
    ASSERT_TRUE(pump([&] { return ada->inRoom(); }));
    ada->registerSceneView(VEKO_PhotonManager::kChatViewId);
    std::vector<std::pair<int, std::string>> heard; // sender, text
    ada->addRpcHandler(VEKO_PhotonManager::kChatViewId, "RPCChat", {NetType::String, NetType::String},
                       [&](const RpcCall& call) { heard.emplace_back(call.sender, (*call.args)[1].asString()); });
    int bea = 0;
    ada->playerEntered.subscribe(nullptr, [&](const Player& p) { bea = p.actor; });
    bool beaLeft = false;
    ada->playerLeft.subscribe(nullptr, [&](const Player&) { beaLeft = true; });

    Tap("PlayButton");
    Tap("MultiplayerButton");
    ASSERT_TRUE(pump([&] { return Shown("Browser") && Shown("Row0"); }));
    VEKO_PhotonManager* manager = VEKO_PhotonManager::Instance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->roomRows, std::vector<std::string>{"Village"});

    Tap("Row0");
    ASSERT_TRUE(pump([&] { return Scenes::activeName() == "Village_Multiplayer" && Shown("ChatButton"); }, 1200));
    EXPECT_EQ(manager->Client().roomName(), "Village");
    EXPECT_NE(bea, 0);

    // Pausing hides the chat controls and leaves the clock running; resuming brings them back.
    Tap("PauseButton");
    EXPECT_TRUE(Shown("PausePanel"));
    EXPECT_FALSE(Shown("ChatButton"));
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    Tap("ResumeButton");
    EXPECT_FALSE(Shown("PausePanel"));
    EXPECT_TRUE(Shown("ChatButton"));

    // A line typed into the chat field goes to Ada under Bea's own actor and shows here.
    Tap("ChatButton");
    ASSERT_TRUE(Shown("ChatPanel"));
    Tap("ChatInput");
    auto* input = Find("ChatInput")->getComponent<ui::InputField>();
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->isFocused());
    input->onTextInput("  hello from Bea ");
    Tap("SendChat");
    ASSERT_TRUE(pump([&] { return !heard.empty(); }));
    EXPECT_EQ(heard.front(), std::make_pair(bea, std::string("hello from Bea")));
    EXPECT_TRUE(input->text().empty());
    ASSERT_TRUE(pump([&] { return !manager->chatLines.empty(); }));
    EXPECT_EQ(manager->chatLines.back(), "Bea: hello from Bea");

    // Home from the pause panel: out of the room and back to the menu, the time scale untouched.
    Tap("PauseButton");
    Tap("LeaveRoomButton");
    ASSERT_TRUE(pump([&] { return Scenes::activeName() == "MainMenu" && beaLeft; }, 1200));
    EXPECT_FALSE(manager->Client().inRoom());
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
}

} // namespace
