/*
 * Bakes a scene's colliders into a Detour navigation mesh, answers path and nearest-point queries
 * on it, and walks agents along the resulting corners. A build flattens the object tree into one
 * world-space triangle list, has Recast voxelise it and turn it into polygons, and hands these to
 * Detour; the finished mesh is published only when every step has succeeded. Agents don't hold the
 * mesh: they look it up through the scene and plan lazily. Changing an agent's destination or
 * position marks its path dirty, and the next read of the path replans it.
 */
#include "platform/navigation/NavMesh.h"

#include "platform/base/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Runtime.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/TerrainCollider.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

namespace platform {

namespace {

// Sizes the stack buffers for both the polygon corridor and its corners in calculatePath; a longer
// route is cut off at this many polygons.
constexpr int kMaxPathPolygons = 512;
constexpr int kMaxQueryNodes = 4096;
// Detour accepts at most 6 vertices per polygon (DT_VERTS_PER_POLYGON), so a larger value would
// make the creation of the mesh data fail.
constexpr int kVertsPerPolygon = 6;
// Set on polygons by build and required by the query filter; a polygon with no flag is invisible
// to every query.
constexpr unsigned short kWalkableFlag = 1;
const float kSearchExtents[3] = {4.0f, 6.0f, 4.0f}; // half box searched around path ends, m

// Triangle soup in world space, laid out as the flat arrays Recast reads. areas holds one entry
// per triangle, so its size is the triangle count.
struct Geometry {
    std::vector<float> vertices;  // x, y, z per vertex (m)
    std::vector<int> triangles;   // three indices per triangle
    std::vector<unsigned char> areas;
    Bounds bounds;
    bool any = false;

    int addVertex(const Vec3& v) {
        vertices.insert(vertices.end(), {v.x, v.y, v.z});
        // The first vertex starts the box at zero size, so the bounds cover only real vertices and
        // not a default box.
        if (!any) bounds = Bounds(v, Vec3::zero());
        else bounds.encapsulate(v);
        any = true;
        // Index of the vertex just added: after the third one there are 9 floats, and 9 / 3 - 1 =
        // 2.
        return static_cast<int>(vertices.size() / 3 - 1);
    }
    void addTriangle(int a, int b, int c, bool walkable) {
        triangles.insert(triangles.end(), {a, b, c});
        // Triangles too steep to walk on are still added, because they must block the space they
        // fill.
        areas.push_back(walkable ? RC_WALKABLE_AREA : RC_NULL_AREA);
    }
};

// Eight corners (index bits: x, y, z) of a box given in some local frame.
void addBox(Geometry& g, const Vec3 corners[8], float cosSlope) {
    int idx[8];
    for (int i = 0; i < 8; ++i) idx[i] = g.addVertex(corners[i]);
    // Corners 0 and 7 differ in all three index bits, so they are opposite and their midpoint is
    // the box centre, even after rotation or scaling.
    const Vec3 centre = (corners[0] + corners[7]) * 0.5f;
    // Faces as corner quads; the walkable test uses the outward normal.
    static const int faces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& f : faces) {
        const Vec3 a = corners[f[0]], b = corners[f[1]], c = corners[f[2]];
        Vec3 n = Vec3::cross(b - a, c - a);
        // a and c are diagonal corners of the face, so their midpoint is its centre.
        const Vec3 faceCentre = (a + c) * 0.5f;
        // The corner order in the table doesn't wind consistently outward, and a mirrored
        // transform would reverse it anyway, so the normal is flipped whenever it points back
        // toward the box centre.
        if (Vec3::dot(n, faceCentre - centre) < 0.0f) n = n * -1.0f;
        const float len = n.magnitude();
        // A face turned down is never stood on and its side faces already
        // block the box's outline; leaving it out halves the work under a
        // big ground box.
        if (len > 1e-9f && n.y / len < -0.5f) continue;
        // n.y / len is the cosine of the face's tilt from horizontal. With a 45 degree limit
        // cosSlope is about 0.707: a face tilted 30 degrees gives 0.866 and passes, one tilted 60
        // degrees gives 0.5 and does not. A face without area is never walkable.
        const bool walkable = len > 1e-9f && n.y / len >= cosSlope;
        g.addTriangle(idx[f[0]], idx[f[1]], idx[f[2]], walkable);
        g.addTriangle(idx[f[0]], idx[f[2]], idx[f[3]], walkable);
    }
}

// Builds the corners in the object's own frame and transforms each one, so a rotated box keeps its
// true shape instead of growing to its world bounds.
void addLocalBox(Geometry& g, const Object& o, const Vec3& center, const Vec3& size, float cosSlope) {
    Vec3 corners[8];
    for (int i = 0; i < 8; ++i) {
        // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side, as addBox expects: i
        // = 5 (binary 101) is +x, -y, +z.
        const Vec3 local(center.x + size.x * ((i & 1) ? 0.5f : -0.5f), center.y + size.y * ((i & 2) ? 0.5f : -0.5f),
                         center.z + size.z * ((i & 4) ? 0.5f : -0.5f));
        corners[i] = o.transformPoint(local);
    }
    addBox(g, corners, cosSlope);
}

// Approximates a shape by its axis-aligned world bounds, so a sphere blocks its whole enclosing
// cube and offers a flat top.
void addWorldBox(Geometry& g, const Bounds& b, float cosSlope) {
    Vec3 corners[8];
    const Vec3 mn = b.min(), mx = b.max();
    for (int i = 0; i < 8; ++i)
        corners[i] = Vec3((i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z);
    addBox(g, corners, cosSlope);
}

void addMesh(Geometry& g, const Object& o, const MeshCollider& mesh, float cosSlope) {
    // Must be read before any vertex is added: it shifts the mesh's own indices to where its
    // vertices land in the shared list.
    const int base = static_cast<int>(g.vertices.size() / 3);
    const int count = static_cast<int>(mesh.vertices.size());
    std::vector<Vec3> world;
    world.reserve(mesh.vertices.size());
    for (const Vec3& v : mesh.vertices) {
        world.push_back(o.transformPoint(v));
        g.addVertex(world.back());
    }
    // The t + 2 test drops an incomplete last triple and also copes with an empty index list.
    for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3) {
        const int a = mesh.triangles[t], b = mesh.triangles[t + 1], c = mesh.triangles[t + 2];
        // A triangle with an index outside the mesh's vertices is skipped, as it would read past
        // the world array or pick up another collider's vertices.
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
        const Vec3 n = Vec3::cross(world[b] - world[a], world[c] - world[a]);
        const float len = n.magnitude();
        // Authored winding is not trusted: either face up counts.
        g.addTriangle(base + a, base + b, base + c, len > 1e-9f && std::fabs(n.y) / len >= cosSlope);
    }
}

// Turns the height grid into two triangles per cell. Rows run along z and columns along x, and
// only the terrain's position is applied, with no rotation.
void addTerrain(Geometry& g, const TerrainCollider& terrain, float cosSlope) {
    if (!terrain.hasHeights()) return;
    const int res = terrain.resolution;
    const Vec3 origin = terrain.terrainPosition();
    const int base = static_cast<int>(g.vertices.size() / 3);
    for (int row = 0; row < res; ++row)
        for (int col = 0; col < res; ++col) {
            const float h = terrain.heights[static_cast<size_t>(row) * res + col];
            // The samples span the full size, first to last: with size.x = 100 and res = 5, column
            // 2 lies at 100 * 2 / 4 = 50 m. Stored heights are factors of size.y.
            g.addVertex(origin + Vec3(terrain.size.x * col / (res - 1), terrain.size.y * h,
                                      terrain.size.z * row / (res - 1)));
        }
    auto at = [&](int row, int col) { return base + row * res + col; };
    // Reads positions back from the shared list, so it takes indices that already include base.
    auto vert = [&](int i) { return Vec3(g.vertices[i * 3], g.vertices[i * 3 + 1], g.vertices[i * 3 + 2]); };
    auto walkable = [&](int a, int b, int c) {
        const Vec3 n = Vec3::cross(vert(b) - vert(a), vert(c) - vert(a));
        const float len = n.magnitude();
        return len > 1e-9f && std::fabs(n.y) / len >= cosSlope;
    };
    for (int row = 0; row + 1 < res; ++row)
        for (int col = 0; col + 1 < res; ++col) {
            // The cell is split along the diagonal b-c. A grid of res samples per side has res - 1
            // cells per side, hence the row + 1 and col + 1 limits.
            const int a = at(row, col), b = at(row, col + 1), c = at(row + 1, col), d = at(row + 1, col + 1);
            g.addTriangle(a, c, b, walkable(a, c, b));
            g.addTriangle(b, c, d, walkable(b, c, d));
        }
}

// Walks the hierarchy depth first and adds every collider that counts as fixed ground or obstacle.
// An inactive object ends the walk for its whole subtree.
void gather(const Object& o, const NavMeshBuildSettings& s, float cosSlope, Geometry& g) {
    if (!o.activeInHierarchy()) return;
    if (Layers::maskOf(o.layer()) & s.layerMask) {
        for (size_t i = 0; i < o.componentCount(); ++i) {
            const auto* collider = dynamic_cast<const Collider*>(o.componentAt(i));
            // Whatever can move or doesn't block is left out: the mesh is baked once, so a body's
            // pose at build time would stay in it as a permanent obstacle.
            if (!collider || !collider->isAlive() || !collider->enabled() || collider->isTrigger() ||
                collider->isWheel() || collider->attachedRigidbody())
                continue;
            if (const auto* box = dynamic_cast<const BoxCollider*>(collider))
                addLocalBox(g, o, box->center, box->size, cosSlope);
            else if (const auto* mesh = dynamic_cast<const MeshCollider*>(collider))
                addMesh(g, o, *mesh, cosSlope);
            else if (const auto* terrain = dynamic_cast<const TerrainCollider*>(collider))
                addTerrain(g, *terrain, cosSlope);
            else
                addWorldBox(g, collider->bounds(), cosSlope);
        }
    }
    // Outside the layer test on purpose: an object on an excluded layer can still have children on
    // an included one.
    for (size_t i = 0; i < o.childCount(); ++i) gather(*o.child(i), s, cosSlope, g);
}

// Frees every intermediate of one build.
struct BuildScratch {
    // Each allocation may return null; build tests all five before use, and the Recast free
    // functions accept null.
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcContourSet* contours = rcAllocContourSet();
    rcPolyMesh* polys = rcAllocPolyMesh();
    rcPolyMeshDetail* detail = rcAllocPolyMeshDetail();
    ~BuildScratch() {
        rcFreeHeightField(solid);
        rcFreeCompactHeightfield(compact);
        rcFreeContourSet(contours);
        rcFreePolyMesh(polys);
        rcFreePolyMeshDetail(detail);
    }
};

} // namespace

namespace navigation_detail {
struct MeshImpl {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    ~MeshImpl() {
        // The query keeps a pointer to the mesh, so it goes first. Freeing the mesh also frees the
        // tile data it took over in build.
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};
} // namespace navigation_detail

NavMesh::NavMesh(Scene& scene) : m_scene(scene) {}
// Defaulted here and not in the header because destroying m_impl needs the complete MeshImpl type.
NavMesh::~NavMesh() = default;

// Gives nullptr for a null scene, a scene without this system and a system without a built mesh,
// so callers need just one test.
const NavMesh* NavMesh::find(const Scene* scene) {
    const NavMesh* mesh = scene ? scene->findSystem<NavMesh>() : nullptr;
    return mesh && mesh->hasMesh() ? mesh : nullptr;
}

void NavMesh::clear() {
    m_impl.reset();
    m_polygonCount = 0;
}

bool NavMesh::hasMesh() const { return m_impl && m_impl->mesh && m_impl->query; }

bool NavMesh::build(const NavMeshBuildSettings& settings) {
    const auto started = std::chrono::steady_clock::now();
    // The old mesh goes before anything can fail, so every early return below leaves the scene
    // without a mesh, not with a stale one.
    clear();
    m_settings = settings;
    const NavMeshBuildSettings& s = m_settings;
    // Written as a negated comparison so that NaN is rejected along with zero and negative sizes;
    // both values are divisors below.
    if (!(s.cellSize > 0.0f) || !(s.cellHeight > 0.0f)) {
        Log::error("Navigation mesh of scene '" + m_scene.name() + "': cell sizes must be positive");
        return false;
    }
    // The clamp to 89 degrees keeps the cosine above zero (about 0.017), so a vertical wall can't
    // count as walkable whatever the setting.
    const float cosSlope = std::cos(math::clamp(s.agentMaxSlope, 0.0f, 89.0f) * math::DEG2RAD);
    Geometry g;
    for (size_t i = 0; i < m_scene.rootCount(); ++i) gather(*m_scene.rootAt(i), s, cosSlope, g);
    if (g.triangles.empty()) {
        Log::warning("Navigation mesh of scene '" + m_scene.name() + "': no static collider on its layers");
        return false;
    }

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // From here on limits are in whole voxels, rounded to the strict side: height and radius up,
    // climb down. With the default settings, 2.0 / 0.2 gives 10 cells of height, 0.4 / 0.2 gives 2
    // of climb, and 1.2 / 1.0 becomes 2 cells of radius, so the margin is really 2 m.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Areas in cells, not square metres: isolated regions under 64 cells are dropped, and regions
    // under 400 are merged into neighbours where possible. A smaller cellSize therefore keeps
    // smaller islands.
    cfg.minRegionArea = 8 * 8;
    cfg.mergeRegionArea = 20 * 20;
    cfg.maxVertsPerPoly = kVertsPerPolygon;
    const bool sampleHeights = s.detailSampleDistance > 0.0f;
    // The compact heightfield has one height per cell column, so sampling closer than a cell would
    // add nothing.
    cfg.detailSampleDist = std::max(s.detailSampleDistance, cfg.cs);
    cfg.detailSampleMaxError = cfg.ch * 1.0f;
    // One agent height is added on top, so that perfectly flat ground still yields a box with some
    // height.
    const Vec3 mn = g.bounds.min(), mx = g.bounds.max() + Vec3(0, s.agentHeight, 0);
    cfg.bmin[0] = mn.x, cfg.bmin[1] = mn.y, cfg.bmin[2] = mn.z;
    cfg.bmax[0] = mx.x, cfg.bmax[1] = mx.y, cfg.bmax[2] = mx.z;
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Recast stores polygon vertices as 16-bit cell coordinates, which limits each side of the
    // grid. A 70 km wide scene fails at 1 m cells but fits at 2 m with 35000.
    if (cfg.width <= 0 || cfg.height <= 0 || cfg.width >= 0xffff || cfg.height >= 0xffff) {
        Log::error("Navigation mesh of scene '" + m_scene.name() + "': " + std::to_string(cfg.width) + " x " +
                   std::to_string(cfg.height) + " cells is out of range; raise the cell size");
        return false;
    }

    // false turns off Recast's own logging and timers; failures are reported through Log below.
    rcContext ctx(false);
    BuildScratch b;
    const int vertexCount = static_cast<int>(g.vertices.size() / 3);
    const int triangleCount = static_cast<int>(g.areas.size());
    // The && chain stops at the first failure, so the null tests come before the dereferences and
    // no step runs on the output of a failed one.
    bool ok = b.solid && b.compact && b.contours && b.polys && b.detail &&
              rcCreateHeightfield(&ctx, *b.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch) &&
              rcRasterizeTriangles(&ctx, g.vertices.data(), vertexCount, g.triangles.data(), g.areas.data(),
                                   triangleCount, *b.solid, cfg.walkableClimb);
    if (ok) {
        // Order matters: the first filter can make spans walkable, such as a kerb within climbing
        // height, while the other two only take walkability away and must see its result.
        rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *b.solid);
        rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid);
        rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *b.solid);
        // Monotone partitioning: several times faster than the watershed on
        // big open grounds, and cars plan over wide spaces where its long
        // thin polygons do no harm.
        ok = rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *b.solid, *b.compact) &&
             rcErodeWalkableArea(&ctx, cfg.walkableRadius, *b.compact) &&
             rcBuildRegionsMonotone(&ctx, *b.compact, 0, cfg.minRegionArea, cfg.mergeRegionArea) &&
             rcBuildContours(&ctx, *b.compact, cfg.maxSimplificationError, cfg.maxEdgeLen, *b.contours) &&
             rcBuildPolyMesh(&ctx, *b.contours, cfg.maxVertsPerPoly, *b.polys) &&
             (!sampleHeights || rcBuildPolyMeshDetail(&ctx, *b.polys, *b.compact, cfg.detailSampleDist,
                                                      cfg.detailSampleMaxError, *b.detail));
    }
    // Catches both a failed Recast step and a build that ran through but left no polygon, for
    // example when erosion by the agent radius used up every surface.
    if (!ok || b.polys->npolys == 0) {
        Log::warning("Navigation mesh of scene '" + m_scene.name() + "': nothing walkable");
        return false;
    }
    // Recast leaves the flags for the caller to fill; without this loop the query filter would
    // reject every polygon.
    for (int i = 0; i < b.polys->npolys; ++i)
        b.polys->flags[i] = b.polys->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

    // Zeroed, so there are no off-mesh connections, and the detail pointers stay null unless
    // heights were sampled.
    dtNavMeshCreateParams params{};
    params.verts = b.polys->verts;
    params.vertCount = b.polys->nverts;
    params.polys = b.polys->polys;
    params.polyAreas = b.polys->areas;
    params.polyFlags = b.polys->flags;
    params.polyCount = b.polys->npolys;
    params.nvp = b.polys->nvp;
    if (sampleHeights) { // without, the library triangulates the polygons themselves
        params.detailMeshes = b.detail->meshes;
        params.detailVerts = b.detail->verts;
        params.detailVertsCount = b.detail->nverts;
        params.detailTris = b.detail->tris;
        params.detailTriCount = b.detail->ntris;
    }
    // Detour wants these three in metres, unlike the cell counts of the same names in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    rcVcopy(params.bmin, b.polys->bmin);
    rcVcopy(params.bmax, b.polys->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    // The bounding volume tree lets nearest-polygon searches skip most of the mesh instead of
    // testing each polygon.
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int dataSize = 0;
    // Packs everything into one newly allocated block, so the Recast intermediates can be freed
    // when build returns.
    if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
        Log::error("Navigation mesh of scene '" + m_scene.name() + "': too many vertices for one mesh");
        return false;
    }
    auto impl = std::make_unique<navigation_detail::MeshImpl>();
    impl->mesh = dtAllocNavMesh();
    impl->query = dtAllocNavMeshQuery();
    // With DT_TILE_FREE_DATA the mesh owns the block once init succeeds. If init fails or is never
    // reached, ownership stays here and the block is freed by hand.
    if (!impl->mesh || !impl->query || dtStatusFailed(impl->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
        dtFree(data);
        Log::error("Navigation mesh of scene '" + m_scene.name() + "': could not be created");
        return false;
    }
    // No dtFree on this path: the mesh already owns the data, and impl's destructor releases both.
    if (dtStatusFailed(impl->query->init(impl->mesh, kMaxQueryNodes))) {
        Log::error("Navigation mesh of scene '" + m_scene.name() + "': no path query");
        return false;
    }
    impl->filter.setIncludeFlags(kWalkableFlag);
    // Published last, so hasMesh never sees a half-built mesh. The build time is likewise written
    // only on success.
    m_impl = std::move(impl);
    m_polygonCount = b.polys->npolys;
    m_buildSeconds = std::chrono::duration<float>(std::chrono::steady_clock::now() - started).count();
    Log::info("Navigation mesh of scene '" + m_scene.name() + "': " + std::to_string(m_polygonCount) +
              " polygons from " + std::to_string(triangleCount) + " triangles in " +
              std::to_string(static_cast<int>(m_buildSeconds * 1000.0f)) + " ms");
    return true;
}

// Snaps both ends to the mesh, searches a corridor of polygons between them, then pulls a straight
// line tight through it to get the corners. Although const, it uses the query's internal node pool
// as working memory, so calls on one mesh must not run in parallel.
bool NavMesh::calculatePath(const Vec3& start, const Vec3& end, std::vector<Vec3>& corners) const {
    corners.clear();
    if (!hasMesh()) return false;
    dtNavMeshQuery& q = *m_impl->query;
    const float from[3] = {start.x, start.y, start.z};
    const float to[3] = {end.x, end.y, end.z};
    dtPolyRef startRef = 0, endRef = 0;
    float startPt[3], endPt[3];
    // Detour reports success with a zero reference when no polygon lies in the search box, so both
    // the status and the reference are tested.
    if (dtStatusFailed(q.findNearestPoly(from, kSearchExtents, &m_impl->filter, &startRef, startPt)) || !startRef)
        return false;
    if (dtStatusFailed(q.findNearestPoly(to, kSearchExtents, &m_impl->filter, &endRef, endPt)) || !endRef)
        return false;
    dtPolyRef polys[kMaxPathPolygons];
    int polyCount = 0;
    if (dtStatusFailed(q.findPath(startRef, endRef, startPt, endPt, &m_impl->filter, polys, &polyCount,
                                  kMaxPathPolygons)) ||
        polyCount == 0)
        return false;
    // A partial path ends at the reachable point nearest the target.
    float target[3] = {endPt[0], endPt[1], endPt[2]};
    // Also covers a corridor cut short by the buffer size. Without moving the target onto the last
    // polygon, the straight path would aim at a point outside the corridor.
    if (polys[polyCount - 1] != endRef) q.closestPointOnPoly(polys[polyCount - 1], endPt, target, nullptr);
    float straight[kMaxPathPolygons * 3];
    int cornerCount = 0;
    if (dtStatusFailed(q.findStraightPath(startPt, target, polys, polyCount, straight, nullptr, nullptr, &cornerCount,
                                          kMaxPathPolygons)))
        return false;
    corners.reserve(static_cast<size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i)
        corners.emplace_back(straight[i * 3], straight[i * 3 + 1], straight[i * 3 + 2]);
    return !corners.empty();
}

bool NavMesh::samplePosition(const Vec3& p, float maxDistance, Vec3& onMesh) const {
    if (!hasMesh()) return false;
    const float at[3] = {p.x, p.y, p.z};
    const float extents[3] = {maxDistance, maxDistance, maxDistance};
    dtPolyRef ref = 0;
    float nearest[3];
    // The search covers a box, whose corners are farther away than maxDistance; the distance test
    // at the end cuts it down to a sphere. With maxDistance 2, a hit offset by 1.5 m in both x and
    // z is 2.12 m away and returns false, though onMesh has been written by then.
    if (dtStatusFailed(m_impl->query->findNearestPoly(at, extents, &m_impl->filter, &ref, nearest)) || !ref)
        return false;
    onMesh = Vec3(nearest[0], nearest[1], nearest[2]);
    return Vec3::distance(onMesh, p) <= maxDistance;
}

void NavMeshSurface::onCreate() {
    // Only colliders present in the scene at this moment enter the mesh; an object outside a scene
    // builds nothing.
    if (Scene* scene = object().scene()) scene->system<NavMesh>().build(settings);
}

// ---- agent -------------------------------------------------------------

bool NavMeshAgent::setDestination(const Vec3& target) {
    if (!NavMesh::find(object().scene())) {
        m_hasDestination = false;
        m_hasPath = false;
        m_corners.clear();
        return false;
    }
    // Setting the same target again costs no replanning. The m_hasDestination test is needed
    // because after resetPath the old target is still stored, and choosing it again must plan
    // afresh.
    if (!m_hasDestination || !(m_destination == target)) m_dirty = true;
    m_destination = target;
    m_hasDestination = true;
    return true;
}

const Vec3& NavMeshAgent::nextPosition() const {
    // The object's position is read once and then kept, so later moves of the object by others go
    // unnoticed until onEnable or setNextPosition.
    if (!m_positionSet) {
        m_position = object().position();
        m_positionSet = true;
    }
    return m_position;
}

void NavMeshAgent::setNextPosition(const Vec3& p) {
    // Only a real change of position makes the path stale, so setting the same position every
    // frame doesn't trigger a search each time.
    if (!m_positionSet || !(m_position == p)) m_dirty = true;
    m_position = p;
    m_positionSet = true;
}

void NavMeshAgent::resetPath() {
    m_hasDestination = false;
    m_hasPath = false;
    m_corners.clear();
}

void NavMeshAgent::replanIfNeeded() const {
    if (!m_dirty) return;
    // Cleared before planning, so a failed attempt isn't repeated on each read; the next try waits
    // until the destination or position changes or the agent is enabled again.
    m_dirty = false;
    const NavMesh* mesh = m_hasDestination ? NavMesh::find(object().scene()) : nullptr;
    m_hasPath = mesh && mesh->calculatePath(nextPosition(), m_destination, m_corners);
    // Without a mesh or destination calculatePath isn't called at all, so corners of the previous
    // path would otherwise remain.
    if (!m_hasPath) m_corners.clear();
}

bool NavMeshAgent::hasPath() const {
    replanIfNeeded();
    return m_hasPath;
}

const std::vector<Vec3>& NavMeshAgent::corners() const {
    replanIfNeeded();
    // The reference is to the agent's own list, whose contents change on the next replan; copy it
    // to keep a path.
    return m_corners;
}

void NavMeshAgent::onEnable() {
    // Makes nextPosition read the object again, so an agent moved while disabled continues from
    // where it now stands.
    m_positionSet = false;
    m_dirty = true;
}

void NavMeshAgent::onPhysicsStep() {
    // hasPath replans if needed, so it must come before the look at m_corners. Corner 0 is the
    // start of the path and corner 1 the next goal; with fewer than two there is nowhere to go.
    if (!updatePosition || !m_hasDestination || !hasPath() || m_corners.size() < 2) return;
    // Walk toward the next corner, easing speed up and down by the acceleration.
    const float dt = Runtime::current().time().fixedDeltaTime;
    const Vec3 to = m_corners[1] - nextPosition();
    const float distance = to.magnitude();
    // Already at the corner; this also keeps the division by distance below away from zero.
    if (distance < 1e-4f) return;
    // Braking is meant for the final corner only. With acceleration 8 and 0.25 m left, the last
    // leg allows sqrt(2 * 8 * 0.25) = 2 m/s; if more corners follow, adding speed 3.5 gives
    // sqrt(16 * 3.75) = 7.7, so the full 3.5 m/s is kept.
    const float remaining = distance + (m_corners.size() > 2 ? speed : 0.0f);
    const float brakeSpeed = std::sqrt(2.0f * acceleration * remaining);
    const float target = std::min(speed, brakeSpeed);
    const float current = m_velocity.magnitude();
    // Speed changes by at most acceleration * dt per step: at 8 m/s² and a 0.02 s step, 0.16 m/s.
    const float next = math::moveTowards(current, target, acceleration * dt);
    // Only the speed is eased; the direction switches to the new leg at once.
    m_velocity = to * (next / distance);
    const Vec3 step = m_velocity * dt;
    // A step that would overshoot lands exactly on the corner. Moving marks the path dirty, so the
    // next step plans from there and corner 1 is again the next goal; no corner index has to be
    // advanced.
    setNextPosition(step.magnitude() >= distance ? m_corners[1] : nextPosition() + step);
    object().setPosition(nextPosition());
    // Heading ignores height so the object stays upright, and a purely vertical leg has no heading
    // to turn to.
    if (updateRotation && (to.x * to.x + to.z * to.z) > 1e-8f) {
        const Quat heading = Quat::lookRotation(Vec3(to.x, 0, to.z));
        object().setRotation(Quat::rotateTowards(object().rotation(), heading, angularSpeed * dt));
    }
}

PLATFORM_REGISTER_STRUCT(NavMeshBuildSettings) {
    t.field("layerMask", &NavMeshBuildSettings::layerMask);
    t.field("cellSize", &NavMeshBuildSettings::cellSize);
    t.field("cellHeight", &NavMeshBuildSettings::cellHeight);
    t.field("agentHeight", &NavMeshBuildSettings::agentHeight);
    t.field("agentRadius", &NavMeshBuildSettings::agentRadius);
    t.field("agentMaxClimb", &NavMeshBuildSettings::agentMaxClimb);
    t.field("agentMaxSlope", &NavMeshBuildSettings::agentMaxSlope);
    t.field("maxEdgeLength", &NavMeshBuildSettings::maxEdgeLength);
    t.field("detailSampleDistance", &NavMeshBuildSettings::detailSampleDistance);
}

PLATFORM_REGISTER_COMPONENT(NavMeshSurface, Component) { t.field("settings", &NavMeshSurface::settings); }

// The names follow the enumerators' declaration order, as no values are passed with them; a new
// enumerator needs its name at the same place.
PLATFORM_REGISTER_ENUM(ObstacleAvoidanceType, "NoObstacleAvoidance", "LowQualityObstacleAvoidance",
                       "MedQualityObstacleAvoidance", "GoodQualityObstacleAvoidance", "HighQualityObstacleAvoidance");

// Lists the tunable settings only; destination, path and velocity are run-time state and are left
// out.
PLATFORM_REGISTER_COMPONENT(NavMeshAgent, Component) {
    t.field("radius", &NavMeshAgent::radius);
    t.field("height", &NavMeshAgent::height);
    t.field("speed", &NavMeshAgent::speed);
    t.field("acceleration", &NavMeshAgent::acceleration);
    t.field("angularSpeed", &NavMeshAgent::angularSpeed);
    t.field("obstacleAvoidanceType", &NavMeshAgent::obstacleAvoidanceType);
    t.field("updatePosition", &NavMeshAgent::updatePosition);
    t.field("updateRotation", &NavMeshAgent::updateRotation);
}

} // namespace platform
