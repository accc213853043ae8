#include "units/creep_route_finder.h"

#include <utility>

#include "level/services/level_statics.h"

namespace rd {

constinit CreepRouteFinder* CreepRouteFinder::installed_ = nullptr;
// Only whether a finder is installed: what it computes reaches the creeps'
// fields, which the state hash lists.
RD_PROCESS_STATIC_CONSTANT("CreepRouteFinder::installed_",
                           [](const WriteContext&) { return Value(CreepRouteFinder::Current() != nullptr); });

void CreepRouteFinder::Request(glm::vec3 from, glm::vec3 to, const std::vector<NodeTD*>& graph, Answer answer) {
  if (installed_) installed_->GetPath(from, to, graph, std::move(answer));
}

}  // namespace rd
