#include "Upgrades/VEKO_VehicleUpgrade_Brake.h"

#include "Vehicle/VEKO_Axle.h"
#include "Vehicle/VEKO_Axles.h"
#include "Vehicle/VEKO_CarController.h"

#include "platform/core/TypeRegistry.h"

bool VEKO_VehicleUpgrade_Brake::HasTarget() {
    VEKO_CarController* car = CarController();
    VEKO_Axles* axles = car ? car->AxleManager() : nullptr;
    return axles && !axles->Axles().empty() && car->FrontAxle();
}
float VEKO_VehicleUpgrade_Brake::ReadAuthored() { return CarController()->FrontAxle()->maxBrakeTorque; }
void VEKO_VehicleUpgrade_Brake::Write(float value) {
    for (const platform::Ref<VEKO_Axle>& axle : CarController()->AxleManager()->Axles())
        if (VEKO_Axle* a = axle.get()) a->maxBrakeTorque = value;
}
void VEKO_VehicleUpgrade_Brake::WriteRestored(float value) {
    VEKO_CarController* car = CarController();
    if (VEKO_Axle* front = car->FrontAxle()) front->maxBrakeTorque = value;
    if (VEKO_Axle* rear = car->RearAxle()) rear->maxBrakeTorque = value;
}
const char* VEKO_VehicleUpgrade_Brake::MissingMessage() const {
    return "Axles couldn't found in your vehicle. VEKO_VehicleUpgrade_Brake needs it to upgrade the brake level.";
}

PLATFORM_REGISTER_COMPONENT(VEKO_VehicleUpgrade_Brake, VEKO_VehicleUpgrade_Stat) {}
