#pragma once
// A triangle mesh held on the CPU: per-vertex positions (m, in the owning
// object's local frame), normals, tangents (xyz + handedness w = ±1),
// colours and two texture-coordinate sets, and one index list per sub-mesh
// (one material slot each). Front faces wind clockwise seen from the front.
//
// Every write bumps version(); the GPU side re-uploads when it changes.
// Attribute arrays other than positions are either empty or vertexCount()
// long: setting one of another length is logged and ignored, as is an index
// list that refers past the vertices.

#include "platform/base/Ref.h"
#include "platform/math/Math.h"
#include "platform/render/RenderChanges.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

class Mesh final : public Trackable {
public:
    Mesh() = default;
    ~Mesh() override;
    explicit Mesh(std::string name) : m_name(std::move(name)) {}
    // Deep copy with a new identity (and version 1).
    std::unique_ptr<Mesh> clone() const;

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    // ---- vertices -----------------------------------------------------
    int vertexCount() const { return static_cast<int>(m_vertices.size()); }
    const std::vector<Vec3>& vertices() const { return m_vertices; }
    const std::vector<Vec3>& normals() const { return m_normals; }
    const std::vector<Vec4>& tangents() const { return m_tangents; }
    const std::vector<Color>& colors() const { return m_colors; }
    const std::vector<Vec2>& uv() const { return m_uv; }
    const std::vector<Vec2>& uv2() const { return m_uv2; }
    // Setting positions of a new count drops the other attributes that no
    // longer match; index lists must be set again when they refer past the end.
    void setVertices(std::span<const Vec3> vertices);
    void setNormals(std::span<const Vec3> normals);
    void setTangents(std::span<const Vec4> tangents);
    void setColors(std::span<const Color> colors);
    void setUV(std::span<const Vec2> uv);
    void setUV2(std::span<const Vec2> uv);

    // ---- indices ------------------------------------------------------
    int subMeshCount() const { return static_cast<int>(m_subMeshes.size()); }
    void setSubMeshCount(int count); // at least 1 once anything is set
    // All sub-meshes' triangles, in order.
    std::vector<int> triangles() const;
    const std::vector<int>& triangles(int subMesh) const; // empty for a bad index
    // Replaces sub-mesh 0 and drops the others.
    void setTriangles(std::span<const int> indices);
    void setTriangles(std::span<const int> indices, int subMesh);

    // ---- derived data -------------------------------------------------
    const Bounds& bounds() const { return m_bounds; } // local (m), as last recalculated or set
    void setBounds(const Bounds& bounds);
    void recalculateBounds();
    // Face normals summed at each vertex, weighted by the triangle's angle
    // there; vertices that no triangle uses get (0, 1, 0).
    void recalculateNormals();
    void recalculateTangents(); // needs normals and uv; else logged and skipped

    // Empties everything (bounds become zero).
    void clear();
    // A hint that the mesh is rewritten often (stream buffers on the GPU).
    void markDynamic() { m_dynamic = true; }
    bool isDynamic() const { return m_dynamic; }
    // Whether game code may read and write the vertices (a mesh kept only on
    // the GPU would not be); damage deformation skips meshes that are not.
    bool isReadable() const { return m_readable; }
    void setReadable(bool readable) { m_readable = readable; }
    // Watertight with every face wound outwards, as the built-in solids are:
    // from outside only front faces show, so a shadow needs no back faces.
    // Moving vertices keeps it; new triangles or sub-meshes clear it.
    bool isClosed() const { return m_closed; }
    void setClosed(bool closed) {
        m_closed = closed;
        RenderChanges::contentChanged(instanceId());
    }

    uint64_t version() const { return m_version; }

    // ---- stand-in -------------------------------------------------------
    // A mesh with the same surface in fewer triangles (a subdivided box's
    // plain box), drawn in this one's place while this one's surface (what a
    // renderer uploads: positions, normals, uv, colours, triangles) is exactly
    // as it was when the stand-in was set. The first dent switches the
    // drawing to this mesh; writing that surface back switches it back.
    // A stand-in of another sub-mesh count is logged and ignored.
    // placement: from the stand-in's frame into this mesh's, so one shared
    // mesh (the unit box) stands in for meshes of every size and pose, and
    // their renderers can be drawn together.
    void setStandIn(std::shared_ptr<const Mesh> standIn, const Mat4& placement = Mat4::identity());
    const Mesh* standIn() const { return m_standIn.get(); }
    const std::shared_ptr<const Mesh>& standInShared() const { return m_standIn; }
    const Mat4& standInPlacement() const { return m_standInPlacement; }
    // What a renderer draws for this mesh: the stand-in while it holds, else
    // this mesh; drawnPlacement() carries it into this mesh's frame.
    const Mesh& drawnMesh() const;
    const Mat4& drawnPlacement() const;

    // ---- procedural shapes (centred on the origin) -----------------------
    // A box of full edge lengths size (m), 24 vertices with hard edges; the
    // shared unit box, scaled, stands in for it.
    static std::unique_ptr<Mesh> box(const Vec3& size);
    // The same box with every face split into divisions × divisions quads
    // (so dents have vertices to move).
    static std::unique_ptr<Mesh> subdividedBox(const Vec3& size, int divisions);
    // Cylinder along axis (0 = x, 1 = y, 2 = z) with caps; segments around >= 3.
    static std::unique_ptr<Mesh> cylinder(float radius, float length, int segments, int axis = 1);
    // UV sphere: segments around >= 3, rings from pole to pole >= 2.
    static std::unique_ptr<Mesh> sphere(float radius, int segments, int rings);
    // Flat grid in the x-z plane facing up, size x by z (m), subdivisions per side >= 1.
    static std::unique_ptr<Mesh> plane(const Vec2& size, int subdivisions = 1);
    // One rectangle in the x-y plane facing -z (towards a camera behind it).
    static std::unique_ptr<Mesh> quad(const Vec2& size);

private:
    void touch() {
        ++m_version;
        RenderChanges::contentChanged(instanceId());
    }
    bool attributeFits(size_t count, const char* what) const;
    template <class T>
    void setAttribute(std::vector<T>& attribute, std::span<const T> values, const char* what);
    bool indicesFit(std::span<const int> indices) const;
    uint64_t surfaceHash() const;

    std::string m_name = "Mesh";
    std::vector<Vec3> m_vertices;
    std::vector<Vec3> m_normals;
    std::vector<Vec4> m_tangents;
    std::vector<Color> m_colors;
    std::vector<Vec2> m_uv;
    std::vector<Vec2> m_uv2;
    std::vector<std::vector<int>> m_subMeshes;
    Bounds m_bounds;
    bool m_dynamic = false;
    bool m_readable = true;
    bool m_closed = false;
    uint64_t m_version = 1;
    bool standInHolds() const;

    std::shared_ptr<const Mesh> m_standIn; // shared by copies
    Mat4 m_standInPlacement = Mat4::identity();
    uint64_t m_standInSurface = 0;         // surfaceHash() when the stand-in was set
    mutable uint64_t m_standInChecked = 0; // version at which m_standInHolds was worked out
    mutable bool m_standInHolds = false;
};

enum class MeshShapeKind { None, Box, SubdividedBox, Cylinder, Sphere, Plane, Quad };

// A procedural mesh as authored in data, e.g.
//   {"shape": "Cylinder", "radius": 0.33, "length": 0.22, "segments": 24, "axis": 0}
struct MeshShape {
    MeshShapeKind shape = MeshShapeKind::None;
    Vec3 size = Vec3::one(); // edge lengths (m): box x, y, z; plane x and z; quad x and y
    float radius = 0.5f;     // cylinder, sphere (m)
    float length = 1.0f;     // cylinder (m)
    int segments = 24;       // cylinder and sphere: around; subdivided box and plane: per side
    int rings = 12;          // sphere
    int axis = 1;            // cylinder: 0 = x, 1 = y, 2 = z
    Vec3 offset;             // moves every vertex (m)
    Vec3 rotation;           // turns every vertex about the origin before the offset (Euler degrees)

    // nullptr for None.
    std::unique_ptr<Mesh> build() const;
    bool operator==(const MeshShape&) const = default;
};

} // namespace platform
