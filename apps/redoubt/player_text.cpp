/*
 * Formats costs and ground positions as short text, keeping no state between calls.
 */
#include "apps/redoubt/player_text.h"

#include <cstdio>

#include "level/control/game_control.h"
#include "level/services/resource_manager.h"

namespace rd {

std::string CostsText(const std::vector<int>& cost) {
  std::string s;
  const std::vector<Resource>& kinds = GameControl::GetResourceList();
  for (size_t i = 0; i < cost.size(); ++i) {
    if (cost[i] == 0) continue;
    if (!s.empty()) s += " ";
    // An amount beyond the resource list is named by its index: {0, 5} with one listed kind gives
    // "5 resource 1".
    s += std::to_string(cost[i]) + " " + (i < kinds.size() ? kinds[i].name : "resource " + std::to_string(i));
  }
  return s.empty() ? "nothing" : s;
}

std::string PlaceText(glm::vec3 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.1f, %.1f)", p.x, p.z);
  return buf;
}

}  // namespace rd
