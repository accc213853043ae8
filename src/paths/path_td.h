// One route that creeps walk from a spawn point to the player's base. The
// designer lists waypoints (element 0 is the spawn point); an element on the
// platform layer stands for a platform crossed by a computed route, any
// other element is a plain point. Before its first frame the path turns the
// waypoints into sections, hooks every platform section up to its platform
// and draws the route with lines and point markers; every frame it watches
// its branch switch. Creeps, the spawn manager and the path indicator read
// the sections; only platforms change a section's route, never this file.
//
// Drawing pairs waypoint i with section i, so a drawn path must have no
// empty waypoint slots (one is logged and nothing is drawn). Branches may
// chain into a cycle (a branch leading back to an earlier path): showing or
// hiding visits each path once per call.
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

  // Shows this path's drawing and, down the chain, the chosen branch's;
  // the other branches are hidden, recursively.
  void EnableVisual();
  // Hides this path's drawing and every branch's, recursively.
  void DisableVisual();

  // Authoring operations, not called during play. CastDown replaces the
  // waypoints by points every stepSize along each leg, dropped onto the
  // terrain (raised by heightOffsetOnPlatform) where there is terrain below;
  // the last old waypoint is not carried over. ClearAllWaypoints keeps the
  // first and last waypoint objects alive but empties the list to two slots.
  void CastDown();
  void ClearAllWaypoints();

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  void BuildSections();
  void HookUpPlatforms();
  Routine DrawRoutine();
  // Waits, a step at a time, until the platform section has a route.
  Routine WaitForRoute(size_t section);
  void AddLine(int index, glm::vec3 from, glm::vec3 to);
  void HandleSwitchClick();
  // The recursive halves of EnableVisual/DisableVisual; `visited` holds the
  // paths already set in this call.
  void SetVisual(bool on, std::vector<const PathTD*>& visited);
  void ShowChosenBranch(std::vector<const PathTD*>& visited);
};

}  // namespace rd
