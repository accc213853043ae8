// Draws one mesh at its object's transform with a tint colour and texture
// offset and scale. Switching the component off hides the mesh without
// touching the object (range indicators are shown and hidden this way).
#pragma once

#include <glm/glm.hpp>

#include "platform/asset_fields.h"
#include "platform/component.h"
#include "platform/field.h"
#include "platform/render.h"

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

  static void Describe(Fields<MeshRenderer>& f);
  void OnDraw(Renderer& r) const override;
};

}  // namespace rd

RD_ENUM_NAMES(rd::MeshKind, "Cube", "Plane", "Sphere", "Cylinder", "Capsule", "Custom")
RD_ENUM_NAMES(rd::BlendMode, "Opaque", "AlphaBlend", "Additive")
