/*
 * Keeps mark sections in a ring and turns them into mesh arrays. AddSkidMark and Clean change the
 * ring's state and raise updated; RebuildIfUpdated lowers it, runs Build on the ring, or on a copy
 * when the task pool is used, and passes the arrays to Apply. numMarks counts on without wrapping,
 * so an absolute index tells a live section from an older one that had the same slot.
 */
#include "Others/VEKO_Skidmarks.h"

#include "platform/core/Object.h"
#include "platform/core/TypeRegistry.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"

#include "Manager/VEKO_SceneManager.h"

#include <algorithm>
#include <memory>

using platform::Vec3;
using platform::Vec4;

namespace {
bool isZero(const Vec3& v) { return v.sqrMagnitude() < 1e-10f; }
} // namespace

void VEKO_Skidmarks::onCreate() {
    // Sections hold world positions that go into the mesh unchanged, so the object has to sit
    // unrotated at the origin for them to show where they were laid.
    object().setPositionAndRotation(Vec3::zero(), platform::Quat::identity());
    // At least one slot, since maxMarks is the divisor of every slot calculation.
    maxMarks = std::max(1, maxMarks);
    skidmarks.assign(static_cast<size_t>(maxMarks), MarkSection{});
    meshFilter = object().getComponent<platform::MeshFilter>();
    if (!meshFilter) meshFilter = object().addComponent<platform::MeshFilter>();
    if (!meshFilter->sharedMesh()) meshFilter->setMesh(std::make_unique<platform::Mesh>());
    if (platform::Mesh* mesh = StripMesh()) mesh->markDynamic();
    updated = false;
    asyncDrawing = false;
}

// A build in flight stays in flight: its continuation clears the flag, so
// switching the strip off and on meanwhile cannot start a second one.
void VEKO_Skidmarks::onEnable() { updated = false; }
void VEKO_Skidmarks::onDisable() { updated = false; }

void VEKO_Skidmarks::onDestroy() { cancellation.cancel(); }

platform::Mesh* VEKO_Skidmarks::StripMesh() {
    platform::MeshFilter* filter = meshFilter.get();
    return filter ? filter->mesh() : nullptr;
}

// With maxMarks 1024 and numMarks 1030, indexes 6 to 1029 are live; section 5 is gone because
// section 1029 took its slot.
bool VEKO_Skidmarks::IsLive(int index) const {
    return index >= 0 && index < numMarks && index >= numMarks - maxMarks;
}

int VEKO_Skidmarks::AddSkidMark(const Vec3& pos, const Vec3& normal, float intensity, float width, int lastIndex) {
    // Slots are taken modulo maxMarks, so a ring of any other size is refused: before onCreate, or
    // after maxMarks was changed.
    if (skidmarks.size() != static_cast<size_t>(maxMarks)) return -1;
    intensity = std::min(intensity, 1.0f);
    if (intensity < 0.0f) return -1;
    if (isZero(pos) || isZero(normal)) return -1;
    // Writing slot numMarks mod maxMarks overwrites section numMarks - maxMarks,
    // so that one cannot be the predecessor any more.
    if (lastIndex != -1 && (!IsLive(lastIndex) || lastIndex == numMarks - maxMarks)) lastIndex = -1;
    MarkSection* previous = lastIndex != -1 ? &skidmarks[static_cast<size_t>(lastIndex % maxMarks)] : nullptr;
    // Compared squared: the default 0.04 m² means 0.2 m. Returning lastIndex lets the caller
    // continue the same strip from the old section.
    if (previous && (pos - previous->pos).sqrMagnitude() < minDistance) return lastIndex;

    MarkSection& section = skidmarks[static_cast<size_t>(numMarks % maxMarks)];
    section.pos = pos + normal * groundOffset;
    section.normal = normal;
    section.intensity = intensity;
    section.lastIndex = lastIndex;
    if (previous) {
        const Vec3 d = section.pos - previous->pos;
        // The side direction is perpendicular to both the travel and the ground normal. Travel
        // along the normal has none, so the tangent becomes zero and both edges fall on the
        // centre.
        Vec3 t = Vec3::cross(d, normal);
        t = t.magnitude() > 0.00001f ? t.normalized() : Vec3::zero();
        section.tangent = Vec4(t.x, t.y, t.z, 1.0f);
        section.posl = section.pos + t * width * 0.5f;
        section.posr = section.pos - t * width * 0.5f;
        // A strip's first section had no travel direction when it was laid; it takes its tangent
        // and edges from the second.
        if (previous->lastIndex == -1) {
            previous->tangent = section.tangent;
            previous->posl = section.posl;
            previous->posr = section.posr;
        }
    }
    updated = true;
    return numMarks++;
}

// Sections stay in their slots, but with a count of 0 none is live and the next build gives empty
// arrays.
void VEKO_Skidmarks::Clean() {
    numMarks = 0;
    updated = true;
}

// Touches nothing but its arguments, so it can run on the pool. The first pass counts joined
// sections to size the arrays, the second fills them: 3 joined sections give 12 vertices and 18
// indices.
void VEKO_Skidmarks::Build(const std::vector<MarkSection>& ring, int count, Built& out) {
    const int maxMarks = static_cast<int>(ring.size());
    const int n = std::min(count, maxMarks);
    auto joins = [&](const MarkSection& s) {
        // The predecessor still holds its section (one overwritten by a later
        // write is gone).
        return s.lastIndex != -1 && s.lastIndex >= 0 && s.lastIndex < count && s.lastIndex >= count - maxMarks;
    };
    size_t segments = 0;
    for (int i = 0; i < n; ++i)
        if (joins(ring[static_cast<size_t>(i)])) ++segments;
    out.vertices.assign(4 * segments, Vec3::zero());
    out.normals.assign(4 * segments, Vec3::zero());
    out.tangents.assign(4 * segments, Vec4());
    out.colors.assign(4 * segments, platform::Color(0, 0, 0, 0));
    out.uv.assign(4 * segments, platform::Vec2());
    out.triangles.assign(6 * segments, 0);
    size_t b = 0;
    for (int i = 0; i < n; ++i) {
        const MarkSection& cur = ring[static_cast<size_t>(i)];
        if (!joins(cur)) continue;
        // The segment number is used up before the checks below, so a rejected segment keeps its
        // zeroed vertices and six indices of 0, which draw triangles without area.
        const size_t seg = b++;
        const MarkSection& prev = ring[static_cast<size_t>(cur.lastIndex % maxMarks)];
        if (isZero(prev.pos) || isZero(prev.normal) || Vec3::distance(prev.pos, cur.pos) >= kMaxSegmentLength)
            continue;
        const size_t g = 4 * seg;
        out.vertices[g] = prev.posl;
        out.vertices[g + 1] = prev.posr;
        out.vertices[g + 2] = cur.posl;
        out.vertices[g + 3] = cur.posr;
        out.normals[g] = out.normals[g + 1] = prev.normal;
        out.normals[g + 2] = out.normals[g + 3] = cur.normal;
        out.tangents[g] = out.tangents[g + 1] = prev.tangent;
        out.tangents[g + 2] = out.tangents[g + 3] = cur.tangent;
        out.colors[g] = out.colors[g + 1] = platform::Color(0, 0, 0, prev.intensity);
        out.colors[g + 2] = out.colors[g + 3] = platform::Color(0, 0, 0, cur.intensity);
        out.uv[g] = {0, 0};
        out.uv[g + 1] = {1, 0};
        out.uv[g + 2] = {0, 1};
        out.uv[g + 3] = {1, 1};
        // For segment 2, g is 8 and the indices are 8, 10, 9 and 10, 11, 9: two triangles sharing
        // the diagonal from the current left edge to the previous right one.
        const int gi = static_cast<int>(g);
        const size_t t = 6 * seg;
        out.triangles[t] = gi;
        out.triangles[t + 1] = gi + 2;
        out.triangles[t + 2] = gi + 1;
        out.triangles[t + 3] = gi + 2;
        out.triangles[t + 4] = gi + 3;
        out.triangles[t + 5] = gi + 1;
    }
}

void VEKO_Skidmarks::Apply(const Built& built) {
    platform::Mesh* mesh = StripMesh();
    if (!mesh) return;
    // Emptied first because the new arrays can be shorter than the old ones; the vertices then go
    // in before the indices that refer to them.
    mesh->clear();
    mesh->setVertices(built.vertices);
    mesh->setNormals(built.normals);
    mesh->setTangents(built.tangents);
    mesh->setTriangles(built.triangles);
    mesh->setColors(built.colors);
    mesh->setUV(built.uv);
    mesh->recalculateBounds();
}

void VEKO_Skidmarks::RebuildIfUpdated() {
    if (!updated) return;
    // One build at a time: the change waits for the one in flight.
    if (asyncDrawing) return;
    // Lowered before the build starts, so a section added while the pool works raises it again and
    // gets a build of its own.
    updated = false;
    if (!VEKO_SceneManager::multithreadingSupported) {
        Build(skidmarks, numMarks, _scratch);
        Apply(_scratch);
        return;
    }
    asyncDrawing = true;
    // The pool reads its own copy of the ring: the main thread keeps adding
    // sections while the build runs.
    auto ring = std::make_shared<std::vector<MarkSection>>(skidmarks);
    auto built = std::make_shared<Built>();
    const int count = numMarks;
    // The continuation checks this reference, since the strip may be destroyed before the build
    // comes back.
    platform::Ref<VEKO_Skidmarks> self(this);
    // Each build gets a fresh token; onDestroy cancels the one held at that time.
    cancellation = platform::CancelToken();
    platform::TaskPool::shared().run(
        [ring, built, count](const platform::CancelToken& token) {
            if (!token.cancelled()) Build(*ring, count, *built);
        },
        [self, built](bool cancelled) {
            VEKO_Skidmarks* strip = self.get();
            if (!strip) return;
            // Cleared for a cancelled build too, otherwise later changes would wait forever.
            strip->asyncDrawing = false;
            if (!cancelled) strip->Apply(*built);
        },
        cancellation);
}

PLATFORM_REGISTER_COMPONENT(VEKO_Skidmarks, VEKO_GenericComponent) {
    t.field("maxMarks", &VEKO_Skidmarks::maxMarks);
    t.field("groundOffset", &VEKO_Skidmarks::groundOffset);
    t.field("minDistance", &VEKO_Skidmarks::minDistance);
}
