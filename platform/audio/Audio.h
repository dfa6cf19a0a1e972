#pragma once
// Positional audio: clips, sources on objects, one listener, mixer groups.
//
// Model. One process-wide AudioEngine owns the device and one context.
// An AudioClip's samples become one device buffer, shared by every source
// that plays it. An AudioSource plays voices through checked handles (its
// clip, and each one-shot, on a voice of its own); a voice that ends, is
// stopped or is lost with its device reads as gone. Voices too quiet to
// hear, or beyond the device voices there are, play on silently and are
// heard from their place when they win one back. Every frame the engine
// moves the listener to its object, recomputes each playing source from
// its fields and chooses the voices heard. All device calls run on
// the main thread.
//
// Frames and units. World space: left-handed, y up, z forward, metres. The
// listener hears from its object's pose (x right, y up, z ahead); without a
// listener, from the origin facing +z. Distances m, speeds m/s, frequencies
// Hz, times s; every volume is a linear gain 0..1, never dB.
//
// What a source plays at, for spatial blend b (0 flat .. 1 positional):
//   gain  = volume × the mixer group chain's volumes × the listener volume
//           (unless ignoreListenerVolume) × lerp(1, attenuation(distance), b)
//   pitch = pitch × lerp(1, Doppler factor, b)
//   placement: a point in the direction of the source at b = 1, spread
//           evenly all around at b = 0, between the two in between.
// attenuation and Doppler: AudioSpatial.h. Listener pause: AudioListener.h.
// Filters (per group and per object) and their fallback without the
// device's effects: AudioMixer.h, AudioFilters.h.

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioEngine.h"
#include "platform/audio/AudioFilters.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSpatial.h"
#include "platform/audio/AudioSynth.h"
