/*
 * Builds a section as a fixed point or a platform stretch, and swaps its route and tag together.
 */
#include "paths/path_section.h"

#include <utility>

#include "paths/platform_td.h"

namespace rd {

PathSection::PathSection(glm::vec3 point) : pos(point), sectionPath{point} {}

PathSection::PathSection(PlatformTD* p) : platform(p) {}

void PathSection::SetSectionPath(std::vector<glm::vec3> points, int id) {
  sectionPath = std::move(points);
  pathID = id;
}

}  // namespace rd
