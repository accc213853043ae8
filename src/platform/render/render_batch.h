// How a camera's mesh draws become GPU draw calls, shared by both renderers so
// the headless one reports the draw calls the GL one would make. Draws that
// share a mesh and a material state (texture, blend mode, mirroring) form one
// instanced batch; the tint and the texture offset and scale travel per
// instance, so they never split a batch.
//
// Order: opaque batches first, each batch's draws in submission order (they
// write depth, so their order matters only for exact ties). Then blended
// draws sorted far to near by their model origin, ties in submission order;
// neighbours in that order with the same state are merged, so a crowd of
// alpha-blended blips still costs one call while the sort stays correct.
//
// This file knows no GL and no scene objects.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "platform/render/render.h"

namespace rd {

// A DrawMesh call as the renderers record it.
struct MeshDrawItem {
  MeshRef mesh;
  glm::mat4 model{1.0f};
  MaterialParams material;
  int layer = 0;
};

struct MeshBatch {
  MeshRef mesh;
  TextureId texture = kNoTexture;
  BlendMode blend = BlendMode::Opaque;
  bool mirrored = false;  // det(model) < 0: front faces wind the other way
  uint32_t first = 0;     // into the order list
  uint32_t count = 0;
};

// What a draw batches by. Sorting (key, index) pairs with the index as the
// last criterion keeps submission order without a stable sort.
struct MeshBatchKey {
  uint8_t kind = 0;
  bool mirrored = false;
  BlendMode blend = BlendMode::Opaque;
  MeshId custom = 0;
  TextureId texture = kNoTexture;

  // Member order is the sort order.
  auto operator<=>(const MeshBatchKey&) const = default;
};

// The sort lists BuildMeshBatches works in. A renderer keeps one and hands it
// to every call, so a frame reuses the last frame's capacity instead of
// allocating two lists per camera.
struct MeshBatchScratch {
  struct Blended {
    float depth;
    uint32_t index;
    MeshBatchKey key;
  };
  std::vector<std::pair<MeshBatchKey, uint32_t>> opaque;
  std::vector<Blended> blended;
};

// Batches for the draws whose layer bit is set in `cullingMask`, seen through
// `viewProjection`. `order` receives indices into `draws`, batch by batch.
void BuildMeshBatches(std::span<const MeshDrawItem> draws, uint32_t cullingMask, const glm::mat4& viewProjection,
                      std::vector<uint32_t>& order, std::vector<MeshBatch>& batches, MeshBatchScratch& scratch);

// Normalised device depth of a world point: larger is farther, for
// perspective and orthographic cameras alike; points behind the camera count
// as farthest.
float ViewDepth(const glm::mat4& viewProjection, glm::vec3 world);

}  // namespace rd
