#pragma once
// A platform that travels up until the upper corner of its collider reaches
// `topPoint`, waits, travels back to where it started, waits, forever.
// Positions are world metres; waits are scaled time. Without a top point or
// a collider it logs the error and stays where it is.

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Vec3.h"

class container_move : public platform::Component {
    PLATFORM_COMPONENT(container_move)
public:
    static constexpr float kArriveDistance = 0.01f; // m: closer than this snaps onto the end

    platform::Ref<platform::Object> topPoint; // where the platform's upper corner goes
    float moveSpeed = 2.0f;    // m/s
    float waitAtTop = 1.0f;    // s
    float waitAtBottom = 1.0f; // s

    platform::Vec3 startPosition; // m, at first start
    platform::Vec3 topPosition;   // m, at first start
    bool IsMoving() const { return m_cycle != 0; }

protected:
    void onStart() override;

private:
    platform::Routine Cycle();

    platform::RoutineId m_cycle = 0;
};
