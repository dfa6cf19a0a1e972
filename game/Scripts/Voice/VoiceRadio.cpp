/*
 * Scans the scene at intervals and adds the missing voice component to each networked car that is
 * in a room and has an owner. The local player's car gets a recorder and the others a speaker with
 * its own audio source, all on one room connection. Scans can repeat freely because cars already
 * equipped are recognised by that component.
 */
#include "VoiceRadio.h"

#include "Voice/VoiceRecorder.h"
#include "Voice/VoiceSpeaker.h"
#include "game/Addons/Online/VEKO_PhotonManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/net/NetworkedView.h"
#include "platform/net/RoomClient.h"
#include "platform/time/Time.h"

#include <vector>

void VoiceRadio::onFrame() {
    m_sinceScan += platform::Time::unscaledDeltaTime();
    if (m_sinceScan < scanInterval) return;
    // Dropping the remainder means a long frame causes one scan, not several in a row.
    m_sinceScan = 0.0f;
    Equip();
}

void VoiceRadio::Equip() {
    // A client set by hand takes precedence over the online manager's.
    platform::RoomClient* room = client;
    if (!room)
        if (VEKO_PhotonManager* manager = VEKO_PhotonManager::Instance()) room = &manager->Client();
    if (!room || !room->inRoom()) return;
    // Cars are collected first because equipping creates objects, which should not happen while
    // the scene's objects are being walked.
    std::vector<platform::NetworkedObject*> cars;
    platform::Runtime::current().forEachObject([&](platform::Object& o) {
        platform::NetworkedObject* networked = o.getComponent<platform::NetworkedObject>();
        platform::NetworkedView* view = networked ? networked->view() : nullptr;
        if (view && view->inRoom() && view->ownerActor() > 0) cars.push_back(networked);
    }, false);
    for (platform::NetworkedObject* networked : cars) {
        platform::Object& car = networked->object();
        platform::NetworkedView& view = *networked->view();
        if (view.isMine()) {
            if (car.getComponent<VoiceRecorder>()) continue;
            car.addComponent<VoiceRecorder>()->setClient(room);
            continue;
        }
        if (VoiceSpeaker* speaker = car.getComponent<VoiceSpeaker>()) {
            // The owner is refreshed on every scan, so a car that passes to another player plays
            // that player's voice.
            speaker->actor = view.ownerActor();
            continue;
        }
        platform::Object* radio = platform::Runtime::current().createObject("Radio");
        radio->setParent(&car, false);
        platform::AudioSource* source = radio->addComponent<platform::AudioSource>();
        source->playOnAwake = false;
        source->spatialBlend = 0.0f; // a radio, heard alike wherever the car is
        VoiceSpeaker* speaker = car.addComponent<VoiceSpeaker>();
        speaker->actor = view.ownerActor();
        // The source sits on a child, where the speaker's own fallback lookup on the car would not
        // find it.
        speaker->output = source;
        speaker->setClient(room);
    }
}

PLATFORM_REGISTER_COMPONENT(VoiceRadio, platform::Component) { t.field("scanInterval", &VoiceRadio::scanInterval); }
