#pragma once
// Sounds made from numbers, for the car until recorded ones exist. Every
// clip loops without a click: tones hold a whole number of cycles, noise is
// filtered around the loop so its end runs into its start. Mono, at
// kSynthRate. Deterministic: the same arguments give the same samples.

#include "platform/audio/AudioClip.h"

#include <memory>
#include <string>

namespace platform::audio {

constexpr int kSynthRate = 44100; // Hz

// An engine note at a firing frequency (Hz; pitch 1 of an RPM layer): the
// fundamental and a few harmonics with a slow combustion flutter. On
// throttle it is brighter and rougher, off throttle duller and quieter.
std::unique_ptr<AudioClip> engineNote(std::string name, float firingHz, bool onThrottle, float seconds);

// Tyre noise: white noise through a resonant band around centreHz (a
// squeal near 1-2 kHz on tarmac, a low rumble of a few hundred Hz on grass
// or sand), swelling slowly as a sliding tyre does.
std::unique_ptr<AudioClip> tyreNoise(std::string name, float centreHz, float seconds);

// A two-tone car horn (the tones a major third apart, the lower at baseHz)
// with the buzz of its harmonics, rounded off by a low-pass.
std::unique_ptr<AudioClip> horn(std::string name, float baseHz, float seconds);

// A siren: a tone rising from baseHz to 1.7 × baseHz and back, one sweep
// about every 2 s of the clip (at least one), with odd harmonics.
std::unique_ptr<AudioClip> siren(std::string name, float baseHz, float seconds);

// An exhaust pop: a few short bursts of low noise, each dying away fast.
std::unique_ptr<AudioClip> exhaustPop(std::string name, float centreHz, float seconds);

// By the generator names of a clip asset ("engine", "engineOff", "tyre",
// "horn", "siren", "pop"); nullptr for another name.
std::unique_ptr<AudioClip> generate(const std::string& generator, std::string name, float frequency, float seconds);

} // namespace platform::audio
