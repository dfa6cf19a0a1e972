// Per-frame cost of the car effects:
//  - a full skid-mark ring rebuild (1,024 sections of one strip), against
//    an anchor that only writes the same 4 × 1,023 vertices from the ring;
//  - the audio update of 100 cars: each car's module setting its sources'
//    volume and pitch (the modules' share, the figure the target is for),
//    against a plain loop doing the same per-car work on the same sources
//    (checked to leave every source as the modules do); and that plus the
//    engine's update, against the engine's update alone;
//  - the particle module of 100 cars (rim sparks and four ground emitters on
//    each of four wheels, half of them skidding), against a plain loop
//    switching the same emitters the same way (checked emitter by emitter);
//  - the level of detail of 100 cars at rest in their bands, against a
//    plain loop measuring the same distances (checked level by level).
// Targets: the ring <= 0.1 ms, 100 cars' audio <= 1 ms.

#include "Data Assets/VEKO_GroundMaterials.h"
#include "Data Assets/VEKO_RuntimeSettings.h"
#include "Manager/VEKO.h"
#include "Manager/VEKO_SceneManager.h"
#include "Base/VEKO_Singleton.h"
#include "Others/VEKO_Skidmarks.h"
#include "Vehicle/VEKO_Audio.h"
#include "Vehicle/VEKO_CarController.h"
#include "Vehicle/VEKO_Engine.h"
#include "Vehicle/VEKO_Gearbox.h"
#include "Vehicle/VEKO_Lod.h"
#include "Vehicle/VEKO_Particles.h"
#include "Vehicle/VEKO_WheelCollider.h"
#include "Vehicle/VEKO_WheelSlipParticles.h"

#include "platform/audio/Audio.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/data/Resources.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/WheelCollider.h"
#include "platform/render/ParticleSystem.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using platform::Vec3;

namespace {

// Keyed by benchmark name. Reading a name that was never stored yields 0, which main takes as "did
// not run".
std::map<std::string, double>& figures() {
    static std::map<std::string, double> f;
    return f;
}

// Lays one unbroken strip: the first call passes -1 for no predecessor, and each later one passes
// the index the last call returned. The points weave 3 m to either side while z climbs 0.3 m a
// step, from 1 to 307.9. The sections are copied out before the local runtime is destroyed.
std::vector<VEKO_Skidmarks::MarkSection> fullRing() {
    platform::Runtime runtime;
    VEKO_Skidmarks* strip = runtime.createObject("Strip")->addComponent<VEKO_Skidmarks>();
    int last = -1;
    for (int i = 0; i < 1024; ++i)
        last = strip->AddSkidMark(Vec3(std::sin(i * 0.05f) * 3.0f, 0, 1.0f + 0.3f * i), Vec3(0, 1, 0), 0.6f, 0.2f, last);
    return strip->skidmarks;
}

void BM_SkidmarkRingRebuild(benchmark::State& state) {
    const auto ring = fullRing();
    // Lives outside the loop, so every rebuild is handed the buffers of the one before, as when a
    // strip is refreshed in place.
    VEKO_Skidmarks::Built built;
    for (auto _ : state) {
        VEKO_Skidmarks::Build(ring, 1024, built);
        benchmark::DoNotOptimize(built.vertices.data());
    }
    // 1,024 joined sections have 1,023 gaps with a quad of four vertices in each, 4,092 in all.
    if (built.vertices.size() != 4 * 1023) state.SkipWithError("the build laid the wrong number of quads");
    state.counters["vertices"] = static_cast<double>(built.vertices.size());
}

void BM_SkidmarkRingAnchor(benchmark::State& state) {
    const auto ring = fullRing();
    std::vector<Vec3> vertices;
    for (auto _ : state) {
        // Room for 1,023 quads, so the ring must not hold more than 1,024 sections. The quad
        // between sections i - 1 and i starts at 4 * (i - 1): i = 1 fills vertices 0 to 3, i =
        // 1023 fills 4,088 to 4,091.
        vertices.assign(4 * 1023, Vec3::zero());
        for (size_t i = 1; i < ring.size(); ++i) {
            const auto& p = ring[i - 1];
            const auto& c = ring[i];
            vertices[4 * (i - 1)] = p.posl;
            vertices[4 * (i - 1) + 1] = p.posr;
            vertices[4 * (i - 1) + 2] = c.posl;
            vertices[4 * (i - 1) + 3] = c.posr;
        }
        benchmark::DoNotOptimize(vertices.data());
    }
    if (vertices.size() != 4 * 1023) state.SkipWithError("the anchor wrote the wrong number of vertices");
    state.counters["vertices"] = static_cast<double>(vertices.size());
}

// Cars reduced to the parts the audio module works with: a body, the controller, an engine and a
// gearbox. The loops below call the modules by hand and never tick the runtime again, so only the
// audio work is timed.
struct Cars {
    std::unique_ptr<platform::Runtime> runtime = std::make_unique<platform::Runtime>();
    std::vector<VEKO_Audio*> audio;
    explicit Cars(int count) {
        // The device is opened and its voice limit raised before any car exists. 4,096 voices
        // leave about 40 for each of 100 cars, well above the eight engine loops each one must
        // have.
        platform::AudioEngine::instance().openLoopback(48000);
        platform::AudioEngine::instance().setMaxVoices(4096);
        runtime->createObject("Camera")->addComponent<platform::AudioListener>();
        for (int c = 0; c < count; ++c) {
            platform::Object* root = runtime->createObject("Car");
            root->setActive(false);
            // Rows of ten, 12 m apart: car 57 stands at x = 84, z = 60.
            root->setPosition(Vec3(12.0f * (c % 10), 0, 12.0f * (c / 10)));
            root->addComponent<platform::Rigidbody>()->setUseGravity(false);
            VEKO_CarController* car = root->addComponent<VEKO_CarController>();
            car->ineffectiveBehavior = true;
            // The name picks the component for each child object. All three are in place before
            // the root is activated; only the audio module is kept for the loops.
            for (const char* name : {"Engine", "Gearbox", "Audio"}) {
                platform::Object* o = runtime->createObject(name);
                o->setParent(root, false);
                if (std::string(name) == "Engine") o->addComponent<VEKO_Engine>();
                if (std::string(name) == "Gearbox") o->addComponent<VEKO_Gearbox>();
                if (std::string(name) == "Audio") audio.push_back(o->addComponent<VEKO_Audio>());
            }
            root->setActive(true);
        }
        // The last tick also leaves a frame time of 1/60 s in the runtime, which updatePlain reads
        // for its easing.
        for (int i = 0; i < 3; ++i) runtime->tick(1.0f / 60.0f); // every source made
    }
    // The runtime goes first, so the sources are destroyed while the audio engine is still open.
    ~Cars() {
        runtime.reset();
        platform::AudioEngine::instance().close();
    }
    // Every module's frame at revs and throttle that sweep with t (s).
    void updateModules(float t) {
        // The revs sweep between 500 and 3,500 and the throttle between 0 and 1, at different
        // rates so that they drift apart. At t = 0.3 the car has about 2,443 rpm and a throttle of
        // 0.69. updatePlain must use the same formulas, or the two sides would be compared on
        // different inputs.
        for (VEKO_Audio* a : audio) {
            a->CarController()->engineRPM = 2000.0f + 1500.0f * std::sin(t);
            a->CarController()->throttleInput_V = 0.5f + 0.5f * std::sin(t * 1.3f);
            a->UpdateSounds();
        }
    }
    // Counts the on-throttle and the off-throttle loop of a layer separately, so a layer with both
    // adds two.
    int sources() const {
        int n = 0;
        for (VEKO_Audio* a : audio)
            for (const auto& e : a->engineSounds) n += (e.audioSourceOn ? 1 : 0) + (e.audioSourceOff ? 1 : 0);
        return n;
    }
    // The same per-car work as a plain loop: each engine layer's bell over its
    // RPM range (the top layer held above its middle), cross-faded by the
    // throttle and eased into the same sources, and the reverse and wind loops.
    void updatePlain(float t) {
        const float dt = runtime->time().deltaTime;
        // Anything below the dead zone, negative values included, becomes exactly 0. It is applied
        // to the target and again to the eased value, so a fade-out ends in silence and does not
        // creep towards it forever.
        auto dead = [](float v) { return v < VEKO_Audio::kDeadZone ? 0.0f : v; };
        // Moves a source part of the way to its target: a rate times dt of 0.25 covers a quarter
        // of the gap. The cap at 1 keeps a long frame from overshooting. A missing source or one
        // without a clip is left alone.
        auto ease = [&](platform::AudioSource* s, float volume, float pitch) {
            if (!s || !s->clip) return;
            s->volume = dead(s->volume + (dead(volume) - s->volume) * std::min(1.0f, VEKO_Audio::kVolumeLerpRate * dt));
            s->pitch = dead(s->pitch + (dead(pitch) - s->pitch) * std::min(1.0f, VEKO_Audio::kPitchLerpRate * dt));
        };
        for (VEKO_Audio* a : audio) {
            VEKO_CarController* car = a->CarController();
            car->engineRPM = 2000.0f + 1500.0f * std::sin(t);
            car->throttleInput_V = 0.5f + 0.5f * std::sin(t * 1.3f);
            const float rpm = car->engineRPM, throttle = car->throttleInput_V;
            // The layer with the highest maxRPM; on a tie the first one wins. It is sought before
            // the volumes because that layer alone does not fade at high revs.
            size_t top = 0;
            for (size_t i = 1; i < a->engineSounds.size(); ++i)
                if (a->engineSounds[i].maxRPM > a->engineSounds[top].maxRPM) top = i;
            for (size_t i = 0; i < a->engineSounds.size(); ++i) {
                const VEKO_Audio::EngineSound& e = a->engineSounds[i];
                const float span = e.maxRPM - e.minRPM;
                // Pitch runs linearly over the layer's range and is held at its ends. Below the
                // range the volume stays 0. The division needs maxRPM to lie above minRPM.
                float volume = 0.0f, pitch = e.minPitch + (e.maxPitch - e.minPitch) * std::clamp((rpm - e.minRPM) / span, 0.0f, 1.0f);
                if (rpm >= e.minRPM && rpm <= e.maxRPM) {
                    // A parabola, 0 at both ends of the range and 1 in its middle. For a range of
                    // 1,000 to 3,000, 1,500 rpm gives x = 0.25 and a bell of 1 - 0.5² = 0.75. The
                    // top layer stays at 1 from the middle on.
                    const float x = (rpm - e.minRPM) / span, bell = 1.0f - (2.0f * x - 1.0f) * (2.0f * x - 1.0f);
                    volume = e.maxVolume * (i == top && x >= 0.5f ? 1.0f : bell);
                } else if (rpm > e.maxRPM) {
                    // Above its range a lower layer fades with the distance past maxRPM: half of
                    // kLayerFadeAboveRange beyond it leaves half the volume, the whole of it none.
                    volume = i == top ? e.maxVolume
                                      : e.maxVolume * std::clamp(1.0f - (rpm - e.maxRPM) / VEKO_Audio::kLayerFadeAboveRange,
                                                                 0.0f, 1.0f);
                    pitch = e.maxPitch;
                }
                // The throttle splits the layer's volume between its two loops, so their targets
                // add up to the whole: 0.69 sends 69% to the first and 31% to the second.
                ease(e.audioSourceOn.get(), throttle * volume, pitch);
                ease(e.audioSourceOff.get(), (1.0f - throttle) * volume, pitch);
            }
            // Only a negative speed counts: -20 gives r = 0.5, and -40 or faster backwards gives
            // 1. Going forward r is 0, which leaves the loop silent at its lowest pitch. Both
            // values are set at once, without easing.
            if (platform::AudioSource* s = a->reverseSound.audioSource.get()) {
                const float r = std::min(1.0f, std::abs(std::min(car->speed, 0.0f)) / 40.0f);
                s->volume = dead(r * a->reverseSound.maxVolume);
                s->pitch = dead(a->reverseSound.minPitch + (a->reverseSound.maxPitch - a->reverseSound.minPitch) * r);
            }
            // Grows with speed in either direction up to 200 and then reaches a fifth of
            // maxVolume; a speed of 100 gives a tenth. The pitch is not touched.
            if (platform::AudioSource* s = a->windSound.audioSource.get())
                s->volume = dead(std::min(1.0f, std::abs(car->speed) / 200.0f) * a->windSound.maxVolume * 0.2f);
        }
    }
    // Takes every source found below the audio modules, not just those updatePlain writes, so a
    // module that changes some other source is noticed by the comparison.
    std::vector<platform::AudioSource*> allSources() const {
        std::vector<platform::AudioSource*> out;
        for (VEKO_Audio* a : audio)
            for (platform::AudioSource* s : a->object().getComponentsInChildren<platform::AudioSource>(true))
                out.push_back(s);
        return out;
    }
    // From one state, a frame of the modules and a frame of the plain loop
    // leave every source with the same volume and pitch.
    bool sameWork() {
        const auto all = allSources();
        std::vector<std::pair<float, float>> start, modules;
        for (platform::AudioSource* s : all) start.emplace_back(s->volume, s->pitch);
        for (float t : {0.3f, 1.9f, 3.7f}) {
            updateModules(t);
            modules.clear();
            for (platform::AudioSource* s : all) modules.emplace_back(s->volume, s->pitch);
            for (size_t i = 0; i < all.size(); ++i) std::tie(all[i]->volume, all[i]->pitch) = start[i];
            updatePlain(t);
            for (size_t i = 0; i < all.size(); ++i)
                if (std::abs(all[i]->volume - modules[i].first) > 1e-5f || std::abs(all[i]->pitch - modules[i].second) > 1e-5f)
                    return false;
        }
        // With no sources there was nothing to compare, and that must not pass as agreement.
        return !all.empty();
    }
};

void BM_CarsAudioUpdate(benchmark::State& state) {
    Cars cars(100);
    float t = 0.0f;
    for (auto _ : state) {
        // The modules write this frame's volumes and pitches before the engine's update, so the
        // update always has changed values to work on.
        cars.updateModules(t += 1.0f / 60.0f);
        platform::AudioEngine::instance().update(1.0f / 60.0f);
    }
    if (cars.sources() != 800) state.SkipWithError("not every car made its eight engine loops");
    state.counters["sources"] = cars.sources();
    state.counters["heard"] = platform::AudioEngine::instance().activeVoiceCount();
    state.counters["playing"] = platform::AudioEngine::instance().playingVoiceCount();
}

// The modules' own share: every car's volumes and pitches, no engine update.
void BM_CarsAudioModules(benchmark::State& state) {
    Cars cars(100);
    float t = 0.0f;
    for (auto _ : state) {
        cars.updateModules(t += 1.0f / 60.0f);
    }
    if (cars.sources() != 800) state.SkipWithError("not every car made its eight engine loops");
    // Runs after the timed loop because it overwrites the sources' volumes and pitches and would
    // otherwise count towards the time.
    if (!cars.sameWork()) state.SkipWithError("the plain loop and the modules left the sources differently");
    state.counters["sources"] = static_cast<double>(cars.allSources().size());
}

// Anchor of the modules' share: the same work on the same sources, as a plain loop.
void BM_CarsAudioModulesAnchor(benchmark::State& state) {
    Cars cars(100);
    float t = 0.0f;
    for (auto _ : state) {
        cars.updatePlain(t += 1.0f / 60.0f);
    }
    if (cars.sources() != 800) state.SkipWithError("not every car made its eight engine loops");
    if (!cars.sameWork()) state.SkipWithError("the plain loop and the modules left the sources differently");
    state.counters["sources"] = static_cast<double>(cars.allSources().size());
}

// 100 authored cars on no ground, their first start done; frames are driven by hand.
struct FullCars {
    std::unique_ptr<platform::Runtime> runtime = std::make_unique<platform::Runtime>();
    std::vector<VEKO_CarController*> cars;
    platform::Object* camera = nullptr;
    explicit FullCars(int count) {
        // Cleared here and again in the destructor, so that each benchmark's cars start from fresh
        // runtime settings.
        VEKO_RuntimeSettings::Clear();
        const platform::Object* prototype = platform::Resources::loadTemplate("CityHatch");
        // Without the template no car is made; the benchmarks notice this afterwards, from the car
        // count or from bands that were never reached.
        for (int c = 0; c < count && prototype; ++c) {
            VEKO_CarController* car = VEKO::SpawnVKO(prototype, Vec3(8.0f * (c % 10), 0.6f, 8.0f * (c / 10)),
                                                     platform::Quat::identity(), false, false, false);
            if (!car) continue;
            // There is no ground to stand on, so the bodies are made kinematic and keep their
            // places in the grid.
            car->Rigid()->setKinematic(true);
            cars.push_back(car);
        }
        camera = runtime->createObject("MainCamera");
        camera->setTag("MainCamera");
        // Centred on the grid's width and 20 m in front of its first row, so the cars lie from
        // about 20 m to 99 m away. The level-of-detail check needs this spread to find a car in
        // every band.
        camera->setPosition(Vec3(36, 2, -20));
        // Both ticks come before the wheel values below are set. No tick follows, so the cars' own
        // simulation does not replace them.
        runtime->tick(0.02f);
        runtime->tick(0.02f);
        // Half the wheels skid, on varying grounds, hot; the rest roll.
        int k = 0;
        for (VEKO_CarController* car : cars)
            for (const auto& w : car->AllWheelColliders()) {
                // The differing periods mix the cases. k = 6 gives a skidding wheel on ground 2 at
                // 100 degrees with a slip of 0.4 and its tyre intact. As only even k skid, the
                // skidding wheels are on grounds 0 and 2.
                w->isSkidding = (k % 2) == 0;
                w->groundIndex = k % 4;
                w->totalWheelTemp = 40.0f + (k % 7) * 10.0f;
                w->_filteredForwardSlip = 0.3f + 0.1f * (k % 5);
                w->deflated = (k % 9) == 0;
                ++k;
            }
    }
    ~FullCars() {
        runtime.reset();
        VEKO_RuntimeSettings::Clear();
    }
    // Collected anew on each call. The module run and the plain loop both go through it, so its
    // cost falls on both sides alike.
    std::vector<VEKO_Particles*> particles() const {
        std::vector<VEKO_Particles*> out;
        for (VEKO_CarController* car : cars)
            if (VEKO_Particles* p = car->Particles()) out.push_back(p);
        return out;
    }
    // With one spark emitter and four ground emitters on each of four wheels, 100 cars must come
    // to 2,000.
    int emitters() const {
        int n = 0;
        for (VEKO_Particles* p : particles()) {
            n += static_cast<int>(p->wheelSparkleList.size());
            for (const auto& row : p->wheelParticles) n += static_cast<int>(row.allWheelParticles.size());
        }
        return n;
    }
    // What every emitter was switched to: on/off and rate.
    std::vector<std::pair<bool, float>> emitterStates() const {
        // The order has to be the same on every call, as the states are compared by index. Sparks
        // are stored with a rate of 0, so for them just the switch is compared.
        std::vector<std::pair<bool, float>> out;
        for (VEKO_Particles* p : particles()) {
            for (const auto& s : p->wheelSparkleList) out.emplace_back(s->emission.enabled, 0.0f);
            for (const auto& row : p->wheelParticles)
                for (const auto& e : row.allWheelParticles)
                    out.emplace_back(e->WheelParticles()->emission.enabled, e->WheelParticles()->emission.rateOverTime);
        }
        return out;
    }
    void particleModules() {
        // Calls the frame method of this one component through its base class, so nothing else of
        // the car's frame is run or timed.
        for (VEKO_Particles* p : particles()) static_cast<platform::Component&>(*p).onFrame();
    }
    // The same switching as a plain loop over the same emitters.
    void particlesPlain() {
        for (VEKO_Particles* p : particles()) {
            const auto& wheels = p->CarController()->AllWheelColliders();
            for (size_t i = 0; i < p->wheelSparkleList.size(); ++i) {
                // The spark list has to follow the order of the wheel list, since the same index
                // is used for both.
                VEKO_WheelCollider* w = wheels[i].get();
                p->wheelSparkleList[i]->emission.enabled = w->deflated && std::abs(w->WheelCollider()->rpm()) >= 250.0f;
            }
            for (const auto& row : p->wheelParticles) {
                VEKO_WheelCollider* w = row.wheelCollider.get();
                // Heat scales the slip: 20 degrees or less give nothing, 125 or more the full
                // slip, and 100 gives 80 / 105 = 0.76 of it. TotalSlip is not called for a rolling
                // wheel, whose filter therefore stays put.
                const float amount = w->isSkidding ? std::clamp((w->totalWheelTemp - 20.0f) / 105.0f, 0.0f, 1.0f) *
                                                         w->TotalSlip()
                                                   : 0.0f;
                for (size_t g = 0; g < row.allWheelParticles.size(); ++g) {
                    VEKO_WheelSlipParticles* e = row.allWheelParticles[g].get();
                    const bool on = w->isSkidding && static_cast<int>(g) == w->groundIndex && amount > 0.0f;
                    // An emitter that is off still gets a rate: the lowest one when its wheel
                    // skids on another ground, the middle of its range when the wheel rolls. With
                    // limits of 10 and 30 a rolling wheel's emitters are set to 20. The comparison
                    // covers these rates too.
                    const float a = on ? amount : w->isSkidding ? 0.0f : 0.5f;
                    e->wheelParticles->emission.enabled = on;
                    e->wheelParticles->emission.rateOverTime =
                        e->minEmissionRate + (e->maxEmissionRate - e->minEmissionRate) * std::clamp(a, 0.0f, 1.0f);
                }
            }
        }
    }
    // Reading a wheel's slip moves its filter: both sides start from the same readings.
    std::vector<std::pair<float, float>> slips() const {
        std::vector<std::pair<float, float>> out;
        for (VEKO_CarController* car : cars)
            for (const auto& w : car->AllWheelColliders()) out.emplace_back(w->_filteredForwardSlip, w->_filteredSidewaysSlip);
        return out;
    }
    // Walks the wheels in the same order as slips() and expects one pair per wheel.
    void setSlips(const std::vector<std::pair<float, float>>& values) {
        size_t i = 0;
        for (VEKO_CarController* car : cars)
            for (const auto& w : car->AllWheelColliders()) std::tie(w->_filteredForwardSlip, w->_filteredSidewaysSlip) = values[i++];
    }
    bool sameParticleWork() {
        const auto start = slips();
        particleModules();
        const auto modules = emitterStates();
        // Wipes the rates the modules wrote, so that one the plain loop forgets stays at -1 and
        // shows up as a difference.
        for (auto& p : particles())
            for (const auto& row : p->wheelParticles)
                for (const auto& e : row.allWheelParticles) e->wheelParticles->emission.rateOverTime = -1.0f;
        setSlips(start);
        particlesPlain();
        const auto plain = emitterStates();
        // Equal lengths are needed before comparing by index, and two empty lists do not count as
        // agreement.
        if (modules.size() != plain.size() || modules.empty()) return false;
        for (size_t i = 0; i < modules.size(); ++i)
            if (modules[i].first != plain[i].first || std::abs(modules[i].second - plain[i].second) > 1e-3f)
                return false;
        return true;
    }
    std::vector<VEKO_Lod*> lods() const {
        std::vector<VEKO_Lod*> out;
        for (VEKO_CarController* car : cars)
            if (VEKO_Lod* l = car->LOD()) out.push_back(l);
        return out;
    }
    void lodModules() {
        for (VEKO_Lod* l : lods()) static_cast<platform::Component&>(*l).onFrame();
    }
    // The same distances and bands as a plain loop.
    std::vector<int> lodPlain() {
        std::vector<int> levels;
        const Vec3 eye = camera->position();
        for (VEKO_Lod* l : lods()) {
            const float d = (eye - l->object().position()).magnitude();
            // Maps a lodFactor of 0.1 to 1 onto 0.5 to 1.5, by which the band limits are
            // stretched. 0.55 gives 1, hence limits of 50, 60 and 75 m. A distance exactly on a
            // limit falls into the next level.
            const float f = std::clamp((l->lodFactor - 0.1f) / 0.9f, 0.0f, 1.0f) + 0.5f;
            levels.push_back(d < 50.0f * f ? 0 : d < 60.0f * f ? 1 : d < 75.0f * f ? 2 : 3);
        }
        return levels;
    }
    bool sameLodWork() {
        // The modules have to run first, because currentLODLevel holds what their last frame
        // found.
        lodModules();
        std::vector<int> modules;
        for (VEKO_Lod* l : lods()) modules.push_back(l->currentLODLevel);
        const std::vector<int> plain = lodPlain();
        // Every band is crossed somewhere, so the check sees each level.
        bool seen[4] = {};
        for (int level : modules) seen[level] = true;
        // The sizes are compared as well, so a car without a level-of-detail module fails the
        // check.
        return modules.size() == cars.size() && modules == plain && seen[0] && seen[1] && seen[2] && seen[3];
    }
};

void BM_CarsParticles(benchmark::State& state) {
    FullCars cars(100);
    // The wheels' flags, grounds and temperatures stay the same throughout, so each iteration
    // switches the emitters for the same skids.
    for (auto _ : state) cars.particleModules();
    if (cars.cars.size() != 100 || cars.emitters() != 100 * 4 * 5)
        state.SkipWithError("not every car made its rim sparks and ground emitters");
    if (!cars.sameParticleWork()) state.SkipWithError("the plain loop switched the emitters differently");
    state.counters["emitters"] = cars.emitters();
}

void BM_CarsParticlesAnchor(benchmark::State& state) {
    FullCars cars(100);
    for (auto _ : state) cars.particlesPlain();
    if (cars.cars.size() != 100 || cars.emitters() != 100 * 4 * 5)
        state.SkipWithError("not every car made its rim sparks and ground emitters");
    if (!cars.sameParticleWork()) state.SkipWithError("the plain loop switched the emitters differently");
    state.counters["emitters"] = cars.emitters();
}

void BM_CarsLod(benchmark::State& state) {
    FullCars cars(100);
    for (auto _ : state) cars.lodModules();
    if (!cars.sameLodWork()) state.SkipWithError("the plain loop found other levels, or a band was never reached");
    state.counters["cars"] = static_cast<double>(cars.lods().size());
}

void BM_CarsLodAnchor(benchmark::State& state) {
    FullCars cars(100);
    // The list of levels is built and freed in every iteration, and that is part of the anchor's
    // time.
    for (auto _ : state) benchmark::DoNotOptimize(cars.lodPlain().data());
    if (!cars.sameLodWork()) state.SkipWithError("the plain loop found other levels, or a band was never reached");
    state.counters["cars"] = static_cast<double>(cars.lods().size());
}

void BM_CarsAudioAnchor(benchmark::State& state) {
    Cars cars(100);
    // Revs and throttle are never changed here, so the sources keep the values from the setup
    // ticks and the engine's own work remains.
    for (auto _ : state) platform::AudioEngine::instance().update(1.0f / 60.0f);
    if (cars.sources() != 800) state.SkipWithError("not every car made its eight engine loops");
    state.counters["sources"] = cars.sources();
}

// All of these report in microseconds because the summary takes each stored time as us. Another
// unit here would make the printed figures and their comparison with the targets wrong.
BENCHMARK(BM_SkidmarkRingRebuild)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SkidmarkRingAnchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsAudioUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsAudioModules)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsAudioModulesAnchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsAudioAnchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsParticles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsParticlesAnchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsLod)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CarsLodAnchor)->Unit(benchmark::kMicrosecond);

// Keeps each run's mean time per iteration (us) for the summary.
class Collect : public benchmark::ConsoleReporter {
public:
    // Prints the usual table first, then stores the times. A run that ended in an error is left
    // out, so main prints no ratio from it. Names are stored as reported; a benchmark given an Arg
    // would carry a suffix and no longer match main's lookups.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred && run.iterations > 0)
                figures()[run.benchmark_name()] = run.GetAdjustedRealTime(); // in the run's unit (us)
    }
};

} // namespace

int main(int argc, char** argv) {
    platform::Resources::setDataRoot(GAME_DEFAULT_DATA_DIR);
    platform::Log::setConsoleEnabled(false);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& f = figures();
    // The lookups give 0 for whatever was filtered out or failed, and each line below is printed
    // only when both its sides are above 0, which also keeps the divisions valid.
    const double ring = f["BM_SkidmarkRingRebuild"], ringAnchor = f["BM_SkidmarkRingAnchor"];
    const double cars = f["BM_CarsAudioUpdate"], carsAnchor = f["BM_CarsAudioAnchor"];
    const double modules = f["BM_CarsAudioModules"], modulesAnchor = f["BM_CarsAudioModulesAnchor"];
    const double particles = f["BM_CarsParticles"], particlesAnchor = f["BM_CarsParticlesAnchor"];
    const double lod = f["BM_CarsLod"], lodAnchor = f["BM_CarsLodAnchor"];
    std::printf("\n");
    if (cars > 0 && carsAnchor > 0)
        std::printf("audio of 100 cars with the engine's update: %.1f us, engine update alone %.1f us, ratio %.2f\n", cars,
                    carsAnchor, cars / carsAnchor);
    if (particles > 0 && particlesAnchor > 0)
        std::printf("particle modules of 100 cars: %.1f us, plain loop %.1f us, ratio %.2f\n", particles,
                    particlesAnchor, particles / particlesAnchor);
    if (lod > 0 && lodAnchor > 0)
        std::printf("level of detail of 100 cars: %.1f us, plain loop %.1f us, ratio %.2f\n", lod, lodAnchor,
                    lod / lodAnchor);
    if (ring > 0 && ringAnchor > 0)
        std::printf("skid-mark ring rebuild (1,024 sections): %.1f us (target <= 100 us), anchor %.1f us, ratio %.2f\n",
                    ring, ringAnchor, ring / ringAnchor);
    // A ratio of 1 means the modules cost no more than the bare arithmetic on the same sources;
    // what lies above it is their overhead. Missing the target is visible only in this line, as
    // the program still returns 0.
    if (modules > 0 && modulesAnchor > 0)
        std::printf("audio modules of 100 cars: %.1f us (target <= 1000 us), plain loop %.1f us, ratio %.2f\n", modules,
                    modulesAnchor, modules / modulesAnchor);
    return 0;
}
