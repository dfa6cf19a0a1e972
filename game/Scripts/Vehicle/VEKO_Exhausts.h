#pragma once
// The car's exhausts add-on: gathers every tailpipe (VEKO_Exhaust) below it,
// inactive ones included, when it is created.

#include "Base/VEKO_Component.h"

#include "platform/base/Ref.h"

#include <vector>

class VEKO_Exhaust;

class VEKO_Exhausts : public VEKO_Component {
    PLATFORM_COMPONENT(VEKO_Exhausts)
public:
    int executionPriority() const override { return -5; }
    void Reload() {}

    // The first exhaust's pop flag: 1 popping, 0 not, -1 without an exhaust.
    int FirstExhaustPopping() const;
    const std::vector<platform::Ref<VEKO_Exhaust>>& Exhaust() const { return exhausts; }

    std::vector<platform::Ref<VEKO_Exhaust>> exhausts;

protected:
    void OnCreate() override;
};
