/*
 * Connects raisers and subscribers through static members alone, so no VEKO_Events object has to
 * exist. An event consists of three parts that must agree on their argument types: a handler
 * alias, the static event that holds the subscribers, and an Event_ function that raises it. The
 * Event_ functions add no checks or state; what the raiser passes is what the handlers get.
 */
#pragma once
// Twelve process-wide vehicle events through which the framework's parts
// learn about each other without holding references. Raisers call the
// handlers subscribed at that moment, in subscription order.

#include "platform/core/Event.h"

#include <string>

namespace platform {
// Forward declarations are enough because the events carry these types by pointer or reference,
// which keeps the vehicle, camera and physics headers out of this widely shared one.
struct Collision;
}

class VEKO_CarController;
class VEKO_Camera;
class VEKO_UIManager;

class VEKO_Events {
public:
    using onVEKOSpawned = platform::Event<VEKO_CarController*>::Handler;
    using onVEKODestroyed = platform::Event<VEKO_CarController*>::Handler;
    using onVEKOAISpawned = platform::Event<VEKO_CarController*>::Handler;
    using onVEKOAIDestroyed = platform::Event<VEKO_CarController*>::Handler;
    using onVEKOCollision = platform::Event<VEKO_CarController*, const platform::Collision&>::Handler;
    using onVEKOCameraSpawned = platform::Event<VEKO_Camera*>::Handler;
    using onVEKOUISpawned = platform::Event<VEKO_UIManager*>::Handler;
    using onVEKOUIDestroyed = platform::Event<VEKO_UIManager*>::Handler;
    using onVEKOUIInformer = platform::Event<const std::string&>::Handler;
    using onBehaviorChanged = platform::Event<>::Handler;
    using onVehicleChanged = platform::Event<>::Handler;
    using onVehicleChangedToVehicle = platform::Event<VEKO_CarController*>::Handler;

    // Inline static members give the whole program one copy of each event without a definition in
    // a source file. They live until the program ends, so subscriptions are not tied to the
    // lifetime of a scene.
    static inline platform::Event<VEKO_CarController*> OnVEKOSpawned;
    static inline platform::Event<VEKO_CarController*> OnVEKODestroyed;
    static inline platform::Event<VEKO_CarController*> OnVEKOAISpawned;
    static inline platform::Event<VEKO_CarController*> OnVEKOAIDestroyed;
    // The collision travels by reference, so a handler that needs its data later should copy the
    // values it wants.
    static inline platform::Event<VEKO_CarController*, const platform::Collision&> OnVEKOCollision;
    static inline platform::Event<VEKO_Camera*> OnVEKOCameraSpawned;
    static inline platform::Event<VEKO_UIManager*> OnVEKOUISpawned;
    static inline platform::Event<VEKO_UIManager*> OnVEKOUIDestroyed;
    static inline platform::Event<const std::string&> OnVEKOUIInformer;
    static inline platform::Event<> OnBehaviorChanged;
    static inline platform::Event<> OnVehicleChanged;
    static inline platform::Event<VEKO_CarController*> OnVehicleChangedToVehicle;

    static void Event_OnVEKOSpawned(VEKO_CarController* veko) { OnVEKOSpawned.raise(veko); }
    static void Event_OnVEKODestroyed(VEKO_CarController* veko) { OnVEKODestroyed.raise(veko); }
    static void Event_OnVEKOAISpawned(VEKO_CarController* AI) { OnVEKOAISpawned.raise(AI); }
    static void Event_OnVEKOAIDestroyed(VEKO_CarController* AI) { OnVEKOAIDestroyed.raise(AI); }
    static void Event_OnVEKOCollision(VEKO_CarController* veko, const platform::Collision& collision) {
        OnVEKOCollision.raise(veko, collision);
    }
    static void Event_OnVEKOCameraSpawned(VEKO_Camera* cam) { OnVEKOCameraSpawned.raise(cam); }
    static void Event_OnVEKOUISpawned(VEKO_UIManager* UI) { OnVEKOUISpawned.raise(UI); }
    static void Event_OnVEKOUIDestroyed(VEKO_UIManager* UI) { OnVEKOUIDestroyed.raise(UI); }
    static void Event_OnVEKOUIInformer(const std::string& info) { OnVEKOUIInformer.raise(info); }
    static void Event_OnBehaviorChanged() { OnBehaviorChanged.raise(); }
    // Raises the event without an argument and nothing else. Subscribers that want the car listen
    // to OnVehicleChangedToVehicle, which has to be raised separately.
    static void Event_OnVehicleChanged() { OnVehicleChanged.raise(); }
    static void Event_OnVehicleChangedToVehicle(VEKO_CarController* carController) {
        OnVehicleChangedToVehicle.raise(carController);
    }

    // Drops every handler of every event (test fixtures).
    static void ResetAll();
};
