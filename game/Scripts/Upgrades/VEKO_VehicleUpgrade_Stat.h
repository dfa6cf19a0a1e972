#pragma once
// Base of the four performance items: one car parameter raised in five
// equal steps from its authored value. value = authored + (authored ×
// efficiency − authored) × level / 5, always from the authored value, so
// applying a level twice never compounds. The authored value is captured on
// first use (a value of 0 or below means not yet captured).

#include "Base/VEKO_Component.h"

class VEKO_VehicleUpgrade_Stat : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_VehicleUpgrade_Stat)
public:
    static constexpr int kMaxLevel = 5;

    void Reload() {}
    int Level() const { return level; }
    // Values above 5 are ignored (the level stays).
    void SetLevel(int value);
    // Apply the current level to the car.
    void Initialize() { UpdateStats(); }
    using VEKO_Component::Initialize; // the car's, beside it
    void UpdateStats();
    // Level 0 and the authored value back.
    void Restore();
    float DefaultValue() const { return defaultValue; }

    float efficiency = 1.0f; // multiplier at level 5

protected:
    // False (after the item's error is logged) when the car part is missing.
    virtual bool HasTarget() = 0;
    virtual float ReadAuthored() = 0;
    virtual void Write(float value) = 0;
    // What Restore writes; the brake item touches only the front and rear axles.
    virtual void WriteRestored(float value) { Write(value); }
    virtual const char* MissingMessage() const = 0;
    // Disables the item with its error when the car part is gone.
    bool CheckTarget();

    int level = 0;
    float defaultValue = -1.0f;
};
