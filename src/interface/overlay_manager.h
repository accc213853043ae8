// The overlay manager: construction and sale progress bars above towers and
// floating resource numbers. So far it only keeps the bar size factors and
// the bar offset that the level controller sets when it is created; drawing
// the bars and the floating numbers is not built yet.
#pragma once

#include <glm/glm.hpp>

#include "platform/component.h"
#include "platform/field.h"

namespace rd {

class OverlayManager final : public Component {
  RD_COMPONENT(OverlayManager)
 public:
  // Bar width and height factors (1 = the designed size).
  static void SetModifier(float w, float h) {
    widthModifier = w;
    heightModifier = h;
  }
  // World offset of a bar from its tower's position.
  static void SetOffset(glm::vec3 os) { offset = os; }

  static float WidthModifier() { return widthModifier; }
  static float HeightModifier() { return heightModifier; }
  static glm::vec3 Offset() { return offset; }

 private:
  // Process lifetime; every level controller sets them again when created.
  static float widthModifier;
  static float heightModifier;
  static glm::vec3 offset;
};

}  // namespace rd
