#pragma once
// What a renderer needs to draw a frame, gathered from the loaded scenes
// (the active scene and the objects kept across loads). Only enabled
// components on active objects are listed.
//
// The drawn components keep themselves on per-kind rolls (RenderListing):
// on while enabled and active, off when disabled, deactivated or destroyed,
// so a frame reads the rolls instead of walking the scene tree. Within a
// scene, a list comes in creation order.

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"

#include <vector>

namespace platform {

class Runtime;

struct RenderList {
    std::vector<Camera*> cameras;               // by depth, then scene order
    std::vector<MeshRenderer*> meshRenderers;   // with a mesh
    std::vector<Mesh*> meshes;                  // each mesh renderer's, as found for the list
    // Each mesh renderer's object's poseVersion() and layer when listed, read
    // while the object is at hand: a renderer that did not move needs no
    // second look at it.
    std::vector<uint64_t> meshPoses;
    std::vector<int> meshLayers;
    std::vector<SpriteRenderer*> spriteRenderers; // by sortingOrder, then scene order
    std::vector<TextMesh*> textMeshes;
    std::vector<ParticleSystem*> particleSystems; // with live particles
    std::vector<Light*> lights;                 // isLit()
    std::vector<LensFlare*> lensFlares;         // brightness > 0
    // The mesh renderers' roll's count of joins and leaves when listed (0
    // from a walk): equal counts and equal lists hold the same renderers.
    uint64_t meshRendererChanges = 0;
};

namespace RenderWorld {

// The frame's list from the rolls. The second form refills a list kept by
// the caller (no allocation once its vectors are large enough).
RenderList collect(Runtime& runtime);
void collect(Runtime& runtime, RenderList& out);
// The same list from a walk over every object of the loaded scenes (tests
// hold the rolls to it).
RenderList collectByWalk(Runtime& runtime);
// The members of the list a camera draws: layer in its culling mask and,
// for renderers with bounds, inside its view volume.
std::vector<MeshRenderer*> visibleMeshRenderers(const RenderList& list, const Camera& camera);
std::vector<SpriteRenderer*> visibleSprites(const RenderList& list, const Camera& camera);
std::vector<TextMesh*> visibleTextMeshes(const RenderList& list, const Camera& camera);
std::vector<ParticleSystem*> visibleParticleSystems(const RenderList& list, const Camera& camera);
// Lights whose culling mask includes the layer.
std::vector<Light*> lightsFor(const RenderList& list, int layer);

} // namespace RenderWorld
} // namespace platform
