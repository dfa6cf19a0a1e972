/*
 * Turns the room scene's button calls into actions on the pause panel and on the shared
 * VEKO_PhotonManager. CallBound picks the method by name; the chat and leaving methods reach the
 * manager through Manager(), which looks it up again when the held reference is gone, and they
 * skip it when there is none. GoToHome leaves the room and then starts the LoadMenu routine, with
 * homeLoading keeping a second load from starting.
 */
#include "game/Addons/Online/MultiplayerManager.h"

#include "game/Addons/Online/VEKO_PhotonManager.h"

#include "Customization/VEKO_CustomizationDemo.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/scene/Scenes.h"
#include "platform/ui/Slider.h"

using namespace platform;

void MultiplayerManager::onStart() { photonManager = VEKO_PhotonManager::Instance(); }

VEKO_PhotonManager* MultiplayerManager::Manager() {
    if (photonManager.missing()) photonManager = VEKO_PhotonManager::Instance();
    return photonManager.get();
}

// The argument goes unused, as none of these calls takes one. False means the name is not one of
// this component's calls.
bool MultiplayerManager::CallBound(const std::string& call, int) {
    if (call == "GamePause") GamePause();
    else if (call == "GameResume") GameResume();
    else if (call == "ShowChat") ShowChat();
    else if (call == "HideChat") HideChat();
    else if (call == "GoToHome") GoToHome();
    else return false;
    return true;
}

void MultiplayerManager::GamePause() {
    if (Object* panel = pausePanel.get()) panel->setActive(true);
    HideChat();
}

void MultiplayerManager::GameResume() {
    if (Object* panel = pausePanel.get()) panel->setActive(false);
    // A car posed in the showroom keeps the chat away until it drives off.
    if (VEKO_CustomizationDemo* demo = VEKO_CustomizationDemo::Instance(); demo && demo->IsPosing()) return;
    if (VEKO_PhotonManager* m = Manager()) m->ShowChatInfo();
}

void MultiplayerManager::HideChat() {
    if (VEKO_PhotonManager* m = Manager()) {
        m->HideChat();
        m->HideChatButton();
    }
}

void MultiplayerManager::ShowChat() {
    if (VEKO_PhotonManager* m = Manager()) m->ShowChatInfo();
}

void MultiplayerManager::GoToHome() {
    if (VEKO_PhotonManager* m = Manager()) {
        m->ExitRoom();
        m->DeleteChat();
        m->HideChatButton();
    }
    // LoadMenu clears homeLoading again just when the load cannot be started, so that a later
    // press can retry.
    if (!homeLoading) startRoutine(LoadMenu());
}

void MultiplayerManager::DestroyVEKOPhotonScripts() {
    // Matches are collected first and destroyed after the walk, so the set of objects does not
    // change while it is being visited.
    std::vector<Object*> found;
    Runtime::current().forEachObject([&](Object& o) {
        if (o.name() == "VEKO_PhotonScripts") found.push_back(&o);
    }, false);
    for (Object* o : found) Runtime::current().destroy(o);
}

Routine MultiplayerManager::LoadMenu() {
    homeLoading = true;
    co_await NextFrame{};
    if (Object* screen = loadingScreen.get()) screen->setActive(true);
    std::shared_ptr<AsyncSceneLoad> load = Scenes::loadAsync("MainMenu");
    if (!load) {
        homeLoading = false;
        co_return;
    }
    // Activation is held back so the full slider can be seen for half a second before the scene
    // changes.
    load->allowSceneActivation = false;
    while (load->progress() < 0.9f) {
        // Loading runs up to 0.9 while activation is held, so it is stretched to the whole slider:
        // 0.45 / 0.9 shows as 0.5.
        if (ui::Slider* s = loadingSlider.get()) s->setValue(load->progress() / 0.9f);
        co_await NextFrame{};
    }
    if (ui::Slider* s = loadingSlider.get()) s->setValue(1.0f);
    co_await WaitSeconds{0.5f};
    load->allowSceneActivation = true;
    while (!load->isDone()) co_await NextFrame{};
}

PLATFORM_REGISTER_COMPONENT(MultiplayerManager, Component) {
    t.field("pausePanel", &MultiplayerManager::pausePanel);
    t.field("loadingScreen", &MultiplayerManager::loadingScreen);
    t.field("loadingSlider", &MultiplayerManager::loadingSlider);
}
