/*
 * Writes two global states as a pair; Resume sets scale 1 whatever it was before.
 */
#include "LevelPause.h"

#include "platform/audio/AudioListener.h"
#include "platform/time/Time.h"

void LevelPause::Pause() {
    platform::Time::setTimeScale(0.0f);
    platform::AudioListener::setPaused(true);
}

void LevelPause::Resume() {
    platform::Time::setTimeScale(1.0f);
    platform::AudioListener::setPaused(false);
}
