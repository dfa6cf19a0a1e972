/*
 * Turns a tap on a door's icon into a door movement, shared with the room when the car is
 * networked. onFrame finds the tapped icon and RequestToggle either sends an RPC or toggles at
 * once; both ways end in ToggleDoor, which flips the state and starts Animate. The closed pose has
 * to be captured before a door first moves. Incoming calls are heard only after NetworkedView has
 * registered the handler, which onStart brings about through IsRemoteCopy.
 */
#include "OpenDoor.h"

#include "Inputs/VEKO_WorldTap.h"

#include "platform/core/Layers.h"
#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/time/Time.h"

#include <algorithm>

void OpenDoor::InitializeDoors() {
    // A second capture could record a door that is already open or moving as closed.
    if (isInitialized) return;
    isInitialized = true;
    for (DoorData& d : doors) {
        const platform::Object* door = d.door.get();
        if (!door) continue;
        d.closedRotation = door->localRotation();
        d.openRotation = platform::Quat::euler(d.openEuler);
        if (d.usePosition) d.closedPosition = door->localPosition();
    }
}

platform::NetworkedObject* OpenDoor::Networked() {
    // Asked every frame: the search of the car's components runs again only
    // when the chain above the door gained or lost a component or a parent.
    if (platform::NetworkedObject* found = m_networked.get()) return found;
    // Folds the address and component count of each object up the parent chain into one number,
    // which is cheaper to compare than repeating the component search.
    size_t chain = 0;
    for (const platform::Object* o = &object(); o; o = o->parent())
        chain = chain * 31 + o->componentCount() + reinterpret_cast<uintptr_t>(o);
    // The separate flag is needed because no value of m_chainSeen can stand for "not searched
    // yet".
    if (m_networkedSought && chain == m_chainSeen) return nullptr;
    m_networkedSought = true;
    m_chainSeen = chain;
    m_networked = getComponentInParent<platform::NetworkedObject>();
    return m_networked.get();
}

platform::NetworkedView& OpenDoor::NetworkedView() {
    platform::NetworkedView* view = nullptr;
    if (auto* networked = Networked()) view = networked->view();
    if (!view) {
        // Created on first need and then kept, so callers always get a usable view and repeated
        // calls do not add handlers to new ones.
        if (!m_offline) m_offline = std::make_unique<platform::OfflineView>();
        view = m_offline.get();
    }
    // Registers once per view. When a networked view takes over from the offline one, the pointer
    // differs and the handler is added there too.
    if (view != m_handlersOn) {
        m_handlersOn = view;
        // The view may outlive this component: the handler holds a checked handle.
        const platform::Ref<OpenDoor> self(this);
        view->addRpcHandler(RPC_TOGGLE_DOOR, {platform::NetType::Int}, [self](const platform::NetCall& call) {
            if (OpenDoor* door = self.get()) door->RPC_ToggleDoor(call.args[0].asInt(-1), call.sender);
        });
    }
    return *view;
}

bool OpenDoor::IsRemoteCopy() {
    platform::NetworkedView& view = NetworkedView();
    // Outside a room the car counts as local, whatever isMine says.
    return view.inRoom() && !view.isMine();
}

void OpenDoor::RequestToggle(int index) {
    if (!ValidIndex(index)) return;
    platform::NetworkedView& view = NetworkedView();
    // In a room the door is not toggled here as well: the change comes through RPC_ToggleDoor, and
    // doing both would flip it twice on a sender that receives its own call.
    if (view.inRoom() && view.viewId() > 0)
        view.rpc(RPC_TOGGLE_DOOR, platform::NetTarget::AllBuffered, {platform::NetValue(static_cast<int32_t>(index))});
    else
        ToggleDoor(index);
}

void OpenDoor::RPC_ToggleDoor(int index, int senderActor) {
    platform::NetworkedView& view = NetworkedView();
    // The sender is checked only when the owner is known, that is, when the owner number is above
    // 0.
    if (view.inRoom() && view.ownerActor() > 0 && senderActor != view.ownerActor()) {
        platform::Log::warning("OpenDoor: RPC_ToggleDoor from actor " + std::to_string(senderActor) +
                               ", who does not own the car, ignored");
        return;
    }
    InitializeDoors();
    if (!ValidIndex(index)) {
        platform::Log::warning("OpenDoor: RPC_ToggleDoor for door " + std::to_string(index) + " of " +
                               std::to_string(doors.size()) + " ignored");
        return;
    }
    ToggleDoor(index);
}

void OpenDoor::ToggleDoor(int index) {
    if (!ValidIndex(index)) return;
    DoorData& d = doors[static_cast<size_t>(index)];
    // The state flips even if the door object is gone, so isOpen keeps following the calls.
    d.isOpen = !d.isOpen;
    // Two animations would otherwise write to the same door in turn. The new one starts from the
    // current pose, so a half-open door turns back from where it is.
    if (d.doorCoroutine) stopRoutine(d.doorCoroutine);
    d.doorCoroutine = 0;
    if (!d.door) return;
    d.doorCoroutine = startRoutine(Animate(index));
}

platform::Routine OpenDoor::Animate(int index) {
    // The door list is template data and never resized while the car lives.
    DoorData& d = doors[static_cast<size_t>(index)];
    platform::Object* door = d.door.get();
    if (!door) co_return;
    const platform::Quat startRotation = door->localRotation();
    const platform::Vec3 startPosition = door->localPosition();
    const platform::Quat endRotation = d.isOpen ? d.openRotation : d.closedRotation;
    const platform::Vec3 endPosition = d.isOpen ? d.openPosition : d.closedPosition;
    float t = 0.0f;
    while (t < 1.0f) {
        // The movement takes about 1 / speed seconds: with speed 2 and frames of 0.125 s, t grows
        // by 0.25 and reaches 1 in four steps.
        t += platform::Time::deltaTime() * speed;
        // Looked up again after each wait, since the door may be destroyed between frames.
        door = d.door.get();
        if (!door) co_return;
        door->setLocalRotation(platform::Quat::slerp(startRotation, endRotation, t));
        if (d.usePosition) door->setLocalPosition(platform::Vec3::lerp(startPosition, endPosition, t));
        co_await platform::NextFrame{};
    }
    // The last step can carry t past 1, for example from 0.9 to 1.15, so the end pose is set
    // exactly.
    if ((door = d.door.get())) {
        door->setLocalRotation(endRotation);
        if (d.usePosition) door->setLocalPosition(endPosition);
    }
    // Cleared so that the next toggle does not try to stop a routine that has already ended.
    d.doorCoroutine = 0;
}

void OpenDoor::onCreate() { InitializeDoors(); }

void OpenDoor::onStart() {
    InitializeDoors();
    // Only the owner may toggle the doors, so the icons are hidden on everyone else's copy.
    if (!IsRemoteCopy()) return;
    for (DoorData& d : doors)
        if (platform::Object* icon = d.doorIcon.get()) icon->setActive(false);
}

void OpenDoor::onFrame() {
    if (IsRemoteCopy()) return;
    platform::Camera* camera = platform::Camera::main();
    if (!camera) return;
    // Copying the camera's rotation keeps each visible icon parallel to the screen.
    for (DoorData& d : doors)
        if (platform::Object* icon = d.doorIcon.get(); icon && icon->activeInHierarchy())
            icon->setRotation(camera->object().rotation());

    // A tap on the HUD or a map over the car is the interface's, not the door's.
    platform::Vec2 pointer;
    if (!VEKO_WorldTap::PressThisFrame(pointer) || !object().scene()) return;
    platform::RaycastHit hit;
    const platform::Ray ray = camera->screenPointToRay(platform::Vec3(pointer.x, pointer.y, 0.0f));
    // Icons carry triggers that touch nothing, so taps are the only thing that finds them.
    if (!platform::PhysicsWorld::of(*object().scene())
             .raycast(ray, hit, platform::math::INF, platform::Layers::kDefaultRaycastMask,
                      platform::TriggerInteraction::Collide))
        return;
    const platform::Object* hitObject = hit.object();
    // The hit must be the icon object itself; a collider on a child of the icon does not match.
    for (size_t i = 0; i < doors.size(); ++i)
        if (hitObject && doors[i].doorIcon.get() == hitObject) {
            RequestToggle(static_cast<int>(i));
            return; // one door per press
        }
}

// The closed pose, the open state and the running routine are left out, because they are set at
// run time.
PLATFORM_REGISTER_STRUCT(OpenDoor::DoorData) {
    using D = OpenDoor::DoorData;
    t.field("name", &D::name);
    t.field("door", &D::door);
    t.field("doorIcon", &D::doorIcon);
    t.field("openEuler", &D::openEuler);
    t.field("usePosition", &D::usePosition);
    t.field("openPosition", &D::openPosition);
}

PLATFORM_REGISTER_COMPONENT(OpenDoor, platform::Component) {
    t.field("doors", &OpenDoor::doors);
    t.field("speed", &OpenDoor::speed);
}
