// A body's mass from code and from data: impossible values are refused with
// a log line instead of being clamped into a body that launches or NaNs.

#include "TestRuntime.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Rigidbody.h"

#include <cmath>
#include <memory>

namespace {

using platform::Rigidbody;

class RigidbodyMassTest : public testing_support::RuntimeTest {};

TEST_F(RigidbodyMassTest, ImpossibleMassesFromCodeKeepTheBodysMass) {
    Rigidbody* body = runtime->createObject("Body")->addComponent<Rigidbody>();
    body->setMass(80.0f);
    for (float bad : {0.0f, -3.0f, std::nanf(""), INFINITY}) {
        log.clear();
        body->setMass(bad);
        EXPECT_EQ(body->mass(), 80.0f);
        EXPECT_EQ(log.count(platform::LogLevel::Warning), 1u);
    }
}

// Data is read into a component before it is on an object: the refusal must
// not reach for the object, and marks the body rejected for whoever spawns it.
TEST_F(RigidbodyMassTest, ImpossibleMassesFromDataMarkTheBodyRejected) {
    const platform::Json cases[] = {0, -1, "heavy", 1e30, nullptr};
    for (const platform::Json& mass : cases) {
        SCOPED_TRACE(mass.dump());
        auto component = platform::TypeRegistry::instance().createComponent("Rigidbody");
        ASSERT_NE(component, nullptr);
        platform::LoadContext ctx;
        ctx.file = "Car.json";
        ctx.path = "components[0]";
        log.clear();
        platform::TypeRegistry::instance().loadComponentFields(*component, platform::Json{{"type", "Rigidbody"}, {"mass", mass}}, ctx);
        const auto& body = static_cast<const Rigidbody&>(*component);
        EXPECT_TRUE(body.massRejected());
        EXPECT_TRUE(std::isfinite(body.mass()) && body.mass() > 0.0f);
        EXPECT_EQ(log.count(platform::LogLevel::Error), 1u);
    }
    auto component = platform::TypeRegistry::instance().createComponent("Rigidbody");
    platform::LoadContext ctx;
    platform::TypeRegistry::instance().loadComponentFields(*component, platform::Json{{"type", "Rigidbody"}, {"mass", 1200}}, ctx);
    EXPECT_FALSE(static_cast<const Rigidbody&>(*component).massRejected());
    EXPECT_EQ(static_cast<const Rigidbody&>(*component).mass(), 1200.0f);
}

} // namespace
