#include "paths/platform_td.h"

#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(PlatformTD)

void PlatformTD::Describe(Fields<PlatformTD>& f) {
  f.Add("walkable", &PlatformTD::walkable);
  f.Add("graphGenerated", &PlatformTD::graphGenerated);
}

void PlatformTD::SetPathObject(PathTD*, PathSection*, PathSection*, PathSection*) {}

void PlatformTD::GenerateNode(float) { graphGenerated = true; }

void PlatformTD::SearchForNewPath(PathSection*) {}

}  // namespace rd
