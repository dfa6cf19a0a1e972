#pragma once
// A drivetrain stage that takes torque from the stage before it (clutch,
// gearbox, differential). VEKO_Event_Output dispatches to this.

struct VEKO_Output;

class IVEKO_OutputReceiver {
public:
    virtual ~IVEKO_OutputReceiver() = default;
    virtual void ReceiveOutput(VEKO_Output& output) = 0;
};
