/*
 * Walks the car through the course one circle at a time. onCreate collects the tagged object's
 * children and leaves only the first on; CheckpointCircle then calls OnCheckpointReached, which
 * accepts only the current circle, fades it out, switches on the next and tells CheckpointManager
 * to start a new segment.
 */
#include "CheckpointLevel.h"

#include "CheckpointManager.h"

#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/math/Scalar.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"
#include "platform/time/Time.h"

#include <algorithm>

using platform::Color;
using platform::Object;
using platform::Ref;

namespace {
void Tint(const std::vector<Ref<platform::Renderer>>& renderers, const Color& colour) {
    for (const Ref<platform::Renderer>& ref : renderers)
        if (platform::Renderer* renderer = ref.get())
            for (platform::Material* material : renderer->materials())
                if (material) material->setColor(colour);
}
} // namespace

void CheckpointLevel::onCreate() {
    Object* course = platform::Runtime::current().findWithTag(kCourseTag);
    if (!course) return;
    checkpointCircle.clear();
    for (size_t i = 0; i < course->childCount(); ++i) checkpointCircle.emplace_back(course->child(i));
    if (checkpointCircle.empty()) return;
    currentCheckpointIndex = 0;
    // Later circles stay off until the one before them is reached.
    for (size_t i = 0; i < checkpointCircle.size(); ++i)
        if (Object* circle = checkpointCircle[i].get()) circle->setActive(i == 0);
}

void CheckpointLevel::OnCheckpointReached(Object& circle) {
    // The last child is excluded: with three circles, indices 0 and 1 are handled here and the
    // index stops at 2.
    const int last = CircleCount() - 1;
    if (checkpointCircle.empty() || currentCheckpointIndex >= last) return;
    // Also rejects a repeat entry into a circle that is still fading, because the index has
    // already moved on.
    if (checkpointCircle[currentCheckpointIndex].get() != &circle) return;
    startRoutine(FadeOut(Ref<Object>(&circle)));
    // Advanced before CheckpointAddTime, which reads this index for the passed counter.
    ++currentCheckpointIndex;
    if (Object* next = checkpointCircle[currentCheckpointIndex].get()) next->setActive(true);
    if (CheckpointManager* manager = checkpointManager.get()) manager->CheckpointAddTime();
}

platform::Routine CheckpointLevel::FadeOut(Ref<Object> circle) {
    // Held as references and looked up again on each tint, since the routine spans several frames.
    std::vector<Ref<platform::Renderer>> renderers;
    if (Object* o = circle.get())
        for (platform::Renderer* renderer : o->getComponentsInChildren<platform::Renderer>(true)) renderers.emplace_back(renderer);
    if (renderers.empty()) {
        if (Object* o = circle.get()) o->setActive(false);
        co_return;
    }
    Tint(renderers, Color::white());
    float elapsed = 0.0f;
    while (elapsed < kFadeTime) {
        elapsed += platform::Time::deltaTime();
        // Alpha falls linearly: 0.03 s of 0.15 s gives 0.8, and the clamp keeps a long last frame
        // from going below 0.
        Tint(renderers, Color(1, 1, 1, 1.0f - platform::math::clamp01(elapsed / kFadeTime)));
        co_await platform::NextFrame{};
    }
    if (Object* o = circle.get()) o->setActive(false);
}

PLATFORM_REGISTER_COMPONENT(CheckpointLevel, platform::Component) {
    t.field("checkpointManager", &CheckpointLevel::checkpointManager);
}
