// The payload of a reward announcement: where the resources appeared and how
// many of each kind (indexed by resource kind id). Raised by creeps when they
// die and by towers when they produce or refund; the overlay shows it.
#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace rd {

struct GainResourcePos {
  glm::vec3 pos{0};
  std::vector<int> value;
};

}  // namespace rd
