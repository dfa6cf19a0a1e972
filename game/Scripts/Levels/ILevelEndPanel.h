#pragma once
// What the countdown and checkpoint levels end through: the single-player
// controller's finish and failed panels. Both return whether a panel is now
// shown.

class ILevelEndPanel {
public:
    virtual ~ILevelEndPanel() = default;
    virtual bool ShowLevelFinish(int stars, int incomeValue, int bonusValue) = 0;
    virtual bool ShowLevelFailed() = 0;
};
