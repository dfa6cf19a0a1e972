#pragma once
// The single online manager: connects the room client to the room service,
// shows the connection state, ping and lobby statistics, keeps the room
// list, creates and joins rooms, loads the room scene through the client
// (so room messages wait until the new scene is active), carries the room's
// chat and its join and leave banners, makes the other players' cars, and
// sends the player back to "MainMenu" when the connection drops in play.
//
// It lives on the menu's online root ("VEKO_PhotonScripts"), kept across
// scene loads; a later copy removes itself. Every panel and label is
// optional scene data.
//
// Trust: a chat line's name is the sender's nickname as the server stamped
// it, never what the line says; lines are capped in length and the chat
// keeps the newest kMaxChatLines.

#include "IButtonCallTarget.h"

#include "game/Addons/Online/RoomClientFrameStart.h"

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Color.h"
#include "platform/math/Quat.h"
#include "platform/math/Vec3.h"
#include "platform/net/MarketClient.h"
#include "platform/net/RoomClient.h"
#include "platform/time/Routine.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Object;
namespace ui {
class InputField;
class Text;
}
class NetworkedView;
struct NetCall;
} // namespace platform

class MenuADS;
class VEKO_CarController;

class VEKO_PhotonManager : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_PhotonManager)
public:
    // The panel's buttons: every operation below by its name, plus JoinRoomRow
    // (the listed room of that row), LeaveBrowser, ChatSend (the chat input's
    // line) and HideNotices.
    bool CallBound(const std::string& call, int argument) override;

    static constexpr int kChatViewId = 1;         // the manager's scene view
    static constexpr size_t kMaxChatLines = 35;
    static constexpr size_t kMaxChatCharacters = 200;

    static VEKO_PhotonManager* Instance();
    static void ResetInstance(); // tests

    // Ping colour: green below 100 ms, yellow to 199 ms, red from 200 ms.
    static platform::Color PingColor(int ms);
    // A received chat text made safe to show: control characters dropped,
    // at most kMaxChatCharacters characters (whole UTF-8 sequences).
    static std::string CleanChatText(const std::string& text);
    // The name a banner shows: the nickname, "Player" when empty.
    static std::string BannerName(const std::string& nickname);

    platform::RoomClient& Client() { return *m_client; }
    // The car market on the same connection; it applies this player's trade halves (CarSaleLedger).
    platform::MarketClient& Market() { return *m_market; }

    // ---- operations (buttons) ------------------------------------------------------------
    void Connect();
    void ConnectToServer();
    void ChangeRegion(const std::string& region);
    void ConnectToServerButton();
    void DisconnectFromServer();
    void RoomShow();
    void RoomHide();
    void CreateRoomButtonPressed();
    void CreateRoomButtonBack();
    void CreateRoomWithMaxPlayers(int maxNrPlayers);
    void UpdateMaxPlayersImage(); // the chosen room size's mark on, the others off
    void CreateRoom();
    void JoinRandomRoom();
    void JoinSelectedRoom(const std::string& name);
    void ExitRoom();
    void ExitLobby();
    void Chat(const std::string& text);
    // Sends the chat input's line and empties it.
    void ChatFromInput();
    // Shows one chat line from the player named name (the unread dot when the chat is closed).
    void AddChatLine(const std::string& name, const std::string& text);
    void DeleteChat();
    void ShowChat();
    void HideChat();
    void ShowChatInfo();
    void HideChatButton();
    void UpdatePlayerList();
    void UpdatePing();
    void UpdateLobbyStats();
    void HandleMaxCcuReached();
    // Connects straight to an address (the menu's --host server, tests).
    bool ConnectTo(const std::string& host, uint16_t port);

    // ---- settings ------------------------------------------------------------------------------
    std::string serverVersion = "1";
    std::string gameplaySceneName = "Village_Multiplayer";
    int maxPlayers = 4;
    std::string currentRegion = "eu";
    std::string roomName;

    // ---- what the panels show ------------------------------------------------------------------
    std::map<std::string, platform::RoomInfo> cachedRoomList;
    std::vector<std::string> roomRows; // rooms with a row (listed, open, visible, with players)
    std::deque<std::string> chatLines; // "name: text", oldest first
    std::vector<std::string> usernames;
    bool chatPanelOpen = false;
    bool unreadChat = false;
    bool chatButtonShown = false;
    bool browserShown = false;
    bool createPanelShown = false;
    bool serverDisconnectedShown = false;
    bool maxCcuShown = false;
    bool loadingScreenShown = false;
    std::string pingText;
    platform::Color pingColor;
    std::string bannerName;
    bool bannerJoined = false;
    int bannerCount = 0;
    static constexpr float kBannerSeconds = 4.0f; // s a join or leave banner stays
    std::string playersOnlineText, roomsText, regionText, connectedText;

    // Optional scene widgets the manager keeps in step with the state above.
    platform::Ref<platform::Object> browseRoomsPanel, createRoomPanel, chatLinesPanel, maxCcuPanel,
        serverDisconnected, loadingScreen, showChatBtn, usersOnlinePanel, banner, noRoomsYet;
    platform::Ref<platform::ui::Text> pingInfo, totalOnlinePlayers, totalRooms, region, connectedInfo, chatText,
        namePlayer, bannerAction, usersOnlineText, roomListText, roomNameText;

    platform::Ref<platform::ui::InputField> chatInput; // the chat's line; Return or SEND sends it
    platform::Ref<MenuADS> menuAds; // torn down when a room is created

    std::vector<platform::Ref<platform::Object>> roomRowButtons; // each with a "Label" text
    std::vector<platform::Ref<platform::Object>> maxPlayersImage; // entry i marks room size i + 2 (null: no such choice)

    // The remote cars by view number.
    std::map<int, platform::Ref<platform::Object>> remoteCars;

    // Makes a car from prototype and gives it the view viewId of client: the
    // local player's (registered, controllable) or a remote copy.
    static VEKO_CarController* CreateNetworkedCar(platform::RoomClient& client, int viewId,
                                                  const platform::Object* prototype, const platform::Vec3& position,
                                                  const platform::Quat& rotation);
    // The local player's car in the room: the current player car goes (for
    // everyone when it is networked and ours), a networked car of prototype
    // takes its place, becomes the player's, controllable, the camera's target.
    static VEKO_CarController* SpawnOwnCar(platform::RoomClient& client, const platform::Object* prototype,
                                           const platform::Vec3& position, const platform::Quat& rotation);
    // The networked template named name (the online car list), or null.
    static const platform::Object* NetworkedTemplate(const std::string& name);

protected:
    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    void Wire();
    void OnRoomList(const std::vector<platform::RoomInfo>& rooms);
    void UpdateRoomListUI();
    void OnJoinedRoom();
    void OnPlayerChanged(const platform::Player& player, bool joined);
    void OnChat(const platform::NetCall& call);
    void OnDisconnected(platform::DisconnectCause cause);
    void OnViewCreated(const platform::ViewInfo& info);
    void OnViewDestroyed(int viewId);
    void Refresh();
    platform::Routine LoadRoomScene(std::string level);
    // The join or leave banner goes after kBannerSeconds of real time, unless a newer one took its place.
    platform::Routine HideBannerLater(int shownCount);
    // Once a frame whether or not the panel is shown: services the client, ping every 1 s,
    // statistics every 2 s while the browser runs them.
    void Tick();

    std::unique_ptr<platform::RoomClient> m_client;
    std::unique_ptr<RoomClientFrameStart> m_frameStart; // after the client: it goes first
    std::unique_ptr<platform::MarketClient> m_market;   // after the client: it goes first
    std::unique_ptr<platform::NetworkedView> m_chatView;
    bool m_statsRunning = false;
    bool m_chatInputWired = false;
    double m_nextPing = 0.0, m_nextStats = 0.0; // s, unscaled clock
};
