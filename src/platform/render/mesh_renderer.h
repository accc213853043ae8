// Draws one mesh at its object's transform with a tint colour and texture
// offset and scale. Switching the component off hides the mesh without
// touching the object (range indicators are shown and hidden this way).
//
// The mesh is a built-in one (`mesh`) or, when `meshAsset` names a content
// mesh by resource path (mesh_asset.h), that one. A model (a creep, a tower)
// is a template whose parts are child objects, each with its own
// MeshRenderer; the renderer batches equal parts of many models together.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/render/render.h"
#include "platform/render/render_fields.h"

namespace rd {

class MeshRenderer final : public Component {
  RD_COMPONENT(MeshRenderer)
 public:
  MeshKind mesh = MeshKind::Cube;
  glm::vec4 color{1};
  const Texture* texture = nullptr;
  glm::vec2 textureOffset{0};
  glm::vec2 textureScale{1};
  BlendMode blend = BlendMode::Opaque;
  std::string meshAsset;  // resource path of a content mesh; empty draws `mesh`

  static void Describe(Fields<MeshRenderer>& f);
  void OnDraw(Renderer& r) const override;

 private:
  // The content mesh as resolved for one renderer: a cache, not state (it is
  // rebuilt on demand and is not a field).
  mutable MeshRef resolved_;
  mutable uint64_t resolvedFor_ = 0;  // Renderer::serial(), 0 = none
  mutable std::string resolvedPath_;
};

}  // namespace rd
