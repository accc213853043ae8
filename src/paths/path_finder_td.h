// The route search over a platform's node graph (A*), as creeps and
// platforms ask for it: a sliced search spread over frames answers queued
// requests one at a time, in the order they were asked, through a callback
// (the list of points to walk, world units); a synchronous ForceSearch
// answers the build test at once. It also smooths routes and lists the cells
// under a tower's footprint.
//
// Answers go to a component, and only while it can still use them: the
// callback holds a Ref to the requester, so an answer to a destroyed one is
// dropped; an answer to one that is inactive (a creep returned to its pool)
// is dropped; and a requester with a life counter (a field it bumps whenever
// it is spawned again or re-initialised) gets only answers to requests made
// in its current life. The requests wait on the scene's one PathFinderTD
// (created on first use, like the layer manager), so they die with the scene.
// Nothing here knows creeps or platforms; it owns only the waiting requests.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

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
  // were unwalkable (their flags are restored before it returns); empty when
  // the goal cannot be reached. Never touches a sliced search in flight.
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
  size_t pendingCount() const;

  // Level static (level_statics.h): the finder of the running scene; reads
  // null when that scene is gone, and is null in every scene until a first
  // request.
  static Ref<PathFinderTD> instance;

 protected:
  void OnCreate() override;
  void OnFrame() override;
  void OnDestroyed() override;

  // ---- private state of the search (path_finder_td.cpp) ----
 private:
  struct Request {
    glm::vec3 start, end;
    const std::vector<NodeTD*>* graph;
    PathCallback callback;
    uint64_t step;  // the step it was asked in: answered only at a later one
  };
  std::vector<Request> pending_;
  std::vector<Request> due_;  // swapped with pending_ while answering, so answers may ask again
  std::vector<glm::vec3> answer_;
};

}  // namespace rd

RD_ENUM_NAMES(rd::_PathSmoothing, "None", "LOS", "Mean")
