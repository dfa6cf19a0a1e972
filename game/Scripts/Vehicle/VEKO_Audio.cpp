/*
 * Turns a car's state into sound, frame by frame. Clips and loudness live in records; UpdateSounds
 * reads the controller, engine, axle and add-on modules, makes a record's source the first time it
 * is needed, and after that steers volume, pitch and play or stop. Shifts, crashes and tyre events
 * instead spawn short-lived sources. OnCreate must have filled the records and OnStart cached the
 * modules before the frame work has anything to play. The player-car flag is shared: it decides
 * source priority and whether the horn sounds.
 */
#include "Vehicle/VEKO_Audio.h"

#include "Audio/VEKO_AudioSource.h"
#include "Data Assets/VEKO_Settings.h"
#include "Manager/VEKO_SceneManager.h"
#include "HornCarScript.h"
#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Exhausts.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Nos.h"
#include "Vehicle/VEKO_OtherAddons.h"
#include "Vehicle/VEKO_WheelCollider.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Random.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

namespace {
using platform::AudioClip;
using platform::AudioSource;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Anything under 0.04, negative values included, becomes exactly 0, while 0.04 itself passes
// through.
float deadZone(float v) { return v < VEKO_Audio::kDeadZone ? 0.0f : v; }

// One generator with a fixed seed serves every car, so the picks depend only on the order in which
// all cars ask for them.
platform::Random& picks() {
    static platform::Random random(7);
    return random;
}

// An empty name means no clip was chosen, so nothing is looked up for it.
AudioClip* clipNamed(const std::string& name) { return name.empty() ? nullptr : AudioClip::load(name); }

// Names that yield no clip are dropped, so the result can be shorter than the list and its indices
// need not match the names.
std::vector<AudioClip*> clipsNamed(const std::vector<std::string>& names) {
    std::vector<AudioClip*> out;
    for (const std::string& name : names)
        if (AudioClip* clip = clipNamed(name)) out.push_back(clip);
    return out;
}

// Splits at the first slash only: "Main/Cars/Engine" loads the mixer "Main" and looks up
// "Cars/Engine" in it. A path without a slash takes the mixer's "Master" group. An empty path or a
// mixer that does not load gives nullptr.
platform::AudioMixerGroup* groupAt(const std::string& path) {
    if (path.empty()) return nullptr;
    const size_t slash = path.find('/');
    platform::AudioMixer* mixer = platform::AudioMixer::load(path.substr(0, slash));
    return mixer ? mixer->findGroup(slash == std::string::npos ? "Master" : path.substr(slash + 1)) : nullptr;
}
} // namespace

// Skips null entries, so hasClip() is true as soon as one slot holds a real clip.
AudioClip* VEKO_Audio::Sound::clip() const {
    for (AudioClip* c : audioClips)
        if (c) return c;
    return nullptr;
}

// Picks evenly over the slots, null ones included; a null pick falls back to the first real clip.
// The result is therefore nullptr only when no slot holds a clip. The index is valid only because
// the upper bound of the range is exclusive.
AudioClip* VEKO_Audio::Sound::randomClip() const {
    if (audioClips.empty()) return nullptr;
    AudioClip* picked = audioClips[static_cast<size_t>(picks().range(0, static_cast<int>(audioClips.size())))];
    return picked ? picked : clip();
}

// Builds a record without clips or a source; the caller adds the clips and Create fills in the
// source later.
VEKO_Audio::Sound VEKO_Audio::make(platform::Vec3 position, float minDistance, float maxDistance, float maxVolume,
                                   float minPitch, float maxPitch) {
    Sound s;
    s.localPosition = position;
    s.minDistance = minDistance;
    s.maxDistance = maxDistance;
    s.maxVolume = maxVolume;
    s.minPitch = minPitch;
    s.maxPitch = maxPitch;
    return s;
}

VEKO_Audio::VEKO_Audio() = default;

// Rebuilds the records from scratch, so values set on them earlier are lost. Sirens and horn are
// left untouched, as are lastGear and the request flags.
void VEKO_Audio::SetUpFromSettings(const VEKO_Settings& settings) {
    audioMixer = groupAt(settings.audioMixer);
    struct Layer {
        float minPitch, maxPitch, minRPM, maxRPM, maxVolume;
        const std::string *on, *off;
    };
    // The ranges overlap so that one layer swells while its neighbour fades. At 3000 RPM the first
    // layer is three quarters through its range and gets 0.6 × 0.75 = 0.45, and the second is a
    // fifth through and gets 0.65 × 0.64 = 0.416. The third layer has the highest maxRPM, which
    // makes it the top layer for EngineLayerTarget.
    const Layer layers[] = {
        {0.85f, 1.45f, 0, 4000, 0.6f, &settings.engineLowClipOn, &settings.engineLowClipOff},
        {0.85f, 1.75f, 2000, 7000, 0.65f, &settings.engineMedClipOn, &settings.engineMedClipOff},
        {0.9f, 1.3f, 5000, 8000, 0.7f, &settings.engineHighClipOn, &settings.engineHighClipOff},
        {0.55f, 1.55f, 0, 1200, 0.6f, &settings.engineIdleClipOn, &settings.engineIdleClipOff},
    };
    engineSounds.clear();
    for (const Layer& l : layers) {
        EngineSound e;
        e.minDistance = 10.0f;
        e.maxDistance = 120.0f;
        e.minPitch = l.minPitch;
        e.maxPitch = l.maxPitch;
        e.minRPM = l.minRPM;
        e.maxRPM = l.maxRPM;
        e.maxVolume = l.maxVolume;
        e.audioClipOn = clipNamed(*l.on);
        e.audioClipOff = clipNamed(*l.off);
        engineSounds.push_back(e);
    }
    // Takes the fresh record by value, so a missing clip still yields a record with its
    // construction values, and hasClip() then keeps it silent.
    auto one = [](Sound fresh, const std::string& name) {
        if (AudioClip* c = clipNamed(name)) fresh.audioClips.emplace_back(c);
        return fresh;
    };
    auto many = [](Sound fresh, const std::vector<std::string>& names) {
        fresh.audioClips = clipsNamed(names);
        return fresh;
    };
    engineStart = one(EngineStart(), settings.engineStartClip);
    gearboxSound = many(GearboxSound(), settings.gearClips);
    crashSound = many(CrashSound(), settings.crashClips);
    reverseSound = one(ReverseSound(), settings.reversingClip);
    windSound = one(WindSound(), settings.windClip);
    brakeSound = one(BrakeSound(), settings.brakeClip);
    nosSound = one(NosSound(), settings.NOSClip);
    exhaustFlameSound = many(ExhaustFlameSound(), settings.exhaustFlameClips);
    turboSound = one(TurboSound(), settings.turboClip);
    blowSound = many(BlowSound(), settings.blowoutClip);
    wheelDeflateSound = one(DeflateSound(), settings.wheelDeflateClip);
    wheelInflateSound = one(InflateSound(), settings.wheelInflateClip);
    wheelFlatSound = one(FlatSound(), settings.wheelFlatClip);
    // Wheels() ignores the flat-tyre record until this is set, because before set-up it holds only
    // plain defaults.
    hasWheelFlatSound = true;
}

// ---- life cycle -------------------------------------------------------------

void VEKO_Audio::OnCreate() {
    VEKO_Component::OnCreate();
    // A template that authored no engine layer gets the set-up values.
    const bool authored = std::any_of(engineSounds.begin(), engineSounds.end(),
                                      [](const EngineSound& e) { return e.audioClipOn || e.audioClipOff; });
    // The test is on clips rather than on the list's size, since a new module already holds four
    // layers without clips. One authored clip is enough to keep the settings out.
    if (!authored)
        if (VEKO_Settings* settings = VEKOSettings()) SetUpFromSettings(*settings);
}

void VEKO_Audio::OnStart() {
    VEKO_Component::OnStart();
    // Without a controller the cached references stay empty, and the frame methods that need them
    // return early or skip their part.
    if (VEKO_CarController* car = CarController()) {
        cachedEngine = car->Engine();
        cachedGearbox = car->Gearbox();
        cachedOtherAddons = car->OtherAddonsManager();
        cachedFrontAxle = car->FrontAxle();
    }
    // Collection waits for the next physics step instead of running here, so sources made in
    // between are listed too.
    _collectPending = true;
}

void VEKO_Audio::onPhysicsStep() {
    if (!_collectPending) return;
    _collectPending = false;
    CollectSources();
}

void VEKO_Audio::CollectSources() {
    allAudioSources.clear();
    for (AudioSource* s : object().getComponentsInChildren<AudioSource>(true)) allAudioSources.emplace_back(s);
}

void VEKO_Audio::OnDisabled() {
    VEKO_Component::OnDisabled();
    // Sources made since the collection are silenced as well.
    for (AudioSource* s : object().getComponentsInChildren<AudioSource>(true))
        if (std::find(allAudioSources.begin(), allAudioSources.end(), platform::Ref<AudioSource>(s)) ==
            allAudioSources.end())
            allAudioSources.emplace_back(s);
    // The saved states run parallel to allAudioSources, index by index, so the list has to be
    // complete before they are sized.
    audioStatesBeforeDisabling.clear();
    if (allAudioSources.empty()) return;
    audioStatesBeforeDisabling.assign(allAudioSources.size(), false);
    for (size_t i = 0; i < allAudioSources.size(); ++i)
        if (AudioSource* s = allAudioSources[i].get()) {
            // The state is read before the object is switched off; the other way round every
            // source would be remembered as inactive. Slots whose source is gone keep false.
            audioStatesBeforeDisabling[i] = s->object().activeSelf();
            s->object().setActive(false);
        }
}

void VEKO_Audio::OnEnabled() {
    VEKO_Component::OnEnabled();
    // An enable with no earlier disable finds no saved states, and a list that has changed length
    // since no longer matches them by index. Either way nothing is restored.
    if (allAudioSources.empty() || allAudioSources.size() != audioStatesBeforeDisabling.size()) return;
    for (size_t i = 0; i < allAudioSources.size(); ++i)
        if (AudioSource* s = allAudioSources[i].get()) s->object().setActive(audioStatesBeforeDisabling[i]);
}

// ---- sources ------------------------------------------------------------------

AudioSource* VEKO_Audio::CreateAt(const platform::Vec3& localPosition, float minDistance, float maxDistance,
                                  const std::string& name, AudioClip* clip, float volume, bool loop, bool playNow,
                                  bool destroyAfter, bool toMixer) {
    AudioSource* s = VEKO_AudioSource::NewAudioSource(toMixer ? audioMixer.get() : nullptr, object(), name,
                                                      minDistance, maxDistance, volume, clip, loop, playNow,
                                                      destroyAfter);
    // The offset is local to this module's object, so the source travels with the car.
    s->object().setLocalPosition(localPosition);
    // FollowPlayerCar writes priorities only when the player flag changes, so a source made after
    // that has to get its priority here.
    if (_playerCar) s->priority = kPlayerCarPriority;
    return s;
}

// The record remembers only the newest source. Looping sounds are made once and found again
// through it, while for one-shots each call replaces the reference and the earlier source plays on
// by itself.
AudioSource* VEKO_Audio::Create(Sound& sound, const std::string& name, AudioClip* clip, float volume, bool loop,
                                bool playNow, bool destroyAfter, bool toMixer) {
    AudioSource* s = CreateAt(sound.localPosition, sound.minDistance, sound.maxDistance, name, clip, volume, loop,
                              playNow, destroyAfter, toMixer);
    sound.audioSource = s;
    return s;
}

// Closes a share of the gap equal to rate × dt, capped at 1 so that a long frame lands on the
// target instead of overshooting. At dt = 0.005 s the volume covers 0.4 of the gap and the pitch
// 0.3; from 0.0125 s on the volume reaches its target in one step. A null source or one without a
// clip is left alone, so callers need not check.
void VEKO_Audio::LerpSource(AudioSource* source, float targetVolume, float targetPitch) {
    if (!source || !source->clip) return;
    const float dt = platform::Runtime::current().time().deltaTime;
    const float v = deadZone(targetVolume);
    const float p = deadZone(targetPitch);
    source->volume = deadZone(source->volume + (v - source->volume) * clamp01(kVolumeLerpRate * dt));
    source->pitch = deadZone(source->pitch + (p - source->pitch) * clamp01(kPitchLerpRate * dt));
}

// ---- engine -------------------------------------------------------------------

int VEKO_Audio::TopLayerIndex() const {
    int top = -1;
    for (size_t i = 0; i < engineSounds.size(); ++i)
        if (top < 0 || engineSounds[i].maxRPM > engineSounds[static_cast<size_t>(top)].maxRPM)
            top = static_cast<int>(i);
    return top;
}

// Pitch runs linearly over the layer's RPM range and is held at its ends. Volume inside the range
// follows a curve that is 0 at both ends and full in the middle. Below the range the volume stays
// 0 with the pitch at its minimum, and an index past the end gives 0 for both.
VEKO_Audio::LayerTarget VEKO_Audio::EngineLayerTarget(size_t index, float rpm) const {
    LayerTarget t;
    if (index >= engineSounds.size()) return t;
    const EngineSound& e = engineSounds[index];
    const float span = e.maxRPM - e.minRPM;
    const float p = span != 0.0f ? clamp01((rpm - e.minRPM) / span) : 0.0f;
    t.pitch = e.minPitch + (e.maxPitch - e.minPitch) * p;
    const bool top = static_cast<int>(index) == TopLayerIndex();
    if (rpm >= e.minRPM && rpm <= e.maxRPM) {
        // A layer whose range is a single RPM value would divide by zero; taking 1 instead gives
        // the top layer full volume and any other layer none.
        const float a = span != 0.0f ? (rpm - e.minRPM) / span : 1.0f;
        const float bell = 1.0f - (2.0f * a - 1.0f) * (2.0f * a - 1.0f);
        // With a range of 0 to 4000 and a maximum of 0.6, 1000 RPM gives a = 0.25, bell = 1 − 0.25
        // = 0.75 and a volume of 0.45. The top layer keeps full volume from its midpoint up, as no
        // higher layer takes over from it.
        t.volume = e.maxVolume * (top ? (a < 0.5f ? bell : 1.0f) : bell);
    } else if (rpm > e.maxRPM) {
        t.volume = top ? e.maxVolume : e.maxVolume * clamp01(1.0f - (rpm - e.maxRPM) / kLayerFadeAboveRange);
        // For a normal range the pitch is already at its maximum here. This matters for a range of
        // zero width, where p is 0 and the pitch would otherwise stay at minPitch.
        t.pitch = e.maxPitch;
    }
    return t;
}

void VEKO_Audio::FollowPlayerCar() {
    // Never creates a manager: a scene without one has no player car.
    VEKO_SceneManager* manager = VEKO_Singleton<VEKO_SceneManager>::Existing();
    VEKO_CarController* car = CarController();
    // The check on car keeps an unset player vehicle from matching a module that has no
    // controller.
    const bool player = manager && car && manager->activePlayerVehicle.get() == car;
    // The walk over all sources below is paid only on the frame the player enters or leaves this
    // car.
    if (player == _playerCar) return;
    _playerCar = player;
    for (AudioSource* s : object().getComponentsInChildren<AudioSource>(true))
        s->priority = player ? kPlayerCarPriority : kOtherCarPriority;
}

// Asks the manager afresh, whereas IsPlayerCar() answers as of the last update; between two
// updates they can differ.
bool VEKO_Audio::FollowsHornButton() {
    VEKO_CarController* car = CarController();
    if (!car) return false;
    // Never creates a manager: a scene without one has no player car.
    VEKO_SceneManager* manager = VEKO_Singleton<VEKO_SceneManager>::Existing();
    return manager && manager->activePlayerVehicle.get() == car;
}

void VEKO_Audio::Horn() {
    if (!hornCar.hasClip()) return;
    AudioSource* s = hornCar.audioSource.get();
    // Made stopped and outside the mixer group; the button decides below when it plays.
    if (!s) s = Create(hornCar, "Horn", hornCar.clip(), hornCar.maxVolume, false, false, false, false);
    // Only the player's car looks for the button: a search of the whole
    // scene by every car would make spawning N cars cost N² object visits.
    // Looked for again (at most once a second) while there is none, so a
    // HUD that comes after the car still sounds it.
    if (_playerCar && hornCarScript.missing()) {
        // Unscaled time keeps the retry running while game time is slowed or stopped. _hornSought
        // lets the very first search go ahead at once; after a failed search at 10.0 s the next
        // comes at 11.0 s or later.
        const double now = platform::Runtime::current().time().unscaledTime;
        if (!_hornSought || now - _hornSoughtAt >= 1.0f) {
            hornCarScript = platform::Runtime::current().findFirstOfType<HornCarScript>();
            _hornSought = true;
            _hornSoughtAt = now;
        }
    }
    HornCarScript* button = hornCarScript.get();
    // Losing the player also lands here, so the horn stops even if the button is still held when
    // the player changes cars.
    if (!button || !button->hornCar || !_playerCar) {
        s->stop();
        hornSoundPlayed = false;
    } else if (!hornSoundPlayed) {
        // hornSoundPlayed latches the press: the clip starts once and is not restarted while the
        // button stays down. Letting go clears the latch for the next press.
        s->play();
        hornSoundPlayed = true;
    }
}

void VEKO_Audio::Sirens() {
    struct Siren {
        // A reference, so that Create stores the new source in the module's own record; with a
        // copy a new source would be made every frame.
        Sound& sound;
        bool requested;
        const char* name;
    };
    for (Siren siren : {Siren{policeSiren, isPoliceSiren, "Police Siren"},
                        Siren{girofarSiren, isGirofarSiren, "Girofar Siren"}}) {
        if (!siren.sound.hasClip()) continue;
        AudioSource* s = siren.sound.audioSource.get();
        if (!s)
            s = Create(siren.sound, siren.name, siren.sound.clip(), siren.sound.maxVolume, false, false, false,
                       false);
        // The source does not loop. It is started again whenever it has run out and the siren is
        // still requested, which makes the siren repeat.
        if (!s->isPlaying() && siren.requested) s->play();
    }
}

void VEKO_Audio::StopPoliceSirenAudio() {
    // Clearing the request matters as much as stopping the source, as Sirens() would start it
    // again on the next frame.
    isPoliceSiren = false;
    if (AudioSource* s = policeSiren.audioSource.get()) s->stop();
}

void VEKO_Audio::StopGirofarSirenAudio() {
    isGirofarSiren = false;
    if (AudioSource* s = girofarSiren.audioSource.get()) s->stop();
}

// Destroys the layers' source objects and empties the list, which makes Engine() skip the layers.
// Engine start, turbo, blow-off, horn and sirens carry on.
void VEKO_Audio::DisableEngineSounds() {
    for (EngineSound& e : engineSounds) {
        if (AudioSource* s = e.audioSourceOn.get()) platform::Runtime::current().destroy(&s->object());
        if (AudioSource* s = e.audioSourceOff.get()) platform::Runtime::current().destroy(&s->object());
    }
    engineSounds.clear();
    engineSoundsRemoved = true;
}

// Horn and Sirens run from here, after the guard, so they too need both an engine module and a
// controller.
void VEKO_Audio::Engine(float /*dt*/) {
    VEKO_Engine* engine = cachedEngine.get();
    VEKO_CarController* car = CarController();
    if (!engine || !car) return;
    Horn();
    Sirens();

    if (engineStart.hasClip()) {
        AudioSource* s = engineStart.audioSource.get();
        if (!s) s = Create(engineStart, "Engine Start", engineStart.clip(), engineStart.maxVolume, false, false, false);
        // The playing check keeps the clip from restarting on each frame that the engine is still
        // starting.
        if (!s->isPlaying() && engine->engineStarting) s->play();
    }

    if (!engineSounds.empty()) {
        for (size_t i = 0; i < engineSounds.size(); ++i) {
            EngineSound& e = engineSounds[i];
            // Takes the reference itself so the new source is stored in the layer. Sources begin
            // at volume 0 and are raised by LerpSource below, and a loop found stopped is started
            // again.
            auto ensure = [&](platform::Ref<AudioSource>& ref, AudioClip* clip, const char* name) {
                if (!ref && clip)
                    ref = CreateAt(e.localPosition, e.minDistance, e.maxDistance, name, clip, 0.0f, true, false,
                                   false, true);
                if (AudioSource* s = ref.get())
                    if (!s->isPlaying()) s->play();
            };
            ensure(e.audioSourceOn, e.audioClipOn.get(), "Engine Sound On");
            ensure(e.audioSourceOff, e.audioClipOff.get(), "Engine Sound Off");
        }
        const float rpm = car->engineRPM;
        const float throttle = car->throttleInput_V;
        for (size_t i = 0; i < engineSounds.size(); ++i) {
            const LayerTarget t = EngineLayerTarget(i, rpm);
            // The throttle divides the layer's volume between its two loops: at 0.25 throttle a
            // layer volume of 0.6 becomes 0.15 on and 0.45 off. Both get the same pitch, so the
            // change is heard only in tone.
            LerpSource(engineSounds[i].audioSourceOn.get(), throttle * t.volume, t.pitch);
            LerpSource(engineSounds[i].audioSourceOff.get(), (1.0f - throttle) * t.volume, t.pitch);
        }
    }

    if (turboSound.hasClip() && engine->turboCharged) {
        if (AudioSource* s = turboSound.audioSource.get()) {
            // A maximum charge of zero counts as no boost, which avoids the division. Half the
            // maximum charge gives half the record's loudness.
            const float boost = engine->maxTurboChargePsi > 0.0f ? engine->turboChargePsi / engine->maxTurboChargePsi
                                                                 : 0.0f;
            s->volume = deadZone(turboSound.maxVolume * clamp01(boost));
        } else {
            Create(turboSound, "Turbo", turboSound.clip(), 0.0f, true, true, false);
        }
    }

    if (blowSound.hasClip() && engine->turboCharged) {
        AudioSource* s = blowSound.audioSource.get();
        if (!s) {
            Create(blowSound, "Blow", blowSound.clip(), blowSound.maxVolume, false, false, false);
        } else if (engine->turboBlowOut && !s->isPlaying()) {
            // The clip is drawn only when a new blow-off starts, so one still sounding is neither
            // cut short nor swapped.
            s->clip = blowSound.randomClip();
            s->play();
        }
    }
}

// ---- gearbox, wheels, add-ons, wind ----------------------------------------------

void VEKO_Audio::Gearbox() {
    VEKO_CarController* car = CarController();
    if (!cachedGearbox || !car) return;
    if (gearboxSound.hasClip()) {
        // Each shift gets its own source that removes itself, so quick shifts can overlap.
        if (car->currentGear != lastGear)
            Create(gearboxSound, "Gear Shift", gearboxSound.randomClip(), gearboxSound.maxVolume, false, true, true);
        lastGear = car->currentGear;
    }
    if (reverseSound.hasClip()) {
        if (AudioSource* s = reverseSound.audioSource.get()) {
            // Only negative speed counts, so driving forward gives t = 0 and silence. At a speed
            // of −20, t is 0.5: with the construction values the volume is 0.4 and the pitch 0.9.
            const float t = std::min(1.0f, std::abs(std::min(car->speed, 0.0f)) / 40.0f);
            s->volume = deadZone(t * reverseSound.maxVolume);
            s->pitch = deadZone(reverseSound.minPitch + (reverseSound.maxPitch - reverseSound.minPitch) * t);
        } else {
            Create(reverseSound, "Reverse", reverseSound.clip(), 0.0f, true, true, false);
        }
    }
}

void VEKO_Audio::Wheels() {
    VEKO_CarController* car = CarController();
    if (!car) return;
    const auto& wheels = car->AllWheelColliders();
    if (wheels.empty()) return;
    if (brakeSound.hasClip()) {
        AudioSource* s = brakeSound.audioSource.get();
        if (!s) s = Create(brakeSound, "Brake", brakeSound.clip(), 0.0f, true, true, false);
        VEKO_Axle* axle = cachedFrontAxle.get();
        VEKO_WheelCollider* left = axle ? axle->leftWheelCollider.get() : nullptr;
        VEKO_WheelCollider* right = axle ? axle->rightWheelCollider.get() : nullptr;
        platform::WheelCollider* l = left ? left->WheelCollider() : nullptr;
        platform::WheelCollider* r = right ? right->WheelCollider() : nullptr;
        // l is set only when the axle exists, so this test also guards the use of axle. A positive
        // maxBrakeTorque keeps the division valid.
        if (l && r && axle->maxBrakeTorque > 0.0f) {
            const float torque = clamp01((l->brakeTorque + r->brakeTorque) / (2.0f * axle->maxBrakeTorque));
            const float turning = clamp01((std::abs(l->rpm()) + std::abs(r->rpm())) * 0.5f / 50.0f);
            // A product, so it takes both braking and turning wheels: a car held still on its
            // brakes is silent. Half torque at an average of 25 rpm gives 0.5 × 0.5 × 0.25 =
            // 0.0625.
            s->volume = deadZone(torque * turning * brakeSound.maxVolume);
        }
    }
    if (hasWheelFlatSound && wheelFlatSound.hasClip()) {
        const bool anyFlat = std::any_of(wheels.begin(), wheels.end(), [](const platform::Ref<VEKO_WheelCollider>& w) {
            return w && w->deflated;
        });
        AudioSource* s = wheelFlatSound.audioSource.get();
        if (anyFlat) {
            if (!s) {
                Create(wheelFlatSound, "Flat Tyre", wheelFlatSound.clip(), 0.0f, true, false, false);
            } else {
                // Reaches full loudness at 1000 RPM, in either direction of turning.
                float v = clamp01(std::abs(car->tractionWheelRPM2EngineRPM) * 0.001f) * wheelFlatSound.maxVolume;
                // A car in the air is muted but its loop keeps running, so the sound is back at
                // once on landing.
                if (!car->IsGrounded()) v = 0.0f;
                s->volume = deadZone(v);
                if (!s->isPlaying()) s->play();
            }
        } else if (s && s->isPlaying()) {
            s->stop();
        }
    }
}

void VEKO_Audio::Addons() {
    VEKO_OtherAddons* addons = cachedOtherAddons.get();
    if (!addons) return;
    if (VEKO_Nos* nos = addons->Nos(); nos && nosSound.hasClip()) {
        if (AudioSource* s = nosSound.audioSource.get())
            s->volume = nos->nosInUse ? nosSound.maxVolume : 0.0f;
        else
            Create(nosSound, "NOS", nosSound.clip(), 0.0f, true, true, false);
    }
    VEKO_Exhausts* exhausts = addons->Exhausts();
    if (exhausts && exhaustFlameSound.hasClip()) {
        const int popping = exhausts->FirstExhaustPopping(); // -1 without an exhaust
        if (popping >= 0) {
            AudioSource* s = exhaustFlameSound.audioSource.get();
            if (!s) {
                Create(exhaustFlameSound, "Exhaust Flame", exhaustFlameSound.randomClip(), 0.0f, true, true, false);
            } else if (popping && !s->isPlaying()) {
                s->clip = exhaustFlameSound.randomClip();
                // The source was made at volume 0, so its loudness has to be set when a burst
                // starts.
                s->volume = exhaustFlameSound.maxVolume;
                s->play();
            } else if (!popping && s->isPlaying()) {
                s->stop();
            }
        }
    }
}

void VEKO_Audio::Wind() {
    VEKO_CarController* car = CarController();
    if (!car || !windSound.hasClip()) return;
    if (AudioSource* s = windSound.audioSource.get())
        s->volume = deadZone(std::min(1.0f, std::abs(car->speed) / 200.0f) * windSound.maxVolume * 0.2f);
    else
        Create(windSound, "Wind", windSound.clip(), 0.0f, true, true, false);
}

// The player flag is refreshed first because Horn() and every source made later in the frame
// depend on it.
void VEKO_Audio::UpdateSounds() {
    FollowPlayerCar();
    Engine(0.0f);
    Gearbox();
    Wheels();
    Addons();
    Wind();
}

// ---- one-shots ------------------------------------------------------------------

void VEKO_Audio::OnCollision(const platform::Collision& collision) {
    while (!crashAudioSources.empty() && !crashAudioSources.front()) crashAudioSources.pop_front();
    if (!crashSound.hasClip()) return;
    const float v = std::min(1.0f, collision.impulse.magnitude() / kFullCrashImpulse) * crashSound.maxVolume;
    // At a maxVolume of 1 this drops impacts up to 800 N·s, so light scrapes neither make a source
    // nor push out an older crash.
    if (v <= kDeadZone) return;
    // Makes room before adding: with five listed the oldest is cut off, so the list never grows
    // past kMaxCrashSounds.
    if (crashAudioSources.size() > kMaxCrashSounds - 1) {
        if (AudioSource* oldest = crashAudioSources.front().get())
            platform::Runtime::current().destroyImmediate(&oldest->object());
        crashAudioSources.pop_front();
    }
    AudioSource* s = Create(crashSound, "Crash", crashSound.randomClip(), v, false, true, true);
    // Create placed the source at the record's offset; this moves it to the point of impact.
    // Without contacts it stays at the offset.
    if (!collision.contacts.empty()) s->object().setPosition(collision.contacts.front().point);
    crashAudioSources.emplace_back(s);
}

// Each call makes its own source, so two tyres going at the same moment are both heard.
void VEKO_Audio::DeflateWheel() {
    if (wheelDeflateSound.hasClip())
        Create(wheelDeflateSound, "Deflate", wheelDeflateSound.clip(), wheelDeflateSound.maxVolume, false, true, true);
}

void VEKO_Audio::InflateWheel() {
    if (wheelInflateSound.hasClip())
        Create(wheelInflateSound, "Inflate", wheelInflateSound.clip(), wheelInflateSound.maxVolume, false, true, true);
}

// audioSource is not registered; Create fills it at run time.
PLATFORM_REGISTER_STRUCT(VEKO_Audio::Sound) {
    t.field("audioClips", &VEKO_Audio::Sound::audioClips);
    t.field("localPosition", &VEKO_Audio::Sound::localPosition);
    t.field("minDistance", &VEKO_Audio::Sound::minDistance);
    t.field("maxDistance", &VEKO_Audio::Sound::maxDistance);
    t.field("maxVolume", &VEKO_Audio::Sound::maxVolume);
    t.field("minPitch", &VEKO_Audio::Sound::minPitch);
    t.field("maxPitch", &VEKO_Audio::Sound::maxPitch);
}

// The records registered here are the ones SetUpFromSettings never touches, so values loaded into
// them outlast a set-up.
PLATFORM_REGISTER_COMPONENT(VEKO_Audio, VEKO_Component) {
    t.field("policeSiren", &VEKO_Audio::policeSiren);
    t.field("girofarSiren", &VEKO_Audio::girofarSiren);
    t.field("hornCar", &VEKO_Audio::hornCar);
    t.field("hornSoundPlayed", &VEKO_Audio::hornSoundPlayed);
    t.field("isPoliceSiren", &VEKO_Audio::isPoliceSiren);
    t.field("isGirofarSiren", &VEKO_Audio::isGirofarSiren);
    t.field("lastGear", &VEKO_Audio::lastGear);
}
