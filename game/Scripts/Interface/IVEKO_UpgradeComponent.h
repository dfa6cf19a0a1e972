#pragma once
// An upgrade item or manager below a car; initialised by the car after every
// module.

class VEKO_CarController;

class IVEKO_UpgradeComponent {
public:
    virtual ~IVEKO_UpgradeComponent() = default;
    virtual void Initialize(VEKO_CarController* connectedCarController) = 0;
};
