#pragma once
// Keeps its object at a fixed pose relative to one or more source objects,
// as if it were their child without being one (a part can stay in the car's
// hierarchy yet follow a leaning body). Applied after all frame updates.
//
// Each source carries a weight and an offset: the constrained pose is the
// source's world pose times the offset (translationOffset in the source's
// local frame, rotationOffset after the source's rotation). With several
// sources the positions are averaged by weight and the rotations blended in
// source order; weight (0..1) blends the result with the object's own pose.
// locked: offsets are kept; unlocked, activate() retakes them from the
// current poses (the object stays where it is).

#include "platform/core/Component.h"
#include "platform/base/Ref.h"
#include "platform/math/Math.h"

#include <vector>

namespace platform {

class Object;

struct ConstraintSource {
    Ref<Object> sourceTransform;
    float weight = 1.0f;
};

class ParentConstraint : public Component {
    PLATFORM_COMPONENT(ParentConstraint)
public:
    bool constraintActive = true;
    bool locked = true;
    float weight = 1.0f; // 0..1, blend of the constrained pose over the object's own

    int sourceCount() const { return static_cast<int>(m_sources.size()); }
    // Index of the new source; its offsets are taken from the current poses.
    int addSource(const ConstraintSource& source);
    void removeSource(int index);
    ConstraintSource getSource(int index) const;
    void setSources(const std::vector<ConstraintSource>& sources); // offsets retaken

    Vec3 getTranslationOffset(int index) const; // m, in the source's frame
    Quat getRotationOffset(int index) const;
    void setTranslationOffset(int index, const Vec3& offset);
    void setRotationOffset(int index, const Quat& offset);

    // Takes every offset from the current poses and switches the constraint on.
    void activate();
    // Moves the object to the constrained pose now.
    void apply();

    void onLateFrame() override;

    // One source with its offsets (data: "sources": [{"source": {...}, "translationOffset": [...]}]).
    struct Entry {
        ConstraintSource source;
        Vec3 translationOffset;                 // m, in the source's frame
        Quat rotationOffset = Quat::identity(); // after the source's rotation
    };
    std::vector<Entry> m_sources;

private:
    void takeOffset(Entry& entry) const;
    bool valid(int index) const { return index >= 0 && index < sourceCount(); }
};

} // namespace platform
