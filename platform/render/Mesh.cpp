#include "platform/render/Mesh.h"

#include "platform/base/Log.h"
#include "platform/core/TypeRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace platform {

namespace {
constexpr float kPi = 3.14159265358979f;
// triangles(int) returns a reference to this for a sub-mesh out of range, so it has to outlive the
// call.
const std::vector<int> kNoIndices;
} // namespace

std::unique_ptr<Mesh> Mesh::clone() const {
    auto copy = std::make_unique<Mesh>(m_name);
    copy->m_vertices = m_vertices;
    copy->m_normals = m_normals;
    copy->m_tangents = m_tangents;
    copy->m_colors = m_colors;
    copy->m_uv = m_uv;
    copy->m_uv2 = m_uv2;
    copy->m_subMeshes = m_subMeshes;
    copy->m_bounds = m_bounds;
    copy->m_dynamic = m_dynamic;
    copy->m_readable = m_readable;
    copy->m_closed = m_closed;
    copy->m_standIn = m_standIn;
    copy->m_standInSurface = m_standInSurface;
    copy->m_standInPlacement = m_standInPlacement;
    return copy;
}

uint64_t Mesh::surfaceHash() const {
    // Word-wise FNV-1a: only meshes with a stand-in pay for it, once per version.
    uint64_t h = 14695981039346656037ull;
    auto words = [&h](const void* data, size_t bytes) {
        const uint64_t count = bytes;
        // The byte count goes in ahead of the data, so moving indices from one sub-mesh to the
        // next changes the hash although the joined sequence is the same.
        h = (h ^ count) * 1099511628211ull;
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i + 4 <= bytes; i += 4) {
            uint32_t w;
            // memcpy reads the word without alignment or aliasing trouble. Bytes left over after
            // the last whole word would not be hashed; the int and float data here comes in whole
            // words.
            std::memcpy(&w, p + i, 4);
            h = (h ^ w) * 1099511628211ull;
        }
    };
    words(m_vertices.data(), m_vertices.size() * sizeof(Vec3));
    words(m_normals.data(), m_normals.size() * sizeof(Vec3));
    words(m_uv.data(), m_uv.size() * sizeof(Vec2));
    words(m_colors.data(), m_colors.size() * sizeof(Color));
    for (const auto& indices : m_subMeshes) words(indices.data(), indices.size() * sizeof(int));
    return h;
}

Mesh::~Mesh() {
    RenderChanges::filterChanged();
    RenderChanges::contentChanged(instanceId());
}

void Mesh::setStandIn(std::shared_ptr<const Mesh> standIn, const Mat4& placement) {
    if (standIn && standIn->subMeshCount() != subMeshCount()) {
        Log::error("Mesh '" + m_name + "': a stand-in of " + std::to_string(standIn->subMeshCount()) +
                   " sub-meshes for " + std::to_string(subMeshCount()) + "; not used");
        return;
    }
    m_standIn = std::move(standIn);
    m_standInPlacement = m_standIn ? placement : Mat4::identity();
    m_standInSurface = m_standIn ? surfaceHash() : 0;
    m_standInChecked = 0;
    RenderChanges::contentChanged(instanceId());
}

bool Mesh::standInHolds() const {
    if (!m_standIn) return false;
    if (m_standInChecked != m_version) {
        m_standInChecked = m_version;
        m_standInHolds = surfaceHash() == m_standInSurface;
    }
    return m_standInHolds;
}

const Mesh& Mesh::drawnMesh() const { return standInHolds() ? *m_standIn : *this; }

// Goes through the same test as drawnMesh(), so mesh and placement match as long as both are asked
// without an edit between them. The identity is static because a reference to it is returned.
const Mat4& Mesh::drawnPlacement() const {
    static const Mat4 identity = Mat4::identity();
    return standInHolds() ? m_standInPlacement : identity;
}

// Zero is accepted because an empty span is how a caller removes an attribute.
bool Mesh::attributeFits(size_t count, const char* what) const {
    if (count == 0 || count == m_vertices.size()) return true;
    Log::error("Mesh '" + m_name + "': " + std::to_string(count) + " " + what + " given for " +
               std::to_string(m_vertices.size()) + " vertices");
    return false;
}

// With an unchanged count, normals, tangents and indices stay as they were even though the points
// moved; the caller recalculates what depends on positions. Bounds are not updated here in either
// case.
void Mesh::setVertices(std::span<const Vec3> vertices) {
    const size_t n = vertices.size();
    if (n != m_vertices.size()) {
        auto dropIfStale = [n](auto& attribute) {
            if (attribute.size() != n) attribute.clear();
        };
        dropIfStale(m_normals);
        dropIfStale(m_tangents);
        dropIfStale(m_colors);
        dropIfStale(m_uv);
        dropIfStale(m_uv2);
        m_closed = false; // other vertices, other surface
        // One index out of range empties its whole sub-mesh, while the sub-mesh itself stays, so
        // the numbering holds. Going from 8 vertices to 4 keeps a sub-mesh using 0..3 and empties
        // one that uses 5.
        for (auto& indices : m_subMeshes)
            if (std::any_of(indices.begin(), indices.end(), [n](int i) { return i >= static_cast<int>(n); }))
                indices.clear();
    }
    m_vertices.assign(vertices.begin(), vertices.end());
    touch();
}

// On a wrong count the old values stay untouched, and the mesh is not marked as changed.
template <class T>
void Mesh::setAttribute(std::vector<T>& attribute, std::span<const T> values, const char* what) {
    if (!attributeFits(values.size(), what)) return;
    attribute.assign(values.begin(), values.end());
    touch();
}

void Mesh::setNormals(std::span<const Vec3> normals) { setAttribute(m_normals, normals, "normals"); }
void Mesh::setTangents(std::span<const Vec4> tangents) { setAttribute(m_tangents, tangents, "tangents"); }
void Mesh::setColors(std::span<const Color> colors) { setAttribute(m_colors, colors, "colours"); }
void Mesh::setUV(std::span<const Vec2> uv) { setAttribute(m_uv, uv, "texture coordinates"); }
void Mesh::setUV2(std::span<const Vec2> uv) { setAttribute(m_uv2, uv, "texture coordinates"); }

// At least one sub-mesh remains. Shrinking drops the last ones with their triangles and growing
// adds empty ones, so the closed flag no longer holds.
void Mesh::setSubMeshCount(int count) {
    m_subMeshes.resize(static_cast<size_t>(std::max(1, count)));
    m_closed = false;
    touch();
}

// Joins the sub-meshes in order; the borders between them are lost in the result.
std::vector<int> Mesh::triangles() const {
    std::vector<int> all;
    for (const auto& indices : m_subMeshes) all.insert(all.end(), indices.begin(), indices.end());
    return all;
}

const std::vector<int>& Mesh::triangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) return kNoIndices;
    return m_subMeshes[static_cast<size_t>(subMesh)];
}

// Runs before anything is modified, so a refused list leaves the mesh as it was. The normal and
// tangent calculations index the vertices unchecked and rely on this test.
bool Mesh::indicesFit(std::span<const int> indices) const {
    if (indices.size() % 3 != 0) {
        Log::error("Mesh '" + m_name + "': " + std::to_string(indices.size()) + " indices do not make whole triangles");
        return false;
    }
    const int n = vertexCount();
    for (int i : indices)
        if (i < 0 || i >= n) {
            Log::error("Mesh '" + m_name + "': index " + std::to_string(i) + " outside the " + std::to_string(n) +
                       " vertices");
            return false;
        }
    return true;
}

// Replaces the whole index data: sub-meshes after the first are dropped. The overload below keeps
// the others.
void Mesh::setTriangles(std::span<const int> indices) {
    if (!indicesFit(indices)) return;
    m_subMeshes.resize(1);
    m_subMeshes[0].assign(indices.begin(), indices.end());
    m_closed = false;
    touch();
}

void Mesh::setTriangles(std::span<const int> indices, int subMesh) {
    if (subMesh < 0) {
        Log::error("Mesh '" + m_name + "': negative sub-mesh index");
        return;
    }
    if (!indicesFit(indices)) return;
    // Grows to reach the asked index: setting sub-mesh 2 on a mesh with one leaves sub-mesh 1
    // empty in between.
    if (subMesh >= subMeshCount()) m_subMeshes.resize(static_cast<size_t>(subMesh) + 1);
    m_subMeshes[static_cast<size_t>(subMesh)].assign(indices.begin(), indices.end());
    m_closed = false;
    touch();
}

void Mesh::setBounds(const Bounds& bounds) {
    m_bounds = bounds;
    touch();
}

void Mesh::recalculateBounds() {
    Bounds b;
    if (!m_vertices.empty()) {
        // Starts from the first vertex, not from zero, so a mesh lying away from the origin does
        // not get a box stretched to it.
        Vec3 mn = m_vertices[0], mx = m_vertices[0];
        for (const Vec3& v : m_vertices) {
            mn = Vec3::min(mn, v);
            mx = Vec3::max(mx, v);
        }
        b.setMinMax(mn, mx);
    }
    m_bounds = b;
    touch();
}

// Triangles that share a vertex index are smoothed together, across sub-meshes too. A hard edge
// needs separate vertices at the same place.
void Mesh::recalculateNormals() {
    std::vector<Vec3> sums(m_vertices.size(), Vec3::zero());
    for (const auto& indices : m_subMeshes)
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const int corner[3] = {indices[t], indices[t + 1], indices[t + 2]};
            // Clockwise front faces: cross(b - a, c - a) points out of the front.
            const Vec3 n = Vec3::cross(m_vertices[corner[1]] - m_vertices[corner[0]],
                                       m_vertices[corner[2]] - m_vertices[corner[0]]);
            // A triangle without area has no direction to normalise, so it adds nothing.
            if (n.sqrMagnitude() <= 0.0f) continue;
            const Vec3 unit = n.normalized();
            // Weighted by the triangle's angle at each corner, so how a face
            // is split into triangles does not tilt the result.
            for (int k = 0; k < 3; ++k) {
                const Vec3& p = m_vertices[corner[k]];
                const Vec3 e1 = m_vertices[corner[(k + 1) % 3]] - p, e2 = m_vertices[corner[(k + 2) % 3]] - p;
                // A square's corner counts 90 degrees whether it lies in one triangle or the
                // diagonal splits it into two of 45.
                sums[corner[k]] += unit * Vec3::angle(e1, e2);
            }
        }
    // A vertex that no triangle contributed to gets the up vector, so no zero normal is left
    // behind.
    for (Vec3& n : sums) n = n.sqrMagnitude() > 0.0f ? n.normalized() : Vec3::up();
    m_normals = std::move(sums);
    touch();
}

void Mesh::recalculateTangents() {
    const size_t n = m_vertices.size();
    if (m_normals.size() != n || m_uv.size() != n) {
        Log::warning("Mesh '" + m_name + "': tangents need normals and texture coordinates");
        return;
    }
    std::vector<Vec3> tan(n, Vec3::zero()), bitan(n, Vec3::zero());
    for (const auto& indices : m_subMeshes)
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const int a = indices[t], b = indices[t + 1], c = indices[t + 2];
            const Vec3 e1 = m_vertices[b] - m_vertices[a], e2 = m_vertices[c] - m_vertices[a];
            const Vec2 d1 = m_uv[b] - m_uv[a], d2 = m_uv[c] - m_uv[a];
            // Solves e1 = s * d1.x + u * d1.y and the same for e2, giving the directions in which
            // the texture coordinates grow. With d1 = (2, 0) and d2 = (0, 2), det is 4 and s = e1
            // * 2 / 4, half of e1 per texture unit.
            const float det = d1.x * d2.y - d2.x * d1.y;
            // Texture coordinates that span no area give no direction and would divide by zero.
            if (std::fabs(det) < 1e-12f) continue;
            const float r = 1.0f / det;
            const Vec3 s = (e1 * d2.y - e2 * d1.y) * r;
            const Vec3 u = (e2 * d1.x - e1 * d2.x) * r;
            for (int i : {a, b, c}) {
                tan[i] += s;
                bitan[i] += u;
            }
        }
    m_tangents.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Vec3& nn = m_normals[i];
        // Takes out the part along the normal, leaving the tangent perpendicular to it; this is
        // exact for normals of unit length.
        Vec3 t = tan[i] - nn * Vec3::dot(nn, tan[i]);
        // With nothing left, some perpendicular has to do. The helper axis is right unless the
        // normal lies close to it: for (1, 0, 0) the cross product with right would be zero, so up
        // is used.
        if (t.sqrMagnitude() < 1e-12f) t = std::fabs(nn.x) < 0.9f ? Vec3::cross(nn, Vec3::right()) : Vec3::cross(nn, Vec3::up());
        t = t.normalized();
        // The sign tells mirrored texture coordinates apart: cross(normal, tangent) * w points to
        // the side of the summed bitangent.
        const float w = Vec3::dot(Vec3::cross(nn, t), bitan[i]) < 0.0f ? -1.0f : 1.0f;
        m_tangents[i] = Vec4(t.x, t.y, t.z, w);
    }
    touch();
}

void Mesh::clear() {
    m_vertices.clear();
    m_normals.clear();
    m_tangents.clear();
    m_colors.clear();
    m_uv.clear();
    m_uv2.clear();
    m_subMeshes.clear();
    m_bounds = Bounds();
    m_closed = false;
    touch();
}

// ---- procedural shapes ----------------------------------------------------------

namespace {

// Collects vertices and triangles for the shape builders.
struct Builder {
    // positions, normals and uv run in parallel and grow together in add(), so one index addresses
    // a vertex in all three.
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uv;
    std::vector<int> indices;

    int add(const Vec3& p, const Vec3& n, const Vec2& t) {
        positions.push_back(p);
        normals.push_back(n);
        uv.push_back(t);
        return static_cast<int>(positions.size()) - 1;
    }
    // Quad p00, p10, p01, p11 with cross(u, v) = -normal (u to the right and
    // v up as seen from the front) wound clockwise from the front.
    void quad(int p00, int p10, int p01, int p11) {
        indices.insert(indices.end(), {p00, p01, p11, p00, p11, p10});
    }
    // A grid of divisions × divisions quads centred at c, spanning ±u and ±v.
    void grid(const Vec3& c, const Vec3& u, const Vec3& v, const Vec3& normal, int divisions) {
        // Earlier grids may already be in the builder, as with a box's six faces, so indices start
        // from the current end.
        const int base = static_cast<int>(positions.size());
        const int n = divisions + 1;
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const float s = static_cast<float>(i) / divisions, t = static_cast<float>(j) / divisions;
                // Maps 0..1 to -1..1, so u and v are half extents. Two divisions give s = 0, 0.5,
                // 1 and positions at -u, 0 and +u.
                add(c + u * (2.0f * s - 1.0f) + v * (2.0f * t - 1.0f), normal, {s, t});
            }
        for (int j = 0; j < divisions; ++j)
            for (int i = 0; i < divisions; ++i) {
                const int p00 = base + j * n + i;
                // Adding n steps one row along v: with two divisions n is 3, and the first quad
                // uses vertices 0, 1, 3 and 4.
                quad(p00, p00 + 1, p00 + n, p00 + n + 1);
            }
    }
    // The order matters: vertices before what is checked against their count, normals and texture
    // coordinates before the tangents made from them, and the closed flag after setTriangles,
    // which clears it.
    std::unique_ptr<Mesh> finish(const char* name, bool closed) {
        auto mesh = std::make_unique<Mesh>(name);
        mesh->setVertices(positions);
        mesh->setNormals(normals);
        mesh->setUV(uv);
        mesh->setTriangles(indices);
        mesh->recalculateTangents();
        mesh->recalculateBounds();
        mesh->setClosed(closed);
        return mesh;
    }
};

// Faces share no vertices, which keeps the edges hard and gives each face the full 0..1 texture
// range. One division makes 24 vertices and 36 indices.
void boxFaces(Builder& b, const Vec3& size, int divisions) {
    const Vec3 h = size * 0.5f;
    struct Face {
        Vec3 normal, u, v;
    };
    // Each (u, v) satisfies cross(u, v) = -normal.
    const Face faces[6] = {
        {Vec3(0, 0, 1), Vec3(-1, 0, 0), Vec3(0, 1, 0)}, {Vec3(0, 0, -1), Vec3(1, 0, 0), Vec3(0, 1, 0)},
        {Vec3(1, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0)},  {Vec3(-1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0)},
        {Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1)},  {Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, -1)},
    };
    for (const Face& f : faces) {
        // The normal picks out one half extent: for size (2, 4, 6) the upper face is centred at
        // (0, 2, 0).
        const Vec3 c = Vec3::scale(f.normal, h);
        b.grid(c, Vec3::scale(f.u, h), Vec3::scale(f.v, h), f.normal, divisions);
    }
}

// One unit box for every box in the process (meshes are built on the
// background worker too); made again once no box holds it.
std::shared_ptr<const Mesh> unitBox() {
    static std::mutex lock;
    static std::weak_ptr<const Mesh> shared;
    // Held during the build too, so a second thread waits and shares the box instead of making its
    // own.
    std::lock_guard<std::mutex> hold(lock);
    if (std::shared_ptr<const Mesh> box = shared.lock()) return box;
    Builder b;
    boxFaces(b, Vec3::one(), 1);
    std::shared_ptr<const Mesh> box = b.finish("Box", true);
    shared = box;
    return box;
}

// The unit box scaled to size stands in while the box is as built; a flat
// one would lose its normals to the zero scale.
void standInUnitBox(Mesh& mesh, const Vec3& size) {
    constexpr float kThinnest = 1e-4f; // m
    if (size.x > kThinnest && size.y > kThinnest && size.z > kThinnest) mesh.setStandIn(unitBox(), Mat4::scale(size));
}

} // namespace

std::unique_ptr<Mesh> Mesh::box(const Vec3& size) {
    Builder b;
    boxFaces(b, size, 1);
    auto mesh = b.finish("Box", true);
    standInUnitBox(*mesh, size);
    return mesh;
}

std::unique_ptr<Mesh> Mesh::subdividedBox(const Vec3& size, int divisions) {
    Builder b;
    boxFaces(b, size, std::max(1, divisions));
    auto mesh = b.finish("SubdividedBox", true);
    // Until a dent moves its vertices it looks like the plain box.
    standInUnitBox(*mesh, size);
    return mesh;
}

std::unique_ptr<Mesh> Mesh::cylinder(float radius, float length, int segments, int axis) {
    segments = std::max(3, segments);
    Builder b;
    const float h = length * 0.5f;
    // Built along y, turned onto the asked axis below.
    for (int i = 0; i <= segments; ++i) {
        // i runs up to segments inclusive: the last column repeats the first position with s = 1,
        // so the texture does not run backwards across the last quad.
        const float a = 2.0f * kPi * i / segments;
        const Vec3 radial(std::cos(a), 0.0f, std::sin(a));
        const float s = static_cast<float>(i) / segments;
        b.add(radial * radius + Vec3(0, -h, 0), radial, {s, 0.0f});
        b.add(radial * radius + Vec3(0, h, 0), radial, {s, 1.0f});
    }
    for (int i = 0; i < segments; ++i) {
        // Columns are stored as bottom, top pairs: column 1 is vertices 2 and 3, and its quad
        // reaches on to 4 and 5.
        const int p00 = 2 * i, p01 = 2 * i + 1, p10 = 2 * i + 2, p11 = 2 * i + 3;
        b.quad(p00, p10, p01, p11);
    }
    for (int cap = 0; cap < 2; ++cap) {
        const float y = cap == 0 ? -h : h;
        const Vec3 n(0, cap == 0 ? -1.0f : 1.0f, 0);
        // The caps get vertices of their own with normals along the axis, since sharing the side's
        // would round off the rim. Their texture coordinates cut a circle of radius 0.5 from the
        // middle of the texture.
        const int centre = b.add(Vec3(0, y, 0), n, {0.5f, 0.5f});
        const int first = static_cast<int>(b.positions.size());
        for (int i = 0; i <= segments; ++i) {
            const float a = 2.0f * kPi * i / segments;
            const float c = std::cos(a), s = std::sin(a);
            b.add(Vec3(c * radius, y, s * radius), n, {0.5f + 0.5f * c, 0.5f + 0.5f * s});
        }
        for (int i = 0; i < segments; ++i) {
            const int a = first + i, bb = first + i + 1;
            // Counter-clockwise angle order seen from above gives a downward cross product.
            if (cap == 0)
                b.indices.insert(b.indices.end(), {centre, a, bb});
            else
                b.indices.insert(b.indices.end(), {centre, bb, a});
        }
    }
    if (axis == 0 || axis == 2) {
        // Takes +y to +x for axis 0 and to +z for axis 2; other values stay along y. A rotation
        // keeps the winding, so the indices need no change.
        const Quat turn = axis == 0 ? Quat::angleAxis(-90.0f, Vec3::forward()) : Quat::angleAxis(90.0f, Vec3::right());
        for (Vec3& p : b.positions) p = turn * p;
        for (Vec3& n : b.normals) n = turn * n;
    }
    return b.finish("Cylinder", true);
}

std::unique_ptr<Mesh> Mesh::sphere(float radius, int segments, int rings) {
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    Builder b;
    for (int j = 0; j <= rings; ++j) {
        // Rings run from the top pole to the bottom one. Both poles are stored as full rows, so
        // their copies can differ in horizontal texture coordinate; 8 segments and 4 rings make 9
        // * 5 = 45 vertices.
        const float phi = kPi * j / rings;
        for (int i = 0; i <= segments; ++i) {
            const float theta = 2.0f * kPi * i / segments;
            const Vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
            b.add(n * radius, n, {static_cast<float>(i) / segments, 1.0f - static_cast<float>(j) / rings});
        }
    }
    const int row = segments + 1;
    // The rings next to the poles are fans: the pole's half of each quad
    // would have no area and still cost the renderer its vertices.
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            const int top = j * row + i, bottom = (j + 1) * row + i;
            // Skipped in the first ring, where top and top + 1 are both the pole; the next line
            // skips the last ring for the same reason. With 8 segments and 4 rings this leaves 48
            // triangles.
            if (j > 0) b.indices.insert(b.indices.end(), {bottom, top, top + 1});
            if (j < rings - 1) b.indices.insert(b.indices.end(), {bottom, top + 1, bottom + 1});
        }
    return b.finish("Sphere", true);
}

std::unique_ptr<Mesh> Mesh::plane(const Vec2& size, int subdivisions) {
    Builder b;
    // Lies in the xz plane facing up, centred on the origin: a width of 10 runs from -5 to 5. As
    // an open sheet it is not marked closed.
    b.grid(Vec3::zero(), Vec3(size.x * 0.5f, 0, 0), Vec3(0, 0, size.y * 0.5f), Vec3::up(), std::max(1, subdivisions));
    return b.finish("Plane", false);
}

std::unique_ptr<Mesh> Mesh::quad(const Vec2& size) {
    Builder b;
    // Stands upright in the xy plane with its front towards back, as cross(u, v) = -normal demands
    // for u along x and v along y.
    b.grid(Vec3::zero(), Vec3(size.x * 0.5f, 0, 0), Vec3(0, size.y * 0.5f, 0), Vec3::back(), 1);
    return b.finish("Quad", false);
}

std::unique_ptr<Mesh> MeshShape::build() const {
    std::unique_ptr<Mesh> mesh;
    switch (shape) {
    case MeshShapeKind::None:
        return nullptr;
    case MeshShapeKind::Box:
        mesh = Mesh::box(size);
        break;
    case MeshShapeKind::SubdividedBox:
        mesh = Mesh::subdividedBox(size, segments);
        break;
    case MeshShapeKind::Cylinder:
        mesh = Mesh::cylinder(radius, length, segments, axis);
        break;
    case MeshShapeKind::Sphere:
        mesh = Mesh::sphere(radius, segments, rings);
        break;
    case MeshShapeKind::Plane:
        // A plane takes its depth from size.z, a quad its height from size.y; segments serves as
        // the plane's subdivision count.
        mesh = Mesh::plane(Vec2(size.x, size.z), segments);
        break;
    case MeshShapeKind::Quad:
        mesh = Mesh::quad(Vec2(size.x, size.y));
        break;
    }
    // Reached with nothing built when shape holds a value outside the listed kinds.
    if (!mesh) return nullptr;
    if (offset != Vec3::zero() || rotation != Vec3::zero()) {
        const Quat turn = Quat::euler(rotation);
        auto place = [&](Mesh& m) {
            std::vector<Vec3> vertices = m.vertices(), normals = m.normals();
            // Turns about the mesh's own origin first and then moves; normals are only turned. The
            // vertex count stays the same, so setVertices keeps the indices, the texture
            // coordinates and the closed flag.
            for (Vec3& v : vertices) v = turn * v + offset;
            for (Vec3& n : normals) n = turn * n;
            m.setVertices(vertices);
            m.setNormals(normals);
            m.recalculateTangents();
            m.recalculateBounds();
        };
        // Fetched before the move, which changes the surface and so ends the match with the stored
        // hash. Setting it again below takes a new hash.
        std::shared_ptr<const Mesh> standIn = mesh->standIn() ? mesh->standInShared() : nullptr;
        const Mat4 standInPlacement = mesh->standInPlacement();
        place(*mesh);
        // The right-hand factor applies first: the unit box is scaled to size, then turned and
        // moved. For size (2, 2, 2) and offset (0, 1, 0) without rotation, corner (0.5, 0.5, 0.5)
        // goes to (1, 1, 1), then (1, 2, 1).
        if (standIn) mesh->setStandIn(std::move(standIn), Mat4::trs(offset, turn, Vec3::one()) * standInPlacement);
    }
    return mesh;
}

} // namespace platform

using platform::MeshShape;
PLATFORM_REGISTER_ENUM(platform::MeshShapeKind, "None", "Box", "SubdividedBox", "Cylinder", "Sphere", "Plane", "Quad");
// build() ignores fields its shape does not use: a sphere reads radius, segments and rings, a box
// just size, and offset and rotation apply to both.
PLATFORM_REGISTER_STRUCT(MeshShape) {
    t.field("shape", &MeshShape::shape);
    t.field("size", &MeshShape::size);
    t.field("radius", &MeshShape::radius);
    t.field("length", &MeshShape::length);
    t.field("segments", &MeshShape::segments);
    t.field("rings", &MeshShape::rings);
    t.field("axis", &MeshShape::axis);
    t.field("offset", &MeshShape::offset);
    t.field("rotation", &MeshShape::rotation);
}
