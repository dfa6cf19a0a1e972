#pragma once
// The player-car spawner of the driving scenes. At creation it picks the
// stored car by name ("SelectedVehicleName") from VEKO_DemoVehicles and
// creates it at the object tagged "SpawnPoint" (yaw only, controllable,
// engine running), registers it as the player's car and hands it to the
// player camera. Its operations, bound to buttons, respawn the car, restart
// the scene and quit. With "IsMultiplayer" stored as 1 and the lobby manager
// in a room, the car is a networked one at the local actor's spawn point.

#include "Base/VEKO_GenericComponent.h"

#include "platform/core/Object.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

#include <string>
#include <vector>

class VEKO_CarController;

class VEKO_Demo : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_Demo)
public:
    void SelectVehicle(int index) { selectedVehicleIndex = index; }
    void RespawnLocal();
    void RespawnPhoton();
    void RestartScene();
    void Quit();

    // Index of the template named name in the car list; 0 for an empty or unknown name.
    static int IndexOfVehicle(const std::string& name);
    // Rotation about y only (x and z dropped, renormalised); identity when nothing is left.
    static platform::Quat YawOnly(const platform::Quat& rotation);
    // 0-based spawn point of a 1-based actor number over count points; -1 without points.
    static int SpawnPointIndexForActor(int actorNumber, int count);

    int selectedVehicleIndex = 0;
    std::string selectedCarNameKey = "SelectedVehicleName";
    std::vector<platform::Ref<platform::Object>> spawnPoints; // online, one per actor slot
    platform::Ref<platform::Object> spawnPointLocal;          // offline, the "SpawnPoint" object

protected:
    void onCreate() override;

private:
    VEKO_CarController* Spawn();
    VEKO_CarController* SpawnPhoton();
    void Reposition(VEKO_CarController& car, const platform::Object& point);
    void TargetCamera(VEKO_CarController* car);
};
