#pragma once
// One skid-mark strip mesh for one ground material. Sliding wheels add a
// section per physics step into a ring of maxMarks; after a change the
// whole mesh is rebuilt once, after the frame's updates, either inline or
// on the task pool. Only one build per strip is ever in flight: a change
// made meanwhile is built when that one is back.
//
// Section n lives in slot n mod maxMarks. A section joins its predecessor
// (the caller's previous index) into a quad of the strip while that
// predecessor has not been overwritten.

#include "Base/VEKO_GenericComponent.h"

#include "platform/math/Color.h"
#include "platform/math/Vec2.h"
#include "platform/math/Vec3.h"
#include "platform/math/Vec4.h"
#include "platform/time/TaskPool.h"

#include <vector>

namespace platform {
class Mesh;
class MeshFilter;
} // namespace platform

class VEKO_Skidmarks : public VEKO_GenericComponent {
    PLATFORM_COMPONENT(VEKO_Skidmarks)
public:
    static constexpr float kMaxSegmentLength = 10.0f; // m: a longer jump leaves a gap

    struct MarkSection {
        platform::Vec3 pos;     // world centre (m), lifted off the ground
        platform::Vec3 normal;  // ground normal
        platform::Vec4 tangent; // side direction, w = 1
        platform::Vec3 posl;    // left edge (m)
        platform::Vec3 posr;    // right edge (m)
        float intensity = 0.0f; // darkness 0..1
        int lastIndex = 0;      // absolute index of the predecessor, -1 starts a strip
    };
    // The mesh arrays one build makes.
    struct Built {
        std::vector<platform::Vec3> vertices, normals;
        std::vector<platform::Vec4> tangents;
        std::vector<platform::Color> colors;
        std::vector<platform::Vec2> uv;
        std::vector<int> triangles;
    };

    int maxMarks = 1024;
    float groundOffset = 0.02f; // m along the normal
    float minDistance = 0.04f;  // m², between consecutive sections of a strip
    int numMarks = 0;           // sections added since the last clean
    std::vector<MarkSection> skidmarks;
    bool updated = false;       // the mesh needs a rebuild
    bool asyncDrawing = false;  // a background build is in flight

    // Returns the new section's index, lastIndex when too close to it, or -1
    // when nothing was added. A lastIndex that is not a live section of this
    // strip (overwritten, from before a clean, or out of range) starts a new
    // strip.
    int AddSkidMark(const platform::Vec3& pos, const platform::Vec3& normal, float intensity, float width,
                    int lastIndex);
    void Clean();
    // True when the absolute index is a section the ring still holds.
    bool IsLive(int index) const;

    // The mesh of the first `count` sections ever added (count = numMarks).
    static void Build(const std::vector<MarkSection>& ring, int count, Built& out);
    // Rebuilds now when needed (the late-frame step).
    void RebuildIfUpdated();
    platform::Mesh* StripMesh();

protected:
    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onLateFrame() override { RebuildIfUpdated(); }
    void onDestroy() override;

private:
    void Apply(const Built& built);
    platform::Ref<platform::MeshFilter> meshFilter;
    platform::CancelToken cancellation;
    Built _scratch; // inline builds reuse their arrays
};
