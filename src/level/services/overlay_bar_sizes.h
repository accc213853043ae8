// The size factors and offset of the construction and sale bars that the
// overlay manager draws above towers. The level controller sets them when it
// is created; the overlay manager, on the interface floor above it, reads
// them (its SetModifier/SetOffset write here too). They live on this floor so
// that the level controller need not include the interface.
#pragma once

#include <glm/vec3.hpp>

namespace rd {

struct OverlayBarSizes {
  // Level statics (level_statics.h); the level controller sets them from
  // its designer fields right after the reset.
  static float widthModifier;   // 1 = the designed width
  static float heightModifier;  // 1 = the designed height
  static glm::vec3 offset;      // world offset from the tower's position
};

}  // namespace rd
