/*
 * Takes a room client from a button press to a spawned car. ConnectToPhoton subscribes to the
 * client's events and connects; each event then starts the next step, from lobby to random room to
 * a room of its own, until ShowMenu. Client() decides which client all of this uses, and
 * connectedWithThis lets the handlers act. Spawn works once the client is in a room and leaves the
 * building of the car to VEKO_PhotonManager.
 */
#include "game/Addons/Online/VEKO_PhotonDemo.h"

#include "game/Addons/Online/RoomClientFrameStart.h"
#include "game/Addons/Online/VEKO_DemoVehicles_Photon.h"
#include "game/Addons/Online/VEKO_PhotonManager.h"

#include "Data Assets/MobileController.h"
#include "Demo/VEKO_Demo.h"
#include "Event/VEKO_Events.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/audio/AudioListener.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Random.h"
#include "platform/net/RoomClient.h"
#include "platform/render/QualitySettings.h"
#include "platform/scene/Scenes.h"
#include "platform/time/Time.h"

using namespace platform;

namespace {
// Being squared, this stands for a distance of 0.00001 m.
constexpr float kAtOrigin = 1e-10f;   // m², squared distance counted as no pose
constexpr float kSpawnLift = 1.0f;    // m above the chosen pose
constexpr int kDemoRoomPlayers = 4;

// Shared by the room and nickname numbers. The seed is fixed, so the sequence repeats from one run
// to the next.
Random& demoNumbers() {
    static Random r(0xde30);
    return r;
}
} // namespace

// The manager is looked up on each call, so the answer can change when one appears or goes;
// Subscribe compares pointers for that reason.
RoomClient& VEKO_PhotonDemo::Client() {
    if (VEKO_PhotonManager* manager = VEKO_PhotonManager::Instance()) return manager->Client();
    if (!m_ownClient) {
        m_ownClient = std::make_unique<RoomClient>();
        m_ownClientFrameStart = std::make_unique<RoomClientFrameStart>(*m_ownClient);
    }
    return *m_ownClient;
}

bool VEKO_PhotonDemo::CallBound(const std::string& call, int argument) {
    if (call == "ConnectToPhoton") ConnectToPhoton();
    else if (call == "SelectVehicle") SelectVehicle(argument);
    else if (call == "SetBehavior") SetBehavior(argument);
    else if (call == "InitBehavior") InitBehavior();
    else if (call == "SetMobileController") SetMobileController(argument);
    else if (call == "SetQuality") SetQuality(argument);
    else if (call == "RestartScene") RestartScene();
    else if (call == "Quit") Quit();
    else if (call == "Spawn") Spawn();
    else return false;
    return true;
}

void VEKO_PhotonDemo::Subscribe() {
    RoomClient& c = Client();
    // ConnectToPhoton may run more than once; subscribing again to the same client would run each
    // handler twice.
    if (m_subscribed == &c) return;
    m_subscribed = &c;
    // Lets onDestroy find out whether the borrowed client's owner still exists before it touches
    // m_subscribed.
    m_subscribedManager = VEKO_PhotonManager::Instance();
    c.connectedToMaster.subscribe(this, [this] {
        if (!connectedWithThis) return;
        Log::info("Connected to server");
        Log::info("Entering to lobby");
        VEKO_Events::Event_OnVEKOUIInformer("Entering to lobby...");
        Client().joinLobby();
    });
    c.joinedLobby.subscribe(this, [this] {
        if (!connectedWithThis) return;
        Log::info("Entered to lobby");
        VEKO_Events::Event_OnVEKOUIInformer("Creating / Joining Random Room");
        Client().joinRandomRoom();
    });
    c.joinRandomFailed.subscribe(this, [this](int, const std::string&) {
        if (!connectedWithThis) return;
        Log::info("Entered to room");
        VEKO_Events::Event_OnVEKOUIInformer("Entered Room");
        RoomOptions options;
        options.maxPlayers = kDemoRoomPlayers;
        // With join-or-create, a number that is already taken leads into that room and not to a
        // failure.
        Client().joinOrCreateRoom("New Room " + std::to_string(demoNumbers().range(0, 999)), options);
    });
    // Should both events arrive for one room, the second merely activates a menu that is already
    // active.
    c.joinedRoom.subscribe(this, [this] { ShowMenu(); });
    c.createdRoom.subscribe(this, [this] { ShowMenu(); });
}

void VEKO_PhotonDemo::ShowMenu() {
    if (!connectedWithThis) return;
    if (Object* m = menu.get()) m->setActive(true);
}

void VEKO_PhotonDemo::ConnectToPhoton() {
    Log::info("Connecting to server");
    // Set before connecting, because the handlers ignore events while it is false.
    connectedWithThis = true;
    VEKO_Events::Event_OnVEKOUIInformer("Connecting...");
    // The handlers must be in place before connect, or the first event of the chain could pass
    // unheard.
    Subscribe();
    RoomClient& c = Client();
    c.setNickname("New Player " + std::to_string(demoNumbers().range(0, 99999)));
    c.connect(VEKO_PhotonManager::Instance() ? VEKO_PhotonManager::Instance()->currentRegion : std::string("eu"));
}

// SetBehavior in this class just stores the index; it takes effect here.
void VEKO_PhotonDemo::InitBehavior() { VEKO::SetBehavior(selectedBehaviorIndex); }

void VEKO_PhotonDemo::SetMobileController(int index) {
    // An index outside 0 to 3 is ignored, not cast to the enum.
    if (index >= 0 && index <= 3) VEKO::SetMobileController(static_cast<MobileController>(index));
}

void VEKO_PhotonDemo::SetQuality(int index) { QualitySettings::setQualityLevel(index, true); }

void VEKO_PhotonDemo::RestartScene() {
    // Time scale and audio pause are global and not part of the scene, so a scene restarted from a
    // pause would otherwise come back frozen and silent.
    Time::setTimeScale(1.0f);
    AudioListener::setPaused(false);
    Scenes::load(Scenes::active().buildIndex());
}

void VEKO_PhotonDemo::Quit() { Runtime::current().quit(); }

// The current player car's pose (or, with none, the actor's spawn point),
// 1 m higher and turned about the vertical only; the old car goes.
VEKO_CarController* VEKO_PhotonDemo::Spawn() {
    RoomClient& client = Client();
    if (!client.inRoom()) {
        Log::warning("VEKO_PhotonDemo: Spawn outside a room; no car is spawned");
        return nullptr;
    }
    const VEKO_DemoVehicles_Photon* list = VEKO_DemoVehicles_Photon::Instance();
    const Object* prototype = nullptr;
    // The sign is tested before the cast, since -1 as size_t would be a huge number. An empty list
    // fails the second test, leaving the prototype null.
    if (list && selectedCarIndex >= 0 && static_cast<size_t>(selectedCarIndex) < list->vehicles.size())
        prototype = list->vehicles[static_cast<size_t>(selectedCarIndex)].get();
    if (!prototype) {
        Log::error("VEKO_PhotonDemo: no networked car template at index " + std::to_string(selectedCarIndex));
        return nullptr;
    }
    Vec3 position;
    Quat rotation = Quat::identity();
    if (VEKO_CarController* current = VEKO_SceneManager::Instance()->activePlayerVehicle.get()) {
        position = current->transform().position();
        rotation = current->transform().rotation();
    }
    // A pose this close to the origin counts as none, so a car standing right there is also moved
    // to its actor's spawn point.
    if (position.sqrMagnitude() < kAtOrigin) {
        // The same slot rule as the driving scenes: never a loop over an empty
        // list, never an index below it.
        const int actor = client.localActor();
        // Actor numbers count from 1. A lower one gives index -1, which selects no point and leads
        // to the warning below.
        const int index = actor >= 1 ? VEKO_Demo::SpawnPointIndexForActor(actor, static_cast<int>(spawnPoints.size())) : -1;
        if (const Object* point = index >= 0 ? spawnPoints[static_cast<size_t>(index)].get() : nullptr) {
            position = point->position();
            rotation = point->rotation();
        } else {
            Log::warning("VEKO_PhotonDemo: no spawn point for actor " + std::to_string(actor) +
                         "; the car is spawned at the origin");
        }
    }
    // The pose was copied above because SpawnOwnCar destroys the current car first. A car at
    // height 0.5 m is replaced by one at 1.5 m.
    return VEKO_PhotonManager::SpawnOwnCar(client, prototype, position + Vec3(0, kSpawnLift, 0),
                                           VEKO_Demo::YawOnly(rotation));
}

void VEKO_PhotonDemo::onFrame() {
    // The manager's client is serviced by the manager's own Tick; servicing it here too would do
    // so twice a frame.
    if (m_ownClient) m_ownClient->service();
}

void VEKO_PhotonDemo::onDestroy() {
    // Our own client goes with us; the lobby manager's outlives us when it is still there.
    if (m_subscribed && m_subscribed != m_ownClient.get() && m_subscribedManager.get()) {
        // The handlers capture this, so none may stay behind on a client that lives on.
        RoomClient& c = *m_subscribed;
        c.connectedToMaster.unsubscribe(this);
        c.joinedLobby.unsubscribe(this);
        c.joinRandomFailed.unsubscribe(this);
        c.joinedRoom.unsubscribe(this);
        c.createdRoom.unsubscribe(this);
    }
    m_subscribed = nullptr;
}

PLATFORM_REGISTER_COMPONENT(VEKO_PhotonDemo, Component) {
    t.field("selectedCarIndex", &VEKO_PhotonDemo::selectedCarIndex);
    t.field("selectedBehaviorIndex", &VEKO_PhotonDemo::selectedBehaviorIndex);
    t.field("spawnPoints", &VEKO_PhotonDemo::spawnPoints);
    t.field("menu", &VEKO_PhotonDemo::menu);
}
