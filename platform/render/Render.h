#pragma once
// The render model: what a frame shows, as components and data on the CPU.
// A GPU backend (platform/render/gl/) mirrors it; nothing here touches a
// graphics API.
//
// Spaces and conventions (shared with the scene graph):
//   world: left-handed, y up, z forward, metres.
//   view (camera) space: the camera's own axes, x right, y up, z forward,
//     scale ignored; Camera::worldToCameraMatrix maps world to it.
//   clip space: Camera::projectionMatrix (Mat4::perspective / Mat4::ortho)
//     maps view space to it; after the divide by w, x and y are -1..1 left to
//     right and bottom to top, z -1 on the near plane and +1 on the far one
//     (the OpenGL range, no z flip needed).
//   viewport: 0..1 over the camera's rectangle, (0, 0) bottom-left.
//   screen: pixels of the render target (Screen or the camera's target
//     texture), (0, 0) bottom-left; z of a screen or viewport point is the
//     distance (m) in front of the camera along its forward axis.
//   triangles: front faces wind clockwise seen from their front side.
//   colours: linear RGBA 0..1; texture pixels are 8-bit RGBA rows from the
//     bottom row up (row 0 is v = 0).
//
// Resources (Mesh, Texture2D, RenderTexture, Material) are Trackable: each
// has a stable instanceId() for GPU caches and a version() bumped on every
// edit, so a mirror notices staleness without comparing data. Whoever
// creates a resource owns it; everyone else holds a Ref<T>. Resources loaded
// by name (materials, textures, models) live for the process.
//
// Shaders are names plus property lists (Shader.h); each names the
// properties that carry its colour, texture, metallic, smoothness and
// emission, so one lit program can draw every lit shader. An empty material
// slot draws with Material::defaultMaterial().
//
// RenderWorld::collect gathers what a renderer draws in one frame.

#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/MeshFilter.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/Model.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/TextMesh.h"
#include "platform/render/Texture.h"
