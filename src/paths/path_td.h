// One route that creeps walk from a spawn point to the player's base. The
// designer lists waypoints (element 0 is the spawn point); an element on the
// platform layer stands for a platform crossed by a computed route, any
// other element is a plain point. Before its first frame the path turns the
// waypoints into sections, hooks every platform section up to its platform
// and draws the route with lines and point markers; every frame it watches
// its branch switch. Creeps, the spawn manager and the path indicator read
// the sections; only platforms change a section's route, never this file.
#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "paths/path_section.h"
#include "platform/core/component.h"
#include "platform/core/live_table.h"
#include "platform/core/routine.h"

namespace rd {

class PathTD : public Component {
  RD_COMPONENT(PathTD)
 public:
  // ---- designer fields (defaults are a new path's) ----
  std::vector<Ref<Object>> waypoints = std::vector<Ref<Object>>(2);  // walking order; [0] spawns
  float heightOffsetOnPlatform = 0.1f;  // world units above a platform for its node grid
  float dynamicWP = 1;                  // largest lateral offset a creep draws, world units
  bool generatePathObject = true;       // draw the route at start
  bool showGizmo = true;                // editor drawing only
  glm::vec4 gizmoColor{0, 0, 1, 1};
  int nextPathID = 0;                   // the branch creeps take at the end
  std::vector<Ref<PathTD>> nextPath;    // empty: the path ends at the base
  std::vector<glm::vec3> wp;            // scratch list, no role in play
  float stepSize = 1;                   // spacing of the points CastDown makes
  Ref<Object> pSwitch;                  // clicking it cycles nextPathID

  // ---- state ----
  Transform* thisT = nullptr;
  // Built once before the first frame and never resized afterwards, so
  // pointers to sections (creeps, platforms) stay valid as long as the path.
  std::vector<PathSection> path;
  std::vector<Ref<Object>> visualObjList;  // every drawn line and marker

  static void Describe(Fields<PathTD>& f);

  std::vector<PathSection>& GetPath() { return path; }
  const std::vector<PathSection>& GetPath() const { return path; }
  // The branch creeps continue on, or null when the path ends at the base
  // (or nextPathID is out of range).
  PathTD* GetNextPath() const;

  void EnableVisual();
  void DisableVisual();

  // Authoring operations, not called during play.
  void CastDown();
  void ClearAllWaypoints();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void BuildSections();
  Routine DrawRoutine();
};

}  // namespace rd
