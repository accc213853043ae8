// The size factors and offset of the construction and sale bars that the
// overlay manager draws above towers. The level controller sets them when it
// is created; the overlay manager, on the interface floor above it, reads
// them (its SetModifier/SetOffset write here too). They live on this floor so
// that the level controller need not include the interface.
#pragma once

#include <glm/vec3.hpp>

namespace rd {

struct OverlayBarSizes {
  // Process lifetime; every level controller sets them again when created.
  static inline float widthModifier = 1;   // 1 = the designed width
  static inline float heightModifier = 1;  // 1 = the designed height
  static inline glm::vec3 offset{0};       // world offset from the tower's position
};

}  // namespace rd
