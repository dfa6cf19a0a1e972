/*
 * Records where the object sits in each source's local frame, then rebuilds a world pose from
 * those offsets in the late frame update. takeOffset does the recording, for a new source and
 * again on activate; apply turns the offsets into a weighted pose and moves the object. Indices
 * refer to positions in m_sources.
 */
#include "platform/physics/ParentConstraint.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"

#include <algorithm>

namespace platform {

// With an unrotated source at x = 10 and the object at x = 12 the offset is 2; when the source
// moves to 15, apply puts the object at 17. If the source or the object is missing, the entry
// keeps the offsets it had.
void ParentConstraint::takeOffset(Entry& entry) const {
    const Object* source = entry.source.sourceTransform.get();
    if (!source || !hasObject()) return;
    const Quat inverse = Quat::inverse(source->rotation());
    entry.translationOffset = inverse * (object().position() - source->position());
    entry.rotationOffset = inverse * object().rotation();
}

int ParentConstraint::addSource(const ConstraintSource& source) {
    Entry entry{source, {}, Quat::identity()};
    takeOffset(entry);
    m_sources.push_back(entry);
    return sourceCount() - 1;
}

void ParentConstraint::removeSource(int index) {
    if (!valid(index)) {
        Log::warning("ParentConstraint: no source " + std::to_string(index) + " to remove");
        return;
    }
    // Later sources move down by one, so indices kept by callers become stale.
    m_sources.erase(m_sources.begin() + index);
}

ConstraintSource ParentConstraint::getSource(int index) const { return valid(index) ? m_sources[index].source : ConstraintSource{}; }

void ParentConstraint::setSources(const std::vector<ConstraintSource>& sources) {
    m_sources.clear();
    for (const ConstraintSource& s : sources) addSource(s);
}

Vec3 ParentConstraint::getTranslationOffset(int index) const { return valid(index) ? m_sources[index].translationOffset : Vec3(); }

Quat ParentConstraint::getRotationOffset(int index) const {
    return valid(index) ? m_sources[index].rotationOffset : Quat::identity();
}

void ParentConstraint::setTranslationOffset(int index, const Vec3& offset) {
    if (valid(index)) m_sources[index].translationOffset = offset;
}

void ParentConstraint::setRotationOffset(int index, const Quat& offset) {
    // Normalised so that the products and slerps in apply work on unit quaternions.
    if (valid(index)) m_sources[index].rotationOffset = offset.normalized();
}

void ParentConstraint::activate() {
    for (Entry& e : m_sources) takeOffset(e);
    constraintActive = true;
}

void ParentConstraint::apply() {
    if (!hasObject()) return;
    Vec3 position;
    Quat rotation = Quat::identity();
    float total = 0.0f;
    for (const Entry& e : m_sources) {
        const Object* source = e.source.sourceTransform.get();
        // Negative weights count as zero; otherwise they could cancel the total that is divided by
        // below.
        const float w = std::max(0.0f, e.source.weight);
        if (!source || w <= 0.0f) continue;
        const Quat sourceRotation = source->rotation();
        const Vec3 p = source->position() + sourceRotation * e.translationOffset;
        const Quat q = sourceRotation * e.rotationOffset;
        total += w;
        // Running weighted mean: positions 0 and 4 with weights 1 and 3 give 0, then 0 + 4 * 3/4 =
        // 3.
        position = position + (p - position) * (w / total);
        // For the first counted source total equals w, so its rotation is taken as it is instead
        // of being blended with the identity.
        rotation = total == w ? q : Quat::slerp(rotation, q, w / total);
    }
    // With no usable source the object keeps its pose rather than jumping to the origin.
    if (total <= 0.0f) return;
    const float blend = std::clamp(weight, 0.0f, 1.0f);
    Object& o = object();
    if (blend >= 1.0f) {
        // Fully held, as parts riding a car are every frame: no blend to work out.
        o.setPositionAndRotation(position, rotation);
        return;
    }
    o.setPositionAndRotation(Vec3::lerp(o.position(), position, blend), Quat::slerp(o.rotation(), rotation, blend));
}

void ParentConstraint::onLateFrame() {
    // Must come before activate(), which sets constraintActive and would switch a disabled
    // constraint back on.
    if (!constraintActive) return;
    if (!locked) activate();
    apply();
}

PLATFORM_REGISTER_STRUCT(ConstraintSource) {
    t.field("sourceTransform", &ConstraintSource::sourceTransform);
    t.field("weight", &ConstraintSource::weight);
}

PLATFORM_REGISTER_STRUCT(ParentConstraint::Entry) {
    t.field("source", &ParentConstraint::Entry::source);
    t.field("translationOffset", &ParentConstraint::Entry::translationOffset);
    t.field("rotationOffset", &ParentConstraint::Entry::rotationOffset);
}

PLATFORM_REGISTER_COMPONENT(ParentConstraint, Component) {
    t.field("constraintActive", &ParentConstraint::constraintActive);
    t.field("locked", &ParentConstraint::locked);
    t.field("weight", &ParentConstraint::weight);
    // Bound to the vector itself, not to setSources, so offsets are not retaken through this
    // field.
    t.field("sources", &ParentConstraint::m_sources);
}

} // namespace platform
