#pragma once
// A car's openable parts (doors, hood, trunk): tapping a part's floating
// icon opens or closes it with a short animation. On an online car a tap
// goes out as the buffered remote call "RPC_ToggleDoor" (the door's index),
// so every player, later joiners too, sees the same doors; offline it
// toggles at once. On another player's copy of a car the icons are hidden
// and taps do nothing, but the owner's calls still move the doors.
//
// Rotations are local; Euler angles in degrees apply z, then x, then y.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"
#include "platform/net/NetworkedView.h"
#include "platform/time/Routine.h"

#include <memory>
#include <string>
#include <vector>

class OpenDoor : public platform::Component {
    PLATFORM_COMPONENT(OpenDoor)
public:
    static constexpr const char* RPC_TOGGLE_DOOR = "RPC_ToggleDoor";

    struct DoorData {
        std::string name;                      // label
        platform::Ref<platform::Object> door;     // the moving part
        platform::Ref<platform::Object> doorIcon; // its tap icon (needs a collider)
        platform::Vec3 openEuler;                  // degrees, local rotation when open
        platform::Quat closedRotation = platform::Quat::identity(); // taken at initialisation
        platform::Quat openRotation = platform::Quat::identity();   // from openEuler
        bool usePosition = false;                  // the part also slides
        platform::Vec3 openPosition;               // local, m
        platform::Vec3 closedPosition;             // local, m, taken at initialisation
        bool isOpen = false;                       // current target state
        platform::RoutineId doorCoroutine = 0;     // running animation, 0 for none
    };

    std::vector<DoorData> doors;
    float speed = 6.0f; // animation progress per second (1/6 s per move)
    bool isInitialized = false;

    // Takes the closed poses once.
    void InitializeDoors();
    // What a tap on the icon of door index does: a remote call on an online
    // car, else the toggle at once. Out-of-range indices are ignored.
    void RequestToggle(int index);
    // Flips the door's target state and animates from wherever it is now.
    void ToggleDoor(int index);
    // Handler of the remote call; ignores out-of-range indices and calls from
    // anyone but the car's owner.
    void RPC_ToggleDoor(int index, int senderActor);

    // The view this car's calls go through (an offline one when the car is
    // not networked).
    platform::NetworkedView& NetworkedView();
    // Another player's copy of an online car.
    bool IsRemoteCopy();

    void onCreate() override;
    void onStart() override;
    void onFrame() override;

private:
    platform::Routine Animate(int index);
    bool ValidIndex(int index) const { return index >= 0 && index < static_cast<int>(doors.size()); }

    platform::NetworkedObject* Networked();

    std::unique_ptr<platform::OfflineView> m_offline;
    platform::Ref<platform::NetworkedObject> m_networked;
    bool m_networkedSought = false;
    size_t m_chainSeen = 0; // the components and parents above the door when last sought
    platform::NetworkedView* m_handlersOn = nullptr;
};
