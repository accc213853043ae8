// The overlay manager: construction and sale progress bars above towers and
// floating resource numbers. So far it only keeps the bar size factors and
// the bar offset that the level controller sets when it is created (stored
// in OverlayBarSizes, a floor below); drawing the bars and the floating
// numbers is not built yet.
#pragma once

#include <glm/vec3.hpp>

#include "level/services/overlay_bar_sizes.h"
#include "platform/core/component.h"

namespace rd {

class OverlayManager final : public Component {
  RD_COMPONENT(OverlayManager)
 public:
  // Bar width and height factors (1 = the designed size).
  static void SetModifier(float w, float h) {
    OverlayBarSizes::widthModifier = w;
    OverlayBarSizes::heightModifier = h;
  }
  // World offset of a bar from its tower's position.
  static void SetOffset(glm::vec3 os) { OverlayBarSizes::offset = os; }

  static float WidthModifier() { return OverlayBarSizes::widthModifier; }
  static float HeightModifier() { return OverlayBarSizes::heightModifier; }
  static glm::vec3 Offset() { return OverlayBarSizes::offset; }
};

}  // namespace rd
