#include "paths/platform_td.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "paths/path_finder_td.h"
#include "paths/path_section.h"
#include "paths/path_td.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/core/random.h"

namespace rd {

RD_REGISTER_COMPONENT(PlatformTD)

namespace {
// Where a creep enters or leaves a platform from a neighbour: the end of the
// neighbour's route that touches this platform (its last point coming in,
// its first going out), the neighbour's own place while it has no route,
// or the platform itself when the neighbour is the platform (a path that
// starts or ends on it).
glm::vec3 EdgePoint(const PathSection* neighbour, const PathSection* self, glm::vec3 fallback, bool last) {
  if (!neighbour || neighbour == self) return fallback;
  const std::vector<glm::vec3>& r = neighbour->GetSectionPath();
  if (r.empty()) return neighbour->IsPlatform() ? neighbour->platform->transform().position() : neighbour->pos;
  return last ? r.back() : r.front();
}
}  // namespace

void PlatformTD::Describe(Fields<PlatformTD>& f) {
  f.Add("walkable", &PlatformTD::walkable);
  f.Add("graphGenerated", &PlatformTD::graphGenerated);
}

void PlatformTD::SetPathObject(PathTD* path, PathSection* section, PathSection* previous, PathSection* next) {
  std::erase_if(crossings_, [&](const Crossing& c) { return !c.path || c.section == section; });
  crossings_.push_back(Crossing{path, section, previous, next});
}

void PlatformTD::GenerateNode(float) { graphGenerated = true; }

const PlatformTD::Crossing* PlatformTD::FindCrossing(const PathSection* section) const {
  for (const Crossing& c : crossings_)
    if (c.section == section && c.path) return &c;
  return nullptr;
}

void PlatformTD::SearchForNewPath(PathSection* section) {
  const Crossing* c = FindCrossing(section);
  if (!c) return;
  const glm::vec3 here = transform().position();
  const glm::vec3 start = EdgePoint(c->previous, section, here, true);
  const glm::vec3 end = EdgePoint(c->next, section, here, false);
  searching_.push_back(section);
  PathFinderTD::GetPath(start, end, nodeGraph_, PathCallback::To<&PlatformTD::OnSearchAnswer, &PlatformTD::searchLife_>(this));
}

void PlatformTD::OnDeactivate() {
  searching_.clear();
  ++searchLife_;
}

void PlatformTD::OnSearchAnswer(const std::vector<glm::vec3>& points) {
  if (searching_.empty()) return;
  PathSection* section = searching_.front();
  searching_.erase(searching_.begin());
  if (points.empty() || !FindCrossing(section)) return;
  section->SetSectionPath(points, static_cast<int>(Random::Stream().NextU32() >> 1));
}

}  // namespace rd
