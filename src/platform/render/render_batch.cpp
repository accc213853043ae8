/*
 * Filters recorded mesh draws by layer, sorts them and groups them into instanced batches.
 * BuildMeshBatches sorts opaque and blended draws separately, then passes both lists through one
 * merging step; KeyOf decides which draws may merge, and ViewDepth supplies the blended order.
 */
#include "platform/render/render_batch.h"

#include <algorithm>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace rd {
namespace {

using Key = MeshBatchKey;

// A custom id left on a built-in mesh is zeroed, so it cannot split a batch.
Key KeyOf(const MeshDrawItem& d) {
  return Key{static_cast<uint8_t>(d.mesh.kind), glm::determinant(glm::mat3(d.model)) < 0, d.material.blend,
             d.mesh.kind == MeshKind::Custom ? d.mesh.custom : 0, d.material.texture};
}

}  // namespace

float ViewDepth(const glm::mat4& viewProjection, glm::vec3 world) {
  const glm::vec4 clip = viewProjection * glm::vec4(world, 1);
  // Depths inside the view volume end at 1, so 2 sorts behind them.
  return clip.w > 0 ? clip.z / clip.w : 2.0f;
}

void BuildMeshBatches(std::span<const MeshDrawItem> draws, uint32_t cullingMask, const glm::mat4& viewProjection,
                      std::vector<uint32_t>& order, std::vector<MeshBatch>& batches, MeshBatchScratch& scratch) {
  order.clear();
  batches.clear();
  auto& opaque = scratch.opaque;
  auto& blended = scratch.blended;
  using Blended = MeshBatchScratch::Blended;
  opaque.clear();
  blended.clear();
  for (uint32_t i = 0; i < draws.size(); ++i) {
    const MeshDrawItem& d = draws[i];
    // The range test precedes the shift, which is undefined for such layers.
    if (d.layer < 0 || d.layer > 31 || !((cullingMask >> d.layer) & 1u)) continue;
    if (d.material.blend == BlendMode::Opaque) opaque.emplace_back(KeyOf(d), i);
    else blended.push_back({ViewDepth(viewProjection, glm::vec3(d.model[3])), i, KeyOf(d)});
  }
  std::sort(opaque.begin(), opaque.end());
  std::sort(blended.begin(), blended.end(), [](const Blended& l, const Blended& r) {
    return l.depth != r.depth ? l.depth > r.depth : l.index < r.index;
  });

  order.reserve(opaque.size() + blended.size());
  Key last{};
  auto add = [&](const Key& key, uint32_t index) {
    // Blended keys A, A, B, A give three batches. The first key may equal the default `last`,
    // hence the empty test.
    if (batches.empty() || !(last == key)) {
      last = key;
      const MeshDrawItem& d = draws[index];
      MeshBatch b;
      b.mesh = d.mesh;
      b.texture = key.texture;
      b.blend = key.blend;
      b.mirrored = key.mirrored;
      b.first = static_cast<uint32_t>(order.size());
      batches.push_back(b);
    }
    order.push_back(index);
    ++batches.back().count;
  };
  for (const auto& [key, index] : opaque) add(key, index);
  for (const Blended& b : blended) add(b.key, b.index);
}

}  // namespace rd
