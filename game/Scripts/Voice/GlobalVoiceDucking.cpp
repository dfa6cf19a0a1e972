/*
 * Moves the global listener volume a limited step per frame towards the stored volume times a
 * share. Target picks the share from the speakers and talk buttons found in the scene, and Step
 * does the moving. The current level is read back from the listener, so a volume set directly
 * elsewhere becomes the new starting point.
 */
#include "GlobalVoiceDucking.h"

#include "AudioManager.h"
#include "Voice/MobileVoicePTTButton.h"
#include "Voice/VoiceSpeaker.h"

#include "platform/audio/AudioListener.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Scalar.h"
#include "platform/store/KeyValueStore.h"
#include "platform/time/Time.h"

#include <algorithm>
#include <cmath>

float GlobalVoiceDucking::StoredVolume() {
    const float v = platform::KeyValueStore::current().getFloat(AudioManager::VOLUME_KEY, 1.0f);
    // std::clamp lets NaN through, hence the separate test; a non-finite stored value counts as
    // full volume.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f;
}

float GlobalVoiceDucking::Target() const {
    float share = 1.0f;
    platform::Runtime& runtime = platform::Runtime::current();
    for (VoiceSpeaker* speaker : runtime.findAllOfType<VoiceSpeaker>())
        if (speaker->inRoom() && speaker->IsPlaying()) {
            share = std::min(share, gameVolumeWhileOthersTalk);
            // One audible speaker is enough, as further ones would ask for the same share.
            break;
        }
    // Shares are not multiplied; the lowest wins. A stored 0.8 with shares 0.2 and 0.3 gives 0.16.
    for (MobileVoicePTTButton* button : runtime.findAllOfType<MobileVoicePTTButton>())
        if (button->IsTalking()) share = std::min(share, button->engineVolumeWhileTalking);
    return StoredVolume() * share;
}

void GlobalVoiceDucking::Step(float deltaSeconds) {
    targetVolume = Target();
    const float current = platform::AudioListener::volume();
    const float step = smoothSpeed * std::max(0.0f, deltaSeconds);
    const float diff = targetVolume - current;
    if (step <= 0.0f) return;
    // Landing on the target once it is within one step prevents swinging around it.
    platform::AudioListener::setVolume(std::fabs(diff) <= step ? targetVolume : current + (diff > 0 ? step : -step));
}

void GlobalVoiceDucking::onFrame() { Step(platform::Time::deltaTime()); }

PLATFORM_REGISTER_COMPONENT(GlobalVoiceDucking, platform::Component) {
    t.field("gameVolumeWhileOthersTalk", &GlobalVoiceDucking::gameVolumeWhileOthersTalk);
    t.field("targetVolume", &GlobalVoiceDucking::targetVolume);
    t.field("smoothSpeed", &GlobalVoiceDucking::smoothSpeed);
}
