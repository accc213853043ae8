// One stretch of a path: a plain point, or a platform that creeps cross by a
// route the path finder computes. The section owns its route (the list of
// points a creep walks) and the route's version tag; a platform replaces the
// route as a whole (SetSectionPath) whenever a build changes what is
// walkable, and creeps compare tags to notice. Nothing here searches, walks
// or draws.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/live_table.h"

namespace rd {

class PlatformTD;

class PathSection {
 public:
  // A point section: its route is that one point, tag 0, for good.
  explicit PathSection(glm::vec3 point);
  // A platform section: no route until the platform delivers one.
  explicit PathSection(PlatformTD* platform);

  Ref<PlatformTD> platform;  // null for a point section
  glm::vec3 pos{0};          // the waypoint of a point section; zero on a platform
  // Replaced as a whole, never edited in place: a creep may hold the old list
  // while it asks for a route of its own.
  std::vector<glm::vec3> sectionPath;
  int pathID = 0;  // a fresh random number each time a platform's route is replaced

  void SetSectionPath(std::vector<glm::vec3> points, int id);
  const std::vector<glm::vec3>& GetSectionPath() const { return sectionPath; }
  int GetPathID() const { return pathID; }
  bool IsPlatform() const { return platform.get() != nullptr; }
};

}  // namespace rd
