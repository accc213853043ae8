/*
 * Turns the waypoint list into sections, links platforms to theirs, and draws the result as lines
 * and markers. The first frame does this in a fixed order, since hooking up and drawing both index
 * the finished section list. Drawing is a routine that may pause for a platform's route, so
 * visualObjList can still be growing on later frames. Showing and hiding walk that list and then
 * the nextPath links, sharing one visited list per call. A click on the switch object moves
 * nextPathID and refreshes the branches' drawings.
 */
#include "paths/path_td.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "level/services/layer_manager.h"
#include "paths/platform_td.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"

namespace rd {

RD_REGISTER_COMPONENT(PathTD)

namespace {
// The drawing's look: lines 0.3 world units wide in the shared path colour,
// a marker template at every plain point.
constexpr float kLineWidth = 0.3f;
constexpr const char* kLineMaterial = "PathMaterial";
constexpr const char* kMarkerTemplate = "ScenePrefab/wpNode";
// Added to every drawn point; zero keeps lines on the route itself.
constexpr glm::vec3 kLineOffset{0, 0, 0};

std::string Index(size_t i) { return "waypoints[" + std::to_string(i) + "]"; }
}  // namespace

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

void PathTD::OnFirstFrame() {
  BuildSections();
  HookUpPlatforms();
  if (generatePathObject) StartRoutine(DrawRoutine(), "DrawRoutine");
}

void PathTD::OnFrame() {
  if (pSwitch) HandleSwitchClick();
}

// Null also comes back when the index is in range but the slot's Ref no longer leads to a path.
PathTD* PathTD::GetNextPath() const {
  if (nextPathID < 0 || nextPathID >= static_cast<int>(nextPath.size())) return nullptr;
  return nextPath[static_cast<size_t>(nextPathID)].get();
}

void PathTD::BuildSections() {
  path.clear();
  path.reserve(waypoints.size());
  const int platformLayer = LayerManager::LayerPlatform();
  for (size_t i = 0; i < waypoints.size(); ++i) {
    Object* w = waypoints[i].get();
    // An empty slot yields no section, so from there on section indices run behind waypoint
    // indices; DrawRoutine checks for this before pairing them.
    if (!w) continue;
    // The layer decides first: an object with a PlatformTD on any other layer becomes a plain
    // point.
    if (w->layer() == platformLayer) {
      if (PlatformTD* p = w->GetComponent<PlatformTD>()) {
        path.emplace_back(p);
        continue;
      }
      Log::Write("Path " + object().DebugName() + " " + Index(i) + ": expected an object with a PlatformTD (it is on " +
                 "the platform layer, " + std::to_string(platformLayer) + "), found " + w->DebugName() +
                 " without one; it counts as a plain point");
    }
    path.emplace_back(w->transform().position());
  }
}

void PathTD::HookUpPlatforms() {
  const size_t count = path.size();
  for (size_t i = 0; i < count; ++i) {
    PlatformTD* p = path[i].platform.get();
    if (!p) continue;
    // At either end the neighbour is clamped to the section itself, so neither pointer is ever
    // null. In a path of three sections, section 0 gets itself and 1, section 2 gets 1 and itself.
    PathSection* previous = &path[i == 0 ? 0 : i - 1];
    PathSection* next = &path[std::min(count - 1, i + 1)];
    p->SetPathObject(this, &path[i], previous, next);
    p->SetWalkable(true);
    // A platform that already has its nodes keeps them, so when several paths cross it, the first
    // to generate them sets their height offset. The search comes last because it needs the nodes.
    if (!p->IsNodeGenerated()) p->GenerateNode(heightOffsetOnPlatform);
    p->SearchForNewPath(&path[i]);
  }
}

// ---- drawing ----

Routine PathTD::WaitForRoute(size_t section) {
  while (path[section].GetSectionPath().empty()) co_await NextFrame();
}

void PathTD::AddLine(int index, glm::vec3 from, glm::vec3 to) {
  Engine& engine = *object().engine();
  Object* o = engine.CreateObject("path" + std::to_string(index));
  o->transform().SetParent(thisT, false);
  LineRenderer* line = o->AddComponent<LineRenderer>();
  line->points = {from + kLineOffset, to + kLineOffset};
  // One width for the whole line, so the start and end widths are the same.
  line->width = kLineWidth;
  std::string why;
  line->material = engine.resources().LoadMaterial(kLineMaterial, &why);
  // DrawRoutine numbers lines from 1, so a missing material is logged once per path rather than
  // once per line.
  if (!line->material && index == 1)
    Log::Write("Path " + object().DebugName() + ": its lines keep their own colour: " + why);
  visualObjList.emplace_back(o);
}

Routine PathTD::DrawRoutine() {
  // With no empty slot, BuildSections made exactly one section per waypoint, which is what makes
  // indexing path by waypoint number below valid.
  for (size_t i = 0; i < waypoints.size(); ++i) {
    if (waypoints[i]) continue;
    Log::Write("Path " + object().DebugName() + " " + Index(i) + ": expected a waypoint object, found an empty " +
               "slot; the path is not drawn, since its lines pair waypoint i with section i");
    co_return;
  }
  for (size_t i = 1; i < waypoints.size(); ++i) {
    glm::vec3 from, to;
    if (path[i - 1].IsPlatform()) {
      // The route may arrive frames later; until then the list is empty and back() would have no
      // element to read. A line leaves a platform at its route's last point and enters the next
      // one at its first.
      co_await WaitForRoute(i - 1);
      from = path[i - 1].GetSectionPath().back();
    } else {
      // A waypoint object can disappear while the routine waits, so the position stored in the
      // section stands in for it.
      from = waypoints[i - 1] ? waypoints[i - 1]->transform().position() : path[i - 1].pos;
    }
    if (path[i].IsPlatform()) {
      co_await WaitForRoute(i);
      to = path[i].GetSectionPath().front();
    } else {
      to = waypoints[i] ? waypoints[i]->transform().position() : path[i].pos;
    }
    AddLine(static_cast<int>(i), from, to);
  }
  Engine& engine = *object().engine();
  std::string why;
  Object* marker = nullptr;
  for (const PathSection& s : path) {
    if (s.IsPlatform()) continue;
    // The template is loaded at the first plain point and reused; a path made only of platforms
    // never asks for it.
    if (!marker && !(marker = engine.resources().LoadTemplate(kMarkerTemplate, &why))) {
      Log::Write("Path " + object().DebugName() + ": no point markers: " + why);
      break;
    }
    visualObjList.emplace_back(engine.Instantiate(*marker, s.pos, glm::quat(1, 0, 0, 0), thisT));
  }
}

// ---- showing and hiding ----

void PathTD::SetVisual(bool on, std::vector<const PathTD*>& visited) {
  // Marking a path before following its branches ends the recursion on a cycle, and the first
  // setting a path receives in a call is the one it keeps.
  if (std::find(visited.begin(), visited.end(), this) != visited.end()) return;
  visited.push_back(this);
  for (const Ref<Object>& o : visualObjList)
    if (Object* obj = o.get()) obj->SetActive(on);
  if (on) {
    ShowChosenBranch(visited);
  } else {
    for (const Ref<PathTD>& b : nextPath)
      if (PathTD* p = b.get()) p->SetVisual(false, visited);
  }
}

void PathTD::ShowChosenBranch(std::vector<const PathTD*>& visited) {
  // The chosen branch first: where two branches lead on to one shared path,
  // the shared path belongs to the chosen side and stays shown.
  if (PathTD* chosen = GetNextPath()) chosen->SetVisual(true, visited);
  for (size_t i = 0; i < nextPath.size(); ++i)
    if (PathTD* p = nextPath[i].get(); p && static_cast<int>(i) != nextPathID) p->SetVisual(false, visited);
}

void PathTD::EnableVisual() {
  std::vector<const PathTD*> visited;
  SetVisual(true, visited);
}

void PathTD::DisableVisual() {
  std::vector<const PathTD*> visited;
  SetVisual(false, visited);
}

void PathTD::HandleSwitchClick() {
  Engine& engine = *object().engine();
  // The empty check also guards the modulo below, which would otherwise divide by zero.
  if (nextPath.empty() || !engine.input().ButtonDown(PointerButton::Primary)) return;
  const Camera* camera = engine.MainCamera();
  if (!camera) return;
  RaycastHit hit;
  // The ray tests only the switch layer, so objects on other layers cannot block the click.
  // Another path's switch can still be hit, hence the comparison with pSwitch that follows.
  if (!Physics::RaycastFromScreen(*camera, engine.input().PointerPosition(), kInfinity,
                                  LayerBit(LayerManager::LayerPathSwitch()), hit))
    return;
  if (&hit.object() != pSwitch.get()) return;
  // With three branches, 2 wraps to 0. A negative start can leave a negative remainder, as -5
  // gives -4 % 3 = -1, which the next line turns into 0.
  nextPathID = (nextPathID + 1) % static_cast<int>(nextPath.size());
  if (nextPathID < 0) nextPathID = 0;
  // This path is in the visited set from the start: a branch that leads back
  // here must not show or hide the path the player clicked on.
  std::vector<const PathTD*> visited{this};
  ShowChosenBranch(visited);
}

// ---- authoring ----

void PathTD::CastDown() {
  Engine& engine = *object().engine();
  const uint32_t terrain = LayerBit(LayerManager::LayerTerrain());
  std::vector<Ref<Object>> made;
  for (size_t i = 1; i < waypoints.size(); ++i) {
    Object* a = waypoints[i - 1].get();
    Object* b = waypoints[i].get();
    if (!a || !b || stepSize <= 0) continue;
    const glm::vec3 from = a->transform().position();
    const glm::vec3 leg = b->transform().position() - from;
    const float length = glm::length(leg);
    if (length <= 0) continue;
    const glm::vec3 d = leg / length;
    // The leg's end point is left to the next leg, which starts there. A leg of 3.5 with stepSize
    // 1 gives n = 3, so points at 0, 1 and 2; a leg shorter than stepSize gives none.
    const int n = static_cast<int>(std::trunc(length / stepSize));
    for (int j = 0; j < n; ++j) {
      glm::vec3 p = from + static_cast<float>(j) * stepSize * d;
      RaycastHit hit;
      if (Physics::Raycast(p, glm::vec3(0, -1, 0), kInfinity, terrain, hit))
        p = hit.point + glm::vec3(0, heightOffsetOnPlatform, 0);
      Object* o = engine.CreateObject("wp" + std::to_string(i) + "." + std::to_string(j));
      o->transform().SetParent(thisT, false);
      o->transform().SetPosition(p);
      made.emplace_back(o);
    }
  }
  // The old objects go only after the loop, because an inner waypoint is read twice, as the end of
  // one leg and the start of the next.
  for (const Ref<Object>& w : waypoints)
    if (Object* o = w.get()) engine.Destroy(o);
  waypoints = std::move(made);
}

void PathTD::ClearAllWaypoints() {
  Engine& engine = *object().engine();
  // Writing the bound as i + 1 avoids size() - 1, which would wrap to a huge unsigned value on an
  // empty list.
  for (size_t i = 1; i + 1 < waypoints.size(); ++i)
    if (Object* o = waypoints[i].get()) engine.Destroy(o);
  waypoints = std::vector<Ref<Object>>(2);
}

}  // namespace rd
