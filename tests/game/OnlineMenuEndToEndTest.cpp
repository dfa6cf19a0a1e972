// Online play as a player reaches it, headless, against a real roomserver on
// loopback: pointer presses on the menu open the room browser, join the room
// another player (a raw room client) made, and in the room scene pause,
// resume, chat through the text field and leave.

#include "MenuRoadTest.h"

#include "CarSale/CarSaleBillboard.h"
#include "CarSale/CarSaleLedger.h"
#include "CarSale/CarSaleManager.h"
#include "Customization/CarDataShop.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"
#include "game/Addons/Online/VEKO_PhotonManager.h"

#include "platform/data/Resources.h"
#include "platform/net/NetworkRegions.h"
#include "platform/net/RoomClient.h"
#include "platform/net/ServerProcess.h"
#include "platform/render/Camera.h"
#include "platform/render/Image.h"
#include "platform/render/Screen.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/gl/OffscreenContext.h"
#include "platform/scene/Scenes.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace platform;

namespace {

// Where the graphic of o is drawn on the overlay, in screen pixels (empty when it is not drawn).
Rect OverlayRect(const Object& o) {
    for (ui::Canvas* canvas : ui::Canvas::activeCanvases())
        for (const ui::CanvasElement& e : canvas->elements()) {
            if (!e.graphic || &e.graphic->object() != &o) continue;
            const Vec2 a = e.toScreen.apply(Vec2(e.rect.xMin(), e.rect.yMin()));
            const Vec2 b = e.toScreen.apply(Vec2(e.rect.xMax(), e.rect.yMax()));
            return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
        }
    return Rect();
}

// The board's backing as the main camera shows it, in screen pixels (empty when it is not drawn).
Rect BoardOnScreen(const CarSaleBillboard& board) {
    const Object* o = board.Board();
    const Camera* camera = Camera::main();
    if (!o || !camera || !board.IsDrawn()) return Rect();
    const Vec3 half(1.5f, 0.875f, 0.02f); // the backing's half size, m
    Vec2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local(corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y, corner & 4 ? half.z : -half.z);
        const Vec3 s = camera->worldToScreenPoint(o->position() + o->rotation() * local);
        lo = Vec2(std::min(lo.x, s.x), std::min(lo.y, s.y));
        hi = Vec2(std::max(hi.x, s.x), std::max(hi.y, s.y));
    }
    return Rect(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
}

bool Overlaps(const Rect& a, const Rect& b) {
    return a.width > 0 && b.width > 0 && a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

// Texts and buttons of the overlay, outside panel, that lie under panel's rectangle, one line each
// (a graphic covering the whole screen, such as the HUD's drag area, aside).
std::string CoveredBy(const Object& panel) {
    const Rect area = OverlayRect(panel);
    std::string out;
    for (ui::Canvas* canvas : ui::Canvas::activeCanvases())
        for (const ui::CanvasElement& e : canvas->elements()) {
            if (!e.graphic || e.alpha <= 0.01f || e.graphic->color.a <= 0.01f) continue;
            const Object& o = e.graphic->object();
            bool under = false;
            for (const Object* p = &o; p && !under; p = p->parent()) under = p == &panel;
            const auto* text = dynamic_cast<const ui::Text*>(e.graphic);
            if (under || (!o.getComponent<ui::Button>() && !(text && !text->text.empty()))) continue;
            const Rect r = OverlayRect(o);
            if (r.width >= Screen::width() * 0.98f && r.height >= Screen::height() * 0.98f) continue;
            if (!Overlaps(r, area)) continue;
            if (o.parent()) out.append(o.parent()->name()).append("/");
            out.append(o.name()).append("\n");
        }
    return out;
}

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

    // The menu's online entry opens the room browser again, with Ada's room in it.
    Tap("PlayButton");
    Tap("MultiplayerButton");
    EXPECT_TRUE(pump([&] { return Shown("Browser") && Shown("Row0"); })) << "the browser after a room was left";
}

// The seller drives on with its car listed: nothing of its own car's board, which the chase
// camera sees from close behind, is drawn under the room's CHAT button and player count on
// any screen the layout tests use, and the market's notices cover none of the HUD.
TEST_F(OnlineMenuEndToEndTest, TheSellersOwnBoardLeavesTheChatButtonAndPlayerCountClear) {
    KeyValueStore& store = KeyValueStore::current();
    store.setString("SelectedVehicleName", "CitySport");
    store.setString(CarSaleLedger::kInventoryKey, CarDataShopWrapper{{{"CityHatch", true}, {"CitySport", true}}}.ToJson());
    ASSERT_TRUE(Scenes::loadImmediate("Boot"));
    ASSERT_TRUE(RunUntilScene("MainMenu"));
    Tap("PlayButton");
    Tap("MultiplayerButton");
    ASSERT_TRUE(pump([&] { return Shown("Browser") && VEKO_PhotonManager::Instance()->Client().inLobby(); }));
    Tap("CreateRoomButton");
    Tap("CreateButton");
    ASSERT_TRUE(pump([&] { return Scenes::activeName() == "Village_Multiplayer" && Shown("ChatButton") && Shown("UsersOnline"); }, 1200));
    VEKO_CarController* car = VEKO_SceneManager::Instance()->activePlayerVehicle.get();
    ASSERT_NE(car, nullptr);
    ASSERT_EQ(CarSaleManager::NormalizeName(car->object().name()), "CitySport");
    auto* market = runtime->findFirstOfType<CarSaleManager>(true);
    ASSERT_NE(market, nullptr);
    market->ShowSellCarPanel();
    market->titleInputField->setText("My sport");
    market->priceInputField->setText("900");
    ASSERT_TRUE(market->CallBound("ConfirmSale", 0));
    CarSaleBillboard* board = nullptr;
    ASSERT_TRUE(pump([&] {
        board = car->object().getComponent<CarSaleBillboard>();
        return board && board->IsShown();
    })) << "the seller's own board";
    EXPECT_TRUE(board->IsOwner());
    pump([] { return false; }, 60); // the chase camera settles behind the car

    struct Size {
        int width, height;
    };
    for (const Size& size : {Size{1280, 720}, Size{1920, 1080}, Size{800, 600}, Size{636, 680}}) {
        Screen::setSize(size.width, size.height);
        pump([] { return false; }, 3);
        if (const char* dir = std::getenv("CAR_MARKET_SCREENSHOT_DIR"); dir && size.width == 1280) {
            std::unique_ptr<OffscreenContext> context = OffscreenContext::create(size.width, size.height);
            SceneRenderer renderer;
            if (context && renderer.init()) {
                renderer.render(*context);
                Image picture = context->readPixels();
                for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
                picture.writePng(std::string(dir) + "/car_market_seller.png");
            }
        }
        const Rect onScreen = BoardOnScreen(*board);
        for (const char* control : {"ChatButton", "UsersOnline"}) {
            const Rect r = OverlayRect(*Find(control));
            ASSERT_GT(r.width, 0.0f) << control << " is not drawn";
            EXPECT_FALSE(Overlaps(r, onScreen))
                << control << " and the board share the screen at " << size.width << "x" << size.height << ": it "
                << r.x << ".." << r.xMax() << " x " << r.y << ".." << r.yMax() << ", board " << onScreen.x << ".."
                << onScreen.xMax() << " x " << onScreen.y << ".." << onScreen.yMax();
        }
        // The market's notices sit between the HUD's buttons and its dashboard.
        for (const Ref<Object>* notice : {&market->successSellPanel, &market->successBuyPanel, &market->saleCancelledPanel,
                                          &market->alreadySoldPanel, &market->refusedPanel}) {
            (*notice)->setActive(true);
            pump([] { return false; }, 1);
            EXPECT_EQ(CoveredBy(*notice->get()), "") << (*notice)->name() << " at " << size.width << "x" << size.height;
            (*notice)->setActive(false);
        }
    }
    Screen::setSize(1280, 720);
}

} // namespace
