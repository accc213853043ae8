#include "paths/path_td.h"

#include "paths/platform_td.h"
#include "platform/core/field.h"
#include "platform/core/object.h"

namespace rd {

RD_REGISTER_COMPONENT(PathTD)

void PathTD::Describe(Fields<PathTD>& f) {
  f.Add("waypoints", &PathTD::waypoints);
  f.Add("heightOffsetOnPlatform", &PathTD::heightOffsetOnPlatform);
  f.Add("dynamicWP", &PathTD::dynamicWP);
  f.Add("generatePathObject", &PathTD::generatePathObject);
  f.Add("showGizmo", &PathTD::showGizmo);
  f.Add("gizmoColor", &PathTD::gizmoColor);
  f.Add("nextPathID", &PathTD::nextPathID);
  f.Add("nextPath", &PathTD::nextPath);
  f.Add("wp", &PathTD::wp);
  f.Add("stepSize", &PathTD::stepSize);
  f.Add("pSwitch", &PathTD::pSwitch);
}

void PathTD::OnCreate() { thisT = &object().transform(); }

void PathTD::OnFirstFrame() { BuildSections(); }

void PathTD::OnFrame() {}

PathTD* PathTD::GetNextPath() const {
  if (nextPathID < 0 || nextPathID >= static_cast<int>(nextPath.size())) return nullptr;
  return nextPath[static_cast<size_t>(nextPathID)].get();
}

void PathTD::BuildSections() {
  path.clear();
  path.reserve(waypoints.size());
  for (const Ref<Object>& w : waypoints) {
    if (!w) continue;
    if (PlatformTD* p = w->GetComponent<PlatformTD>()) {
      path.emplace_back(p);
    } else {
      path.emplace_back(w->transform().position());
    }
  }
}

void PathTD::EnableVisual() {}
void PathTD::DisableVisual() {}
void PathTD::CastDown() {}
void PathTD::ClearAllWaypoints() {}

Routine PathTD::DrawRoutine() { co_return; }

}  // namespace rd
