#pragma once
// Puts the radio into the room scene's cars: the local player's car gets a
// VoiceRecorder on the room connection, every other player's car a
// VoiceSpeaker for its owner's actor with an audio source of its own.
// Cars come and go with the room, so it looks for new ones a few times a
// second.

#include "platform/core/Component.h"

namespace platform {
class RoomClient;
}

class VoiceRadio : public platform::Component {
    PLATFORM_COMPONENT(VoiceRadio)
public:
    float scanInterval = 0.25f; // s of unscaled time between looks for new cars

    // The connection the radios use; none: the online manager's.
    platform::RoomClient* client = nullptr;

    // Equips every networked car of the room that has no radio yet.
    void Equip();

protected:
    void onFrame() override;

private:
    float m_sinceScan = 1e9f; // s
};
