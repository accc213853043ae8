// A polyline drawn through a list of points: a tower's beam from its muzzle to
// its target, a range outline. Each pair of neighbouring points becomes one
// camera-facing segment (Renderer::DrawLine) on the object's layer, so the
// cameras' culling masks decide who sees it, as for meshes. Engine::RenderPass
// calls Draw once per rendered frame.
//
// Points are world positions, or positions in the object's local frame when
// useWorldSpace is off (a shape that moves and turns with its object). The
// renderer owns nothing here; this component owns only its point list. A
// named line material (line_material.h), when given, tints the line: the
// drawn colour is `color` times the material's; the resource cache owns it.
#pragma once

#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/render/render.h"

namespace rd {

struct LineMaterial;

class LineRenderer final : public Component {
  RD_COMPONENT(LineRenderer)
 public:
  std::vector<glm::vec3> points;
  bool useWorldSpace = true;
  float width = 0.1f;  // world units
  glm::vec4 color{1};
  const LineMaterial* material = nullptr;

  static void Describe(Fields<LineRenderer>& f);

  // Grows with points at the origin, or drops from the end.
  void SetPositionCount(int count);
  // Out-of-range indices are ignored.
  void SetPosition(int index, glm::vec3 point);
  int positionCount() const { return static_cast<int>(points.size()); }
  glm::vec3 WorldPoint(int index) const;

  void OnDraw(Renderer& r) const override;
};

}  // namespace rd
