/*
 * Captures microphone samples through SDL's audio queue. openDefault starts the subsystem, opens
 * the default device in the voice codec's format and sets it running; read then drains the queue
 * and discard empties it. Failures after the subsystem has started release it again, and on
 * success the destructor does so.
 */
#include "platform/audio/PcmSource.h"

#include "platform/audio/VoiceCodec.h"
#include "platform/base/Log.h"

#include <SDL.h>

namespace platform {

std::unique_ptr<MicrophoneSource> MicrophoneSource::openDefault() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::info(std::string("Microphone: no audio subsystem (") + SDL_GetError() + ")");
        return nullptr;
    }
    if (SDL_GetNumAudioDevices(1) <= 0) {
        Log::info("Microphone: no capture device");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The zeroed spec leaves the callback null, which selects SDL's queue mode; SDL_DequeueAudio
    // in read depends on that.
    SDL_AudioSpec want{};
    want.freq = kVoiceSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // 960 / 2 = 480 samples, 10 ms per device buffer.
    want.samples = kVoiceFrameSamples / 2;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to exactly our format.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (device == 0) {
        Log::info(std::string("Microphone: cannot open the default device (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // SDL opens devices paused, so nothing is captured before this call.
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<MicrophoneSource>(new MicrophoneSource(device));
}

MicrophoneSource::~MicrophoneSource() {
    SDL_CloseAudioDevice(m_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

size_t MicrophoneSource::read(int16_t* out, size_t maxSamples) {
    if (!out || maxSamples == 0) return 0;
    // SDL counts in bytes and returns what was queued, possibly 0, without waiting.
    const Uint32 bytes = SDL_DequeueAudio(m_device, out, static_cast<Uint32>(maxSamples * sizeof(int16_t)));
    return bytes / sizeof(int16_t);
}

void MicrophoneSource::discard() { SDL_ClearQueuedAudio(m_device); }

} // namespace platform
