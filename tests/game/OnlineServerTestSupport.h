#pragma once
// A real roomserver on loopback and the game's lobby manager, player B
// ("Bea"); the fixtures of online play and of the room scene build on it.

#include "GameTest.h"

#include "game/Addons/Online/VEKO_PhotonManager.h"

#include "platform/net/ServerProcess.h"
#include "platform/store/KeyValueStore.h"

#include <memory>

namespace game_test {

class OnlineServerTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        platform::ServerProcess::Options options;
        options.executable = ROOMSERVER_EXE;
        server = platform::ServerProcess::start(options);
        ASSERT_NE(server, nullptr);
        VEKO_PhotonManager::ResetInstance();
    }
    void TearDown() override {
        leaveOnline();
        GameTest::TearDown();
    }
    // B's nickname, then the manager (it reads the nickname as it starts).
    void addManager() {
        platform::KeyValueStore::current().setString("nickNamePlayer", "Bea");
        manager = runtime->createObject("VEKO_PhotonScripts")->addComponent<VEKO_PhotonManager>();
    }
    // The manager and its scene go, then the server.
    void leaveOnline() {
        VEKO_PhotonManager::ResetInstance();
        manager = nullptr;
        runtime.reset();
        runtime = std::make_unique<platform::Runtime>();
        server.reset();
    }

    std::unique_ptr<platform::ServerProcess> server;
    VEKO_PhotonManager* manager = nullptr;
};

} // namespace game_test
