#pragma once
// A car module as the car sees it at creation: the car hands itself to every
// module below it, inactive ones included, before any module first starts.

class VEKO_CarController;

class IVEKO_Component {
public:
    virtual ~IVEKO_Component() = default;
    virtual void Initialize(VEKO_CarController* connectedCarController) = 0;
};
