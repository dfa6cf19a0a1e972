#pragma once
// The online demo scene's controller: its buttons connect, pick a car and a
// behaviour, spawn the car in a room and restart or quit. Once it has
// started the connection it walks the client through the lobby into a
// random room (creating one when none is free) and shows the demo menu; the
// client's events caused by anyone else's connection leave it alone.
//
// It drives the lobby manager's client when there is one, else a client of
// its own, serviced every frame and begun at each frame start as the
// manager's is.

#include "IButtonCallTarget.h"

#include "game/Addons/Online/RoomClientFrameStart.h"

#include "platform/core/Component.h"
#include "platform/base/Ref.h"

#include <memory>
#include <vector>

namespace platform {
class Object;
class RoomClient;
} // namespace platform

class VEKO_CarController;
class VEKO_PhotonManager;

class VEKO_PhotonDemo : public platform::Component, public IButtonCallTarget {
    PLATFORM_COMPONENT(VEKO_PhotonDemo)
public:
    // Every operation below by its name; the int ones take the button's argument.
    bool CallBound(const std::string& call, int argument) override;

    void ConnectToPhoton();
    void SelectVehicle(int index) { selectedCarIndex = index; }
    void SetBehavior(int index) { selectedBehaviorIndex = index; }
    void InitBehavior();
    void SetMobileController(int index);
    void SetQuality(int index);
    void RestartScene();
    void Quit();
    // The local player's car in the room (see the .cpp); null when not in a room
    // or without a template at selectedCarIndex.
    VEKO_CarController* Spawn();

    platform::RoomClient& Client();

    bool connectedWithThis = false;
    int selectedCarIndex = 0;
    int selectedBehaviorIndex = 0;
    std::vector<platform::Ref<platform::Object>> spawnPoints;
    platform::Ref<platform::Object> menu;

protected:
    void onFrame() override;
    void onDestroy() override;

private:
    void Subscribe();
    void ShowMenu();

    std::unique_ptr<platform::RoomClient> m_ownClient;
    std::unique_ptr<RoomClientFrameStart> m_ownClientFrameStart; // after the client: it goes first
    platform::RoomClient* m_subscribed = nullptr;
    platform::Ref<VEKO_PhotonManager> m_subscribedManager; // owner of m_subscribed, when not ours
};
