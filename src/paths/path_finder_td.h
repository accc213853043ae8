// The route search over a platform's node graph (A*), as creeps and
// platforms ask for it: a sliced search spread over frames answers queued
// requests one at a time, in the order they were asked, through a callback
// (the list of points to walk, world units); a synchronous ForceSearch
// answers the build test at once. It also smooths routes and lists the cells
// under a tower's footprint.
//
// A request made while no search runs and none waits starts its search in
// the call, and a search that ends within its first frame of work answers
// before GetPath returns; every other request waits its turn, and the queue
// starts at most one waiting search per frame. A request made from inside an
// answer always waits (the answering search still runs).
//
// Answers go to a component, and only while it can still use them: the
// callback holds a Ref to the requester, so an answer to a destroyed one is
// dropped; an answer to one that is inactive (a creep returned to its pool)
// is dropped; and a requester with a life counter (a field it bumps whenever
// it is spawned again or re-initialised) gets only answers to requests made
// in its current life. The requests, the running flag and the search's
// scratch state live on the scene's one PathFinderTD (created on first use,
// like the layer manager), so they die with the scene and a new level
// starts with none. The searches read the nodes' walkable flags and links
// and write no node field; a blocked node is blocked in the search's own
// state, never by its flag. Nothing here knows creeps or platforms.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "paths/astar_search.h"
#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/core/live_table.h"

namespace rd {

class NodeTD;

// Where an answer goes: a method of a component, by plain function pointer
// and Ref, so binding one allocates nothing and copying it is a few words.
//   PathCallback::To<&UnitCreep::OnPath, &UnitCreep::pathLife>(this)
//   PathCallback::To<&PlatformTD::OnSearchAnswer>(this)      // no life counter
class PathCallback {
 public:
  using Points = std::vector<glm::vec3>;

  PathCallback() = default;

  template <auto Method, auto Life = nullptr, typename T>
  static PathCallback To(T* requester) {
    PathCallback c;
    c.owner_ = requester;
    if constexpr (Life != nullptr) c.life_ = static_cast<uint32_t>(requester->*Life);
    c.invoke_ = [](Component& owner, uint32_t life, const Points& points) {
      T& t = static_cast<T&>(owner);
      if constexpr (Life != nullptr)
        if (static_cast<uint32_t>(t.*Life) != life) return false;
      (t.*Method)(points);
      return true;
    };
    return c;
  }

  // Calls the method unless the requester is gone, inactive or in a later
  // life; false when the answer was dropped.
  bool Deliver(const Points& points) const;
  Component* requester() const { return owner_.get(); }

 private:
  Ref<Component> owner_;
  uint32_t life_ = 0;
  bool (*invoke_)(Component&, uint32_t, const Points&) = nullptr;
};

enum class _PathSmoothing : int { None = 0, LOS = 1, Mean = 2 };

// One waiting request. The graph is the platform's own node list, which
// lives as long as the platform; a request whose requester is gone is
// answered into the void (the callback checks).
struct SearchQueue {
  NodeTD* startNode = nullptr;
  NodeTD* endNode = nullptr;
  NodeTD* blockNode = nullptr;  // treated as unwalkable during the search; may be null
  const std::vector<NodeTD*>* graph = nullptr;
  PathCallback callBackFunc;
};

class PathFinderTD final : public Component {
  RD_COMPONENT(PathFinderTD)
 public:
  using Route = std::vector<glm::vec3>;

  // ---- designer fields (level data; these are an on-demand finder's) ----
  _PathSmoothing pathSmoothing = _PathSmoothing::Mean;
  int ScanNodeLimitPerFrame = 350;

  static void Describe(Fields<PathFinderTD>& f);

  // Route requests. Points are replaced by the walkable node nearest to
  // them. With no search running and nothing waiting the search starts in
  // the call (its first frame of work included, so a small search answers
  // before the call returns); otherwise the request waits its turn, at the
  // front when `urgent`. Without a running engine the request is dropped.
  static void GetPath(glm::vec3 startP, glm::vec3 endP, const std::vector<NodeTD*>& graph, PathCallback callBackFunc);
  static void GetPath(glm::vec3 startP, glm::vec3 endP, glm::vec3 blockP, const std::vector<NodeTD*>& graph,
                      PathCallback callBackFunc);
  static void GetPath(NodeTD* startN, NodeTD* endN, const std::vector<NodeTD*>& graph, PathCallback callBackFunc,
                      bool urgent = false);
  static void GetPath(NodeTD* startN, NodeTD* endN, NodeTD* blockN, const std::vector<NodeTD*>& graph,
                      PathCallback callBackFunc, bool urgent);

  // The route at once, as if `blockN` and the cells of `footprint` around it
  // were unwalkable (blocked in the search's own state: no flag changes, so
  // a tower's cells listed in the footprint stay blocked); empty when the
  // goal cannot be reached; not smoothed. Never touches a sliced search in
  // flight, and does not need the finder to exist.
  static Route ForceSearch(NodeTD* startN, NodeTD* endN, NodeTD* blockN, const std::vector<NodeTD*>& graph,
                           int footprint);

  // The cells a tower of `footprint` covers around `origin` (origin first;
  // empty for footprint 0 or less). A node may be listed twice.
  static std::vector<NodeTD*> GetNodeInFootprint(NodeTD* origin, int footprint);
  // searchMode 0: any node, 1: walkable nodes, 2: unwalkable nodes; ties
  // go to the earlier node; null when none qualifies.
  static NodeTD* GetNearestNode(glm::vec3 point, const std::vector<NodeTD*>& graph, int searchMode = 1);

  // By the finder's smoothing mode; edits `route` in place and returns it.
  static Route& SmoothPath(Route& route);
  static bool IsPathSmoothingOn();
  static void ResetGraph(const std::vector<NodeTD*>& graph);
  static Route InvertArray(const Route& route);
  static void CallMeBack(const PathCallback&) {}

  // The scene's finder, created on first use (see the header comment).
  static PathFinderTD* Instance();
  // Requests waiting (the running one not counted), and whether a sliced
  // search is in flight.
  size_t pendingCount() const;
  bool searching() const { return searching_; }

  // Level static (level_statics.h): the finder of the running scene; reads
  // null when that scene is gone, and is null in every scene until a first
  // request.
  static Ref<PathFinderTD> instance;

 protected:
  void OnCreate() override;
  void OnFrame() override;
  void OnDeactivate() override;
  void OnDestroyed() override;

  // ---- private state of the search (path_finder_td.cpp) ----
 private:
  static PathFinderTD* Existing();
  bool Dispatch(const SearchQueue& request);
  Routine Search(SearchQueue request);
  static Route& LOSPathSmoothingBackward(Route& route);
  static Route& LOSPathSmoothingForward(Route& route);
  static Route& MeanSmoothPath(Route& route);

  // Waiting requests, oldest first (urgent ones at the front).
  std::vector<SearchQueue> queue_;
  // From a routine search's start until after its callback: one at a time.
  bool searching_ = false;
  SearchQueue running_;  // put back at the queue's front if the finder is switched off mid-search
  AStarSearch routine_;
  AStarSearch force_;  // ForceSearch's own, so a build test never touches routine_
  Route routeOut_;     // the answer of the search in flight, reused
};

}  // namespace rd

RD_ENUM_NAMES(rd::_PathSmoothing, "None", "LOS", "Mean")
