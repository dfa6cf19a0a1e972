/*
 * Owns the game's room client and turns its events into panels, room rows, chat lines and cars.
 * onCreate keeps a single manager alive across scene loads, wires the events and adds the frame
 * task through which Tick services the client. Handlers change flags and texts first and then call
 * Refresh, which copies the flags to the panels. Joining a room opens the chat view and loads the
 * gameplay scene. CreateNetworkedCar builds both the player's own car, for SpawnOwnCar, and the
 * other players' copies, for OnViewCreated.
 */
#include "game/Addons/Online/VEKO_PhotonManager.h"

#include "game/Addons/Online/VEKO_DemoVehicles_Photon.h"
#include "game/Addons/Online/VEKO_PhotonSync.h"

#include "CarSale/CarSaleLedger.h"
#include "Data Assets/VEKO_DemoVehicles.h"
#include "Camera/VEKO_Camera.h"
#include "Google/MenuADS.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "SceneManagement.h"
#include "TextLocalizer.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Customizer.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Random.h"
#include "platform/net/MarketClient.h"
#include "platform/net/NetworkedView.h"
#include "platform/net/RoomView.h"
#include "platform/scene/Scenes.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cctype>

using namespace platform;

namespace {
Ref<VEKO_PhotonManager> g_instance; // the one manager (Instance)

// A panel that is unset or already destroyed is passed over, so callers need no check of their
// own; setText does the same for labels.
void show(const Ref<Object>& object, bool on) {
    if (Object* o = object.get()) o->setActive(on);
}
void setText(const Ref<ui::Text>& label, const std::string& text) {
    if (ui::Text* t = label.get()) t->text = text;
}
// Text made up of white space alone gives an empty string, as the two ends meet. The casts are
// needed because std::isspace is undefined for negative values, which the bytes of a UTF-8
// character can be when char is signed.
std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}
// The seed is fixed, so the suggested room numbers come in the same order in each run.
Random& roomNumbers() {
    static Random r(0x5eed);
    return r;
}
} // namespace

// Null before the first manager's onCreate and again after its onDestroy.
VEKO_PhotonManager* VEKO_PhotonManager::Instance() { return g_instance.get(); }
void VEKO_PhotonManager::ResetInstance() { g_instance = nullptr; }

// Each limit belongs to the slower colour: 99 ms is green, 100 and 199 ms are yellow, 200 ms is
// red.
Color VEKO_PhotonManager::PingColor(int ms) {
    if (ms < 100) return Color(0, 1, 0, 1);
    if (ms < 200) return Color(1, 0.92156863f, 0.015686275f, 1);
    return Color(1, 0, 0, 1);
}

// Limits the text by characters and not bytes, so the cut never falls inside a multi-byte
// character. Chat applies it before sending and AddChatLine again on arrival.
std::string VEKO_PhotonManager::CleanChatText(const std::string& text) {
    std::string out;
    size_t characters = 0;
    for (size_t i = 0; i < text.size() && characters < kMaxChatCharacters;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the sequence length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE2 >> 4 is 0xE,
        // so 3; 0xF0 >> 3 is 0x1E, so 4. A continuation byte such as 0x82 matches none and gives
        // 0.
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size()) { ++i; continue; } // a broken sequence is dropped
        // Tabs go as well, and nothing takes their place: "a", tab, "b" becomes "ab".
        if (length == 1 && (c < 0x20 || c == 0x7F)) { ++i; continue; } // no line breaks or control codes
        out.append(text, i, length);
        i += length;
        ++characters;
    }
    return out;
}

std::string VEKO_PhotonManager::BannerName(const std::string& nickname) { return nickname.empty() ? "Player" : nickname; }

void VEKO_PhotonManager::onCreate() {
    currentRegion = KeyValueStore::current().getString("CurrentRegion", "eu");
    if (g_instance.get() && g_instance.get() != this) {
        // A second manager, as when the menu scene loads again, removes itself and returns before
        // it has a client. Its m_client stays null, which is why onEnable and onDisable test for
        // it.
        Runtime::current().destroy(&object());
        return;
    }
    g_instance = this;
    // The manager may sit below other objects, so it is the topmost parent, with everything under
    // it, that is kept across loads.
    Object* root = &object();
    while (root->parent()) root = root->parent();
    Runtime::current().keepAcrossLoads(*root);
    // The client comes first: Wire, the market client and the frame-start object all use it.
    m_client = std::make_unique<RoomClient>();
    m_client->appVersion = serverVersion;
    Wire();
    // The menu shows this root with its online entry and expects it hidden when the menu loads.
    // Left shown by the room scene, the entry would not enable it again, so no browser would open.
    Scenes::loaded().subscribe(this, [this](Scene& scene) {
        if (scene.name() == "MainMenu" && m_client && !m_client->inRoom()) object().setActive(false);
    });
    m_market = std::make_unique<MarketClient>(*m_client, CarSaleLedger::Identity());
    // Market traffic shares the room connection; each half that arrives goes to the ledger to be
    // settled.
    m_market->half.subscribe(this, [this](const platform::proto::MarketHalf& half) { CarSaleLedger::Settle(*m_market, half); });
    // The clock request goes out as each frame starts, so the frame task reads its reply.
    m_frameStart = std::make_unique<RoomClientFrameStart>(*m_client);
    // The menu hides this root with its online panel; the connection, ping and
    // room list keep going, so the manager ticks as a frame task, not as a component.
    const Ref<VEKO_PhotonManager> self(this);
    // The task holds a Ref and not a bare this, because it can still be called after the manager
    // is destroyed. It then returns true, the sign that it is done; false keeps it running.
    Runtime::current().addFrameTask([self] {
        VEKO_PhotonManager* manager = self.get();
        if (!manager) return true;
        manager->Tick();
        return false;
    });
}

void VEKO_PhotonManager::onStart() { UpdateMaxPlayersImage(); }

void VEKO_PhotonManager::onDestroy() {
    Scenes::loaded().unsubscribe(this);
    // A duplicate that destroys itself also comes through here and must not clear the reference to
    // the real manager.
    if (g_instance.get() == this) g_instance = nullptr;
    // The chat view refers to the client, so it is released while the client still exists.
    m_chatView.reset();
    remoteCars.clear();
}


// The menu shows this root when the player opens its online entry, and hides it on the way back.
void VEKO_PhotonManager::onEnable() {
    // The first test keeps a duplicate from connecting. The scene test limits this to the menu,
    // since the root can be enabled elsewhere too.
    if (g_instance.get() == this && m_client && Scenes::activeName() == "MainMenu") ConnectToServerButton();
}

void VEKO_PhotonManager::onDisable() {
    // Outside a room, hiding the root also closes the browser and stops the statistics; in a room
    // the flags are left alone.
    if (m_client && !m_client->inRoom()) RoomHide();
}

bool VEKO_PhotonManager::CallBound(const std::string& call, int argument) {
    if (call == "ConnectToServerButton") ConnectToServerButton();
    else if (call == "CreateRoomButtonPressed") CreateRoomButtonPressed();
    else if (call == "CreateRoomButtonBack") CreateRoomButtonBack();
    else if (call == "CreateRoomWithMaxPlayers") CreateRoomWithMaxPlayers(argument);
    else if (call == "CreateRoom") CreateRoom();
    else if (call == "JoinRandomRoom") JoinRandomRoom();
    else if (call == "JoinRoomRow") {
        // The argument is a row number into roomRows as UpdateRoomListUI last built it, so the
        // buttons must be in the order of roomRowButtons. Numbers outside the list are ignored,
        // the sign being tested before the cast.
        if (argument >= 0 && size_t(argument) < roomRows.size()) JoinSelectedRoom(roomRows[size_t(argument)]);
    } else if (call == "LeaveBrowser") {
        // This closes the browser without disconnecting; the connection is not touched here.
        RoomHide();
        createPanelShown = false;
        Refresh();
        if (SceneManagement* menu = Runtime::current().findFirstOfType<SceneManagement>()) menu->GoToMultiplayerBack();
    } else if (call == "ShowChat") ShowChat();
    else if (call == "ChatSend") ChatFromInput();
    else if (call == "HideNotices") {
        maxCcuShown = serverDisconnectedShown = false;
        Refresh();
    } else if (call == "ExitRoom") ExitRoom();
    else return false;
    return true;
}

// Runs once for the client, from onCreate. Together the handlers form the path connected, lobby,
// room list, room; the failure handlers lead back to the browser or the create panel.
void VEKO_PhotonManager::Wire() {
    RoomClient& c = *m_client;
    c.connectedToMaster.subscribe(this, [this] { m_client->joinLobby(); });
    c.joinedLobby.subscribe(this, [this] {
        HideChatButton();
        // The cache changes by updates alone, so rooms left from an earlier stay in a lobby would
        // otherwise linger in the list.
        cachedRoomList.clear();
        roomRows.clear();
        Refresh();
    });
    c.leftLobby.subscribe(this, [this] {
        m_statsRunning = false;
        chatPanelOpen = false;
        Log::info("[Photon] Left lobby.");
    });
    c.roomListUpdate.subscribe(this, [this](const std::vector<RoomInfo>& rooms) { OnRoomList(rooms); });
    c.lobbyStatisticsUpdate.subscribe(this, [this](const LobbyStatistics&) { UpdateLobbyStats(); });
    c.createdRoom.subscribe(this, [this] {
        browserShown = createPanelShown = false;
        Refresh();
    });
    c.createRoomFailed.subscribe(this, [this](int, const std::string& message) {
        Log::warning("Create room failed: " + message);
        // The browser returns so that the player can try again.
        browserShown = true;
        Refresh();
    });
    c.joinRoomFailed.subscribe(this, [this](int code, const std::string& message) {
        Log::warning("Join room failed (" + std::to_string(code) + "): " + message);
        browserShown = true;
        UpdateRoomListUI();
        // A failed join can leave the client outside the lobby, where no room list arrives. It
        // goes back in when it is ready and not there already.
        if (m_client->isConnectedAndReady() && !m_client->inLobby()) m_client->joinLobby();
    });
    c.joinRandomFailed.subscribe(this, [this](int, const std::string&) {
        // With no random room to join, the player is offered the create panel with a suggested
        // name while the client returns to the lobby.
        CreateRoomButtonPressed();
        m_client->joinLobby();
    });
    c.joinedRoom.subscribe(this, [this] { OnJoinedRoom(); });
    c.leftRoom.subscribe(this, [this] {
        m_statsRunning = false;
        serverDisconnectedShown = false;
        unreadChat = false;
        m_chatView.reset();
        // This drops the references to the other players' cars; it does not destroy the objects.
        remoteCars.clear();
        UpdateRoomListUI();
        HideChatButton();
    });
    c.playerEntered.subscribe(this, [this](const Player& p) { OnPlayerChanged(p, true); });
    c.playerLeft.subscribe(this, [this](const Player& p) { OnPlayerChanged(p, false); });
    c.authenticationFailed.subscribe(this, [this](const std::string& message) {
        // The full-server case is recognised by this word in the message; other authentication
        // failures get no notice from this handler.
        if (message.find("MaxCcuReached") != std::string::npos) HandleMaxCcuReached();
    });
    c.disconnected.subscribe(this, [this](DisconnectCause cause) { OnDisconnected(cause); });
    c.viewCreated.subscribe(this, [this](const ViewInfo& info) { OnViewCreated(info); });
    c.viewDestroyed.subscribe(this, [this](int viewId) { OnViewDestroyed(viewId); });
}

// ---- connection ------------------------------------------------------------------------------

void VEKO_PhotonManager::Connect() {
    // An existing connection is kept, and the call then merely takes down the disconnected notice.
    if (m_client->isConnected()) {
        serverDisconnectedShown = false;
        Refresh();
        return;
    }
    ConnectToServer();
    RoomShow();
}

void VEKO_PhotonManager::ConnectToServer() {
    // Read from the store again, so a region saved since onCreate is the one used.
    currentRegion = KeyValueStore::current().getString("CurrentRegion", "eu");
    m_client->appVersion = serverVersion;
    m_client->connect(currentRegion);
}

bool VEKO_PhotonManager::ConnectTo(const std::string& host, uint16_t port) {
    // Used with an explicit host and port; the region is still passed along.
    m_client->appVersion = serverVersion;
    return m_client->connectTo(host, port, currentRegion);
}

void VEKO_PhotonManager::ChangeRegion(const std::string& newRegion) {
    // The choice is written and flushed before the client switches, so it is kept even if the new
    // connection fails.
    KeyValueStore& store = KeyValueStore::current();
    store.setString("CurrentRegion", newRegion);
    store.flush();
    currentRegion = newRegion;
    m_client->appVersion = serverVersion;
    m_client->changeRegion(newRegion);
}

void VEKO_PhotonManager::ConnectToServerButton() {
    m_client->setNickname(KeyValueStore::current().getString("nickNamePlayer", "Player"));
    const bool connected = m_client->isConnected(), ready = m_client->isConnectedAndReady(), lobby = m_client->inLobby();
    Log::info(std::string("[Photon] Multiplayer Button | Connected = ") + (connected ? "True" : "False") +
              " | Ready = " + (ready ? "True" : "False") + " | InLobby = " + (lobby ? "True" : "False"));
    RoomShow();
    // There are four cases. Unconnected, it connects, and the connectedToMaster handler joins the
    // lobby later. Connected but not ready, it waits for that same handler. In the lobby, it
    // redraws the cached list. Ready but outside the lobby, it joins it.
    if (!connected) ConnectToServer();
    else if (!ready) Log::info("[Photon] Connected but not ready yet.");
    else if (lobby) UpdateRoomListUI();
    else m_client->joinLobby();
}

void VEKO_PhotonManager::DisconnectFromServer() {
    if (m_client->isConnected()) m_client->disconnect();
}

void VEKO_PhotonManager::HandleMaxCcuReached() {
    browserShown = createPanelShown = chatPanelOpen = false;
    // OnDisconnected leaves this flag set, so the notice outlasts the disconnect below until
    // HideNotices clears it.
    maxCcuShown = true;
    Refresh();
    // Also while the refused connection is still being made.
    m_client->disconnect();
}

void VEKO_PhotonManager::OnDisconnected(DisconnectCause cause) {
    m_statsRunning = false;
    Log::info(std::string("Disconnected: ") + toString(cause));
    // The chat view and the car references belong to the room that has just been lost.
    m_chatView.reset();
    remoteCars.clear();
    // Outside the menu, the loss sends the player back to it without a notice. In the menu there
    // is nothing to load, so the browser closes and the notice appears.
    if (Scenes::activeName() != "MainMenu") {
        Scenes::load("MainMenu");
        return;
    }
    browserShown = createPanelShown = chatPanelOpen = false;
    serverDisconnectedShown = true;
    Refresh();
}

// ---- browser -----------------------------------------------------------------------------------

void VEKO_PhotonManager::RoomShow() {
    browserShown = true;
    serverDisconnectedShown = false;
    // Tick refreshes the statistics while this is set; hiding the browser, leaving the lobby,
    // joining a room or disconnecting clears it.
    m_statsRunning = true;
    m_nextStats = 0.0; // at once
    Refresh();
}

void VEKO_PhotonManager::RoomHide() {
    browserShown = false;
    serverDisconnectedShown = false;
    m_statsRunning = false;
    Refresh();
}

void VEKO_PhotonManager::CreateRoomButtonPressed() {
    createPanelShown = true;
    // The name goes into the label as well, because CreateRoom reads the text back from there.
    roomName = "New Room " + std::to_string(roomNumbers().range(0, 999));
    setText(roomNameText, roomName);
    Refresh();
}

void VEKO_PhotonManager::CreateRoomButtonBack() {
    createPanelShown = false;
    Refresh();
}

void VEKO_PhotonManager::CreateRoomWithMaxPlayers(int maxNrPlayers) {
    // Numbers out of range are moved to the nearest limit: 1 becomes 2 and 20 becomes 16.
    maxPlayers = std::clamp(maxNrPlayers, 2, 16);
    UpdateMaxPlayersImage();
}

void VEKO_PhotonManager::UpdateMaxPlayersImage() {
    // The marks start at two players, so index 0 stands for 2 and a maximum of 4 lights index 2.
    // The other marks are switched off.
    for (size_t i = 0; i < maxPlayersImage.size(); ++i)
        if (Object* mark = maxPlayersImage[i].get()) mark->setActive(static_cast<int>(i) == maxPlayers - 2);
}

void VEKO_PhotonManager::CreateRoom() {
    // Without a ready connection nothing is sent, and the panel stays open for another try.
    if (!m_client->isConnectedAndReady()) {
        Log::warning("Not connected to Photon or connection not ready");
        return;
    }
    // The text on screen wins over the stored name, since the player may have edited the
    // suggestion.
    if (ui::Text* input = roomNameText.get()) roomName = input->text;
    roomName = trim(roomName);
    RoomOptions options;
    options.maxPlayers = maxPlayers;
    m_client->joinOrCreateRoom(roomName, options);
    // The menu's advertisements go before the room scene replaces the menu.
    if (Object* google = Runtime::current().findWithTag(MenuADS::TAG))
        if (MenuADS* ads = google->getComponent<MenuADS>()) {
            menuAds = ads;
            ads->DestroyAd();
        }
}

void VEKO_PhotonManager::JoinRandomRoom() { m_client->joinRandomRoom(); }

void VEKO_PhotonManager::JoinSelectedRoom(const std::string& name) {
    // An empty name is ignored here and never reaches the client.
    if (!name.empty()) m_client->joinRoom(name);
}

void VEKO_PhotonManager::ExitRoom() { m_client->leaveRoom(); }
void VEKO_PhotonManager::ExitLobby() { m_client->leaveLobby(); }

void VEKO_PhotonManager::OnRoomList(const std::vector<RoomInfo>& rooms) {
    for (const RoomInfo& room : rooms) {
        // An update carries changes, so rooms it does not mention stay cached. A closed or hidden
        // room is treated like a removed one, and a later update that opens it puts it back.
        if (!room.removed && room.open && room.visible) cachedRoomList[room.name] = room;
        else cachedRoomList.erase(room.name);
    }
    UpdateRoomListUI();
}

void VEKO_PhotonManager::UpdateRoomListUI() {
    roomRows.clear();
    std::string listing;
    for (const auto& [name, room] : cachedRoomList) {
        // A room with nobody in it gets no row but stays cached, so a later count can bring it
        // into the list.
        if (room.playerCount < 1) continue;
        roomRows.push_back(name);
        listing += name + "  " + std::to_string(room.playerCount) + " / " + std::to_string(room.maxPlayers) + "\n";
    }
    setText(roomListText, listing);
    // Surplus buttons are hidden. With 5 rooms and 3 buttons, the first 3 rooms get a button,
    // while the text listing above names all 5.
    for (size_t i = 0; i < roomRowButtons.size(); ++i) {
        Object* row = roomRowButtons[i].get();
        if (!row) continue;
        row->setActive(i < roomRows.size());
        if (i >= roomRows.size()) continue;
        // This lookup cannot add an entry, as each name in roomRows was taken from this same cache
        // a moment ago.
        const RoomInfo& room = cachedRoomList[roomRows[i]];
        if (Object* label = row->find("Label"))
            if (ui::Text* t = label->getComponent<ui::Text>())
                t->text = room.name + "   " + std::to_string(room.playerCount) + " / " + std::to_string(room.maxPlayers);
    }
    show(noRoomsYet, cachedRoomList.empty());
    Refresh();
}

void VEKO_PhotonManager::UpdatePing() {
    // While disconnected, the last measured ping stays on display.
    if (!m_client->isConnected()) return;
    const int ms = m_client->roundTripTime();
    pingText = std::to_string(ms) + " ms";
    pingColor = PingColor(ms);
    if (ui::Text* t = pingInfo.get()) {
        t->text = pingText;
        t->color = pingColor;
    }
}

void VEKO_PhotonManager::UpdateLobbyStats() {
    if (!m_client->isConnected()) {
        playersOnlineText = roomsText = regionText = "-";
        connectedText = TextLocalizer::Translate("online.disconnected", "Disconnected");
        // Once the dashes are shown there is nothing more to update, so the timer stops until
        // RoomShow starts it again.
        m_statsRunning = false;
    } else if (m_client->inLobby()) {
        playersOnlineText = std::to_string(m_client->lobbyStatistics().playersOnline);
        roomsText = std::to_string(m_client->lobbyStatistics().rooms);
        regionText = m_client->region();
        connectedText = TextLocalizer::Translate("online.connected", "Connected");
    } else {
        // Connected but outside the lobby, as in a room, the last lobby figures stay on display.
        return;
    }
    setText(totalOnlinePlayers, playersOnlineText);
    setText(totalRooms, roomsText);
    setText(region, regionText);
    setText(connectedInfo, connectedText);
}

void VEKO_PhotonManager::Tick() {
    if (!m_client) return;
    m_client->service();
    // Real time: the ping and the statistics go on while the game is paused.
    const double now = Runtime::current().time().unscaledTime;
    if (now >= m_nextPing) {
        // The next time counts from now and not from the missed one, so a long stall leads to one
        // update and not a burst. Due at 5.0 but reached at 9.3, the next comes at 10.3.
        m_nextPing = now + 1.0;
        UpdatePing();
    }
    if (m_statsRunning && now >= m_nextStats) {
        m_nextStats = now + 2.0;
        UpdateLobbyStats();
    }
}

// ---- the room ----------------------------------------------------------------------------------

void VEKO_PhotonManager::OnJoinedRoom() {
    m_client->setNickname(KeyValueStore::current().getString("nickNamePlayer", "Player"));
    m_statsRunning = false;
    UpdatePlayerList();
    browserShown = createPanelShown = false;
    // Cleared before the chat handler exists, so lines replayed from the new room are not wiped
    // with the old ones.
    chatLines.clear();
    // The chat's view: the same scene view number on every player.
    m_client->registerSceneView(kChatViewId);
    m_chatView = std::make_unique<RoomView>(*m_client, kChatViewId);
    // The two strings are the sender's name and the text, in the order Chat sends them; OnChat
    // reads the text as args[1].
    m_chatView->addRpcHandler("RPCChat", {NetType::String, NetType::String}, [this](const NetCall& call) { OnChat(call); });
    startRoutine(LoadRoomScene(gameplaySceneName));
    Log::info("Number of players: " + std::to_string(m_client->players().size()));
    setText(usersOnlineText, std::to_string(m_client->players().size()));
    Refresh();
}

// The name is taken by value because the routine outlives the call that started it; a reference
// could dangle after the first co_await.
Routine VEKO_PhotonManager::LoadRoomScene(std::string level) {
    loadingScreenShown = true;
    Refresh();
    // Room messages wait in the client until the room scene is active, so
    // remote cars and replayed calls land in it, not in the menu being unloaded.
    std::shared_ptr<AsyncSceneLoad> load = level.empty() ? nullptr : m_client->loadScene(level);
    if (load)
        while (!load->isDone()) co_await NextFrame{};
    // The loading screen stays for 30 more frames, half a second at 60 frames a second.
    for (int i = 0; i < 30; ++i) co_await NextFrame{};
    loadingScreenShown = false;
    // Lines that came in behind the loading screen do not count as unread.
    unreadChat = false;
    createPanelShown = false;
    ShowChatInfo();
}

void VEKO_PhotonManager::UpdatePlayerList() {
    usernames.clear();
    for (const Player& p : m_client->players()) usernames.push_back(p.nickname);
}

void VEKO_PhotonManager::OnPlayerChanged(const Player& player, bool joined) {
    // The list is rebuilt from the client's players and not edited, so a join and a leave need no
    // separate handling.
    UpdatePlayerList();
    bannerName = BannerName(player.nickname);
    bannerJoined = joined;
    ++bannerCount;
    Log::info(bannerName + (joined ? " joined the room." : " left the room."));
    setText(namePlayer, bannerName);
    if (ui::Text* action = bannerAction.get()) {
        action->text = joined ? TextLocalizer::Translate("online.joined", "joined the room")
                              : TextLocalizer::Translate("online.left", "left the room");
        action->color = joined ? Color(0.13f, 1, 0.01f, 1) : Color(0.98f, 0.18f, 0.13f, 1);
    }
    show(banner, true);
    startRoutine(HideBannerLater(bannerCount));
    Log::info("Number of players: " + std::to_string(m_client->players().size()));
    setText(usersOnlineText, std::to_string(m_client->players().size()));
}

Routine VEKO_PhotonManager::HideBannerLater(int shownCount) {
    // Counted in real time, so the banner also goes away while the game's time is stopped.
    co_await WaitRealSeconds(kBannerSeconds);
    // A newer banner has raised the count, and then this routine leaves it alone. If banner 5
    // appears while 4 is showing, the routine for 4 finds 5 and does nothing, and the one for 5
    // hides it, so each banner gets its full time.
    if (bannerCount == shownCount) show(banner, false);
}

// ---- chat --------------------------------------------------------------------------------------

void VEKO_PhotonManager::Chat(const std::string& text) {
    const std::string line = trim(text);
    // The chat view exists only between joining and leaving a room, so text from outside one is
    // dropped, as is a blank line.
    if (line.empty() || !m_chatView) return;
    // The line is not added to chatLines here: the target includes the sender, whose own copy
    // comes back through OnChat like everyone else's. Being buffered, it also reaches players who
    // join later.
    m_chatView->rpc("RPCChat", NetTarget::AllBuffered, {NetValue(m_client->nickname()), NetValue(CleanChatText(line))});
}

void VEKO_PhotonManager::ChatFromInput() {
    ui::InputField* input = chatInput.get();
    if (!input) return;
    const std::string line = trim(input->text());
    // Submitting blank text sends nothing and leaves the field as it is.
    if (line.empty()) return;
    Chat(line);
    input->setText("");
}

void VEKO_PhotonManager::OnChat(const NetCall& call) {
    // The name is the sender's as the server knows it; the one in the call is ignored.
    const Player* sender = m_client->findPlayer(call.sender);
    AddChatLine(BannerName(sender ? sender->nickname : std::string()), call.args[1].asString());
}

void VEKO_PhotonManager::AddChatLine(const std::string& name, const std::string& received) {
    // The text is cleaned again on arrival, since what another player's program sends need not
    // have passed through Chat. A line with nothing left is not shown.
    const std::string text = CleanChatText(received);
    if (text.empty()) return;
    // With the panel open, the player is already looking at the line, so the mark is cleared and
    // not set.
    unreadChat = !chatPanelOpen;
    chatLines.push_back(name + ": " + text);
    while (chatLines.size() > kMaxChatLines) chatLines.pop_front();
    Refresh();
}

void VEKO_PhotonManager::DeleteChat() {
    chatLines.clear();
    Refresh();
}

void VEKO_PhotonManager::ShowChat() {
    // The same button closes the panel when it is open.
    if (chatPanelOpen) {
        HideChat();
        return;
    }
    // The field is wired on first opening and just once, as a second subscription would handle
    // each submit twice.
    if (ui::InputField* input = chatInput.get(); input && !m_chatInputWired) {
        m_chatInputWired = true;
        input->onSubmit.subscribe(this, [this](const std::string&) { ChatFromInput(); });
    }
    chatPanelOpen = true;
    unreadChat = false;
    UpdatePlayerList();
    Refresh();
}

void VEKO_PhotonManager::HideChat() {
    chatPanelOpen = false;
    Refresh();
}

void VEKO_PhotonManager::ShowChatInfo() {
    // This shows the chat button and the panel of users online; the chat lines themselves wait for
    // ShowChat.
    chatButtonShown = true;
    Refresh();
}

void VEKO_PhotonManager::HideChatButton() {
    chatButtonShown = false;
    Refresh();
}

// Applies the whole state each time and so can be called after any change, in any number. The chat
// text is rebuilt from all the lines, whose number AddChatLine keeps within kMaxChatLines.
void VEKO_PhotonManager::Refresh() {
    show(browseRoomsPanel, browserShown);
    show(createRoomPanel, createPanelShown);
    show(chatLinesPanel, chatPanelOpen);
    show(maxCcuPanel, maxCcuShown);
    show(serverDisconnected, serverDisconnectedShown);
    show(loadingScreen, loadingScreenShown);
    show(showChatBtn, chatButtonShown);
    show(usersOnlinePanel, chatButtonShown);
    std::string lines;
    for (const std::string& line : chatLines) lines += line + "\n";
    setText(chatText, lines);
}

// ---- cars --------------------------------------------------------------------------------------

const Object* VEKO_PhotonManager::NetworkedTemplate(const std::string& name) {
    // The template is matched by object name, the same name SpawnOwnCar sends, so both players'
    // lists need a car so named. Null when the list is missing or has no match.
    if (const VEKO_DemoVehicles_Photon* list = VEKO_DemoVehicles_Photon::Instance())
        for (const auto& ref : list->vehicles)
            if (const Object* prototype = ref.get(); prototype && prototype->name() == name) return prototype;
    return nullptr;
}

VEKO_CarController* VEKO_PhotonManager::CreateNetworkedCar(RoomClient& client, int viewId, const Object* prototype,
                                                           const Vec3& position, const Quat& rotation) {
    const bool mine = client.isMine(viewId);
    VEKO_SceneManager* scene = Runtime::current().findFirstOfType<VEKO_SceneManager>(true);
    // Noted before the spawn, which can put the new car in this place.
    VEKO_CarController* player = scene ? scene->activePlayerVehicle.get() : nullptr;
    VEKO_CarController* car = VEKO::SpawnVKO(prototype, position, rotation, mine, mine, true);
    if (!car) return nullptr;
    // A spawned car becomes the player's by default; another player's copy never does.
    if (!mine && scene && scene->activePlayerVehicle.get() == car) {
        // If the player drives car A and a copy B takes the slot on spawning, A is registered
        // again. With no car before, the slot is emptied.
        if (player) scene->RegisterPlayer(player);
        else scene->DeRegisterPlayer();
    }
    Object& root = car->object();
    // A template may already carry these components; they are reused, so that the car never has
    // two of either.
    NetworkedObject* networked = root.getComponent<NetworkedObject>();
    if (!networked) networked = root.addComponent<NetworkedObject>();
    networked->setView(std::make_unique<RoomView>(client, viewId));
    VEKO_PhotonSync* sync = root.getComponent<VEKO_PhotonSync>();
    if (!sync) sync = root.addComponent<VEKO_PhotonSync>();
    // Comes after setView, since it is given no view and relies on the one already attached to the
    // car.
    sync->BindView();
    if (!mine) {
        // The copy follows what its owner sends and must not respond to this player's controls.
        car->SetCanControl(false);
        // The copy shares the save name of this player's own car of that model: it
        // starts from the factory loadout, shows what its owner sends, and never saves.
        if (VEKO_Customizer* customizer = car->Customizer()) {
            customizer->isRemoteCopy = true;
            customizer->GetLoadout() = VEKO_CustomizationLoadout();
        }
    }
    return car;
}

VEKO_CarController* VEKO_PhotonManager::SpawnOwnCar(RoomClient& client, const Object* prototype, const Vec3& position,
                                                    const Quat& rotation) {
    if (!prototype) return nullptr;
    VEKO_SceneManager* manager = VEKO_SceneManager::Instance();
    if (VEKO_CarController* current = manager ? manager->activePlayerVehicle.get() : nullptr) {
        NetworkedObject* networked = current->getComponent<NetworkedObject>();
        // View number 0 stands for none, here and in the result of instantiate.
        const int old = networked && networked->view() ? networked->view()->viewId() : 0;
        // Two steps remove the old car: the client withdraws the view for the other players, and
        // the runtime destroys the local object. OnViewDestroyed would not do the latter, as it
        // handles only the cars in remoteCars.
        if (old && client.isMine(old)) client.destroy(old);
        Runtime::current().destroy(&current->object());
    }
    // The template's name is what the other players receive and look up with NetworkedTemplate.
    const int viewId = client.instantiate(prototype->name(), position, rotation);
    // The old car is already gone at this point, so on failure the player has none.
    if (viewId == 0) return nullptr;
    VEKO_CarController* car = CreateNetworkedCar(client, viewId, prototype, position, rotation);
    if (!car) return nullptr;
    VEKO::RegisterPlayerVehicle(car);
    VEKO::SetControl(car, true);
    if (VEKO_Camera* camera = manager ? manager->activePlayerCamera.get() : nullptr) camera->SetTarget(car);
    return car;
}

void VEKO_PhotonManager::OnViewCreated(const ViewInfo& info) {
    // The player's own car is built by SpawnOwnCar, so its view is passed over here; a view
    // already in remoteCars does not get a second car.
    if (info.owner == m_client->localActor() || remoteCars.count(info.viewId)) return;
    const Object* prototype = NetworkedTemplate(info.templateName);
    if (!prototype) {
        Log::warning("VEKO_PhotonManager: actor " + std::to_string(info.owner) + " created view " +
                     std::to_string(info.viewId) + " from an unknown car template; nothing is shown for it");
        return;
    }
    if (VEKO_CarController* car = CreateNetworkedCar(*m_client, info.viewId, prototype, info.position, info.rotation))
        remoteCars[info.viewId] = &car->object();
}

void VEKO_PhotonManager::OnViewDestroyed(int viewId) {
    auto it = remoteCars.find(viewId);
    // Views that never got a car here, such as the player's own or one from an unknown template,
    // have no entry.
    if (it == remoteCars.end()) return;
    // The object may have gone already, for instance with its scene; the entry is erased either
    // way.
    if (Object* car = it->second.get()) Runtime::current().destroy(car);
    remoteCars.erase(it);
}

// What is registered is settings and links to scene objects. The panel flags, chat lines and room
// cache are run-time state and are left out.
PLATFORM_REGISTER_COMPONENT(VEKO_PhotonManager, Component) {
    t.field("serverVersion", &VEKO_PhotonManager::serverVersion);
    t.field("gameplaySceneName", &VEKO_PhotonManager::gameplaySceneName);
    t.field("maxPlayers", &VEKO_PhotonManager::maxPlayers);
    t.field("browseRoomsPanel", &VEKO_PhotonManager::browseRoomsPanel);
    t.field("createRoomPanel", &VEKO_PhotonManager::createRoomPanel);
    t.field("chatLinesPanel", &VEKO_PhotonManager::chatLinesPanel);
    t.field("maxCcuPanel", &VEKO_PhotonManager::maxCcuPanel);
    t.field("serverDisconnected", &VEKO_PhotonManager::serverDisconnected);
    t.field("loadingScreen", &VEKO_PhotonManager::loadingScreen);
    t.field("showChatBtn", &VEKO_PhotonManager::showChatBtn);
    t.field("usersOnlinePanel", &VEKO_PhotonManager::usersOnlinePanel);
    t.field("banner", &VEKO_PhotonManager::banner);
    t.field("noRoomsYet", &VEKO_PhotonManager::noRoomsYet);
    t.field("pingInfo", &VEKO_PhotonManager::pingInfo);
    t.field("totalOnlinePlayers", &VEKO_PhotonManager::totalOnlinePlayers);
    t.field("totalRooms", &VEKO_PhotonManager::totalRooms);
    t.field("region", &VEKO_PhotonManager::region);
    t.field("connectedInfo", &VEKO_PhotonManager::connectedInfo);
    t.field("chatText", &VEKO_PhotonManager::chatText);
    t.field("namePlayer", &VEKO_PhotonManager::namePlayer);
    t.field("bannerAction", &VEKO_PhotonManager::bannerAction);
    t.field("usersOnlineText", &VEKO_PhotonManager::usersOnlineText);
    t.field("roomListText", &VEKO_PhotonManager::roomListText);
    t.field("roomNameText", &VEKO_PhotonManager::roomNameText);
    t.field("roomRowButtons", &VEKO_PhotonManager::roomRowButtons);
    t.field("maxPlayersImage", &VEKO_PhotonManager::maxPlayersImage);
    t.field("chatInput", &VEKO_PhotonManager::chatInput);
}
