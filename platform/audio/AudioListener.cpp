/*
 * Passes the static volume and pause calls on to the one AudioEngine, which holds that state, so
 * they need no listener object. Enabling and disabling a component adds it to and removes it from
 * the engine's listeners.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioEngine.h"
#include "platform/core/TypeRegistry.h"

namespace platform {

float AudioListener::volume() { return AudioEngine::instance().listenerVolume(); }
void AudioListener::setVolume(float volume) { AudioEngine::instance().setListenerVolume(volume); }
bool AudioListener::paused() { return AudioEngine::instance().listenerPaused(); }
void AudioListener::setPaused(bool paused) { AudioEngine::instance().setListenerPaused(paused); }

void AudioListener::onEnable() { AudioEngine::instance().addListener(*this); }
void AudioListener::onDisable() { AudioEngine::instance().removeListener(*this); }

PLATFORM_REGISTER_COMPONENT(AudioListener, Component) {}

} // namespace platform
