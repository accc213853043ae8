// Rect as a field value: [x, y, w, h], so interface state and statics that
// hold GUI rectangles show in dumps and take part in the state hash. Include
// it where such a field or static is declared or defined; it owns nothing.
#pragma once

#include <glm/vec4.hpp>

#include "platform/core/field.h"
#include "platform/gui/gui.h"

namespace rd {

template <>
struct FieldTraits<Rect> : FieldTraitsBase<Rect> {
  static bool Read(const Value& v, Rect& out, ReadContext& ctx) {
    glm::vec4 r;
    if (!FieldTraits<glm::vec4>::Read(v, r, ctx)) return false;
    out = Rect{r.x, r.y, r.z, r.w};
    return true;
  }
  static Value Write(const Rect& r, const WriteContext& ctx) {
    return FieldTraits<glm::vec4>::Write(glm::vec4(r.x, r.y, r.w, r.h), ctx);
  }
};

}  // namespace rd
