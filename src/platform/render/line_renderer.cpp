/*
 * Turns the point list into world-space segments at draw time, so a change to points, colour or
 * transform shows on the next draw.
 */
#include "platform/render/line_renderer.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "platform/content/asset_fields.h"
#include "platform/core/field.h"
#include "platform/core/object.h"

namespace rd {

RD_REGISTER_COMPONENT(LineRenderer)

void LineRenderer::Describe(Fields<LineRenderer>& f) {
  f.Add("points", &LineRenderer::points);
  f.Add("useWorldSpace", &LineRenderer::useWorldSpace);
  f.Add("width", &LineRenderer::width);
  f.Add("color", &LineRenderer::color);
  f.Add("material", &LineRenderer::material);
}

// Clamped before the cast, since a negative count would become a huge size_t; -1 empties the list.
void LineRenderer::SetPositionCount(int count) { points.resize(static_cast<size_t>(std::max(0, count)), glm::vec3(0)); }

void LineRenderer::SetPosition(int index, glm::vec3 point) {
  if (index >= 0 && index < positionCount()) points[static_cast<size_t>(index)] = point;
}

// Unlike SetPosition this does no range check: index must be in 0..positionCount() - 1.
glm::vec3 LineRenderer::WorldPoint(int index) const {
  glm::vec3 p = points[static_cast<size_t>(index)];
  return useWorldSpace ? p : transform().TransformPoint(p);
}

void LineRenderer::OnDraw(Renderer& r) const {
  const int layer = object().layer();
  const glm::vec4 tint = material ? color * material->color : color;
  // Four points give three segments; an empty list or a single point draws nothing.
  for (int i = 0; i + 1 < positionCount(); ++i) r.DrawLine(WorldPoint(i), WorldPoint(i + 1), tint, width, layer);
}

}  // namespace rd
