#pragma once
// Turns the game down while another player's voice plays, and keeps it down
// while the local player talks. The level is always a share of the volume
// the player stored in the settings ("GameVolume", 1 when unset), and the
// volume glides back to exactly that once nobody speaks: the ducking never
// overrides the player's choice. Moves with scaled time, so a paused game
// (time scale 0) keeps its volume.

#include "platform/core/Component.h"

class GlobalVoiceDucking : public platform::Component {
    PLATFORM_COMPONENT(GlobalVoiceDucking)
public:
    float gameVolumeWhileOthersTalk = 0.2f; // share of the stored volume while a voice plays
    float targetVolume = 1.0f;              // listener volume being approached, 0..1
    float smoothSpeed = 10.0f;              // listener volume change per second

    static float StoredVolume();
    // The volume this frame aims at.
    float Target() const;
    void Step(float deltaSeconds);

protected:
    void onFrame() override;
};
