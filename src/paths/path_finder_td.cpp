#include "paths/path_finder_td.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include <glm/geometric.hpp>

#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "paths/build_grid.h"
#include "paths/node_generator_td.h"
#include "paths/node_td.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace rd {

RD_REGISTER_COMPONENT(PathFinderTD)

RD_LEVEL_STATIC(Ref<PathFinderTD>, PathFinderTD::instance);

namespace {

// The engine's "ignore raycast" layer: objects there are skipped by the
// backward line-of-sight sweep (and only by it; the forward sweep skips
// terrain instead). No object of the game sits there today.
constexpr int kIgnoreRaycastLayer = 2;

// Whether a sphere of `radius` swept from `from` to `to` touches anything on
// `mask`. Two equal points sweep nothing and touch nothing.
bool SweepHits(glm::vec3 from, glm::vec3 to, float radius, uint32_t mask) {
  const float d = glm::distance(from, to);
  if (!(d > 0)) return false;
  RaycastHit hit;
  return Physics::SphereCast(from, radius, (to - from) / d, d, mask, hit);
}

bool Listed(const std::vector<NodeTD*>& list, const NodeTD* n) {
  for (const NodeTD* m : list)
    if (m == n) return true;
  return false;
}

}  // namespace

bool PathCallback::Deliver(const Points& points) const {
  Component* owner = owner_.get();
  if (!owner || !invoke_ || !owner->IsActiveAndEnabled()) return false;
  return invoke_(*owner, life_, points);
}

void PathFinderTD::Describe(Fields<PathFinderTD>& f) {
  f.Add("pathSmoothing", &PathFinderTD::pathSmoothing);
  f.Add("ScanNodeLimitPerFrame", &PathFinderTD::ScanNodeLimitPerFrame);
}

size_t PathFinderTD::pendingCount() const { return queue_.size(); }

// ---- the finder and its lifetime ----

void PathFinderTD::OnCreate() {
  if (!instance) instance = this;
}

void PathFinderTD::OnDeactivate() {
  // The engine stops the search's routine with the object; its request goes
  // back to the front so it is searched again once the finder runs again,
  // and nothing waits on a search that no longer runs.
  if (!searching_) return;
  if (running_.graph) queue_.insert(queue_.begin(), std::move(running_));
  running_ = SearchQueue{};
  searching_ = false;
}

void PathFinderTD::OnDestroyed() {
  if (instance == this) instance = nullptr;
}

PathFinderTD* PathFinderTD::Existing() {
  if (PathFinderTD* p = instance.get()) return p;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return nullptr;
  if (PathFinderTD* found = engine->FindComponent<PathFinderTD>(true)) {
    instance = found;
    return found;
  }
  return nullptr;
}

PathFinderTD* PathFinderTD::Instance() {
  if (PathFinderTD* p = Existing()) return p;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return nullptr;
  // Published at once rather than at its creation step, so every request of
  // this step lands on the same finder.
  PathFinderTD* made = engine->CreateObject("PathFinder")->AddComponent<PathFinderTD>();
  instance = made;
  return made;
}

// ---- requests ----

void PathFinderTD::GetPath(glm::vec3 startP, glm::vec3 endP, const std::vector<NodeTD*>& graph,
                           PathCallback callBackFunc) {
  GetPath(GetNearestNode(startP, graph), GetNearestNode(endP, graph), nullptr, graph, std::move(callBackFunc),
          false);
}

void PathFinderTD::GetPath(glm::vec3 startP, glm::vec3 endP, glm::vec3 blockP, const std::vector<NodeTD*>& graph,
                           PathCallback callBackFunc) {
  GetPath(GetNearestNode(startP, graph), GetNearestNode(endP, graph), GetNearestNode(blockP, graph), graph,
          std::move(callBackFunc), false);
}

void PathFinderTD::GetPath(NodeTD* startN, NodeTD* endN, const std::vector<NodeTD*>& graph,
                           PathCallback callBackFunc, bool urgent) {
  GetPath(startN, endN, nullptr, graph, std::move(callBackFunc), urgent);
}

void PathFinderTD::GetPath(NodeTD* startN, NodeTD* endN, NodeTD* blockN, const std::vector<NodeTD*>& graph,
                           PathCallback callBackFunc, bool urgent) {
  PathFinderTD* finder = Instance();
  if (!finder) return;
  // A request without an end node (an empty grid) still takes its turn and
  // is answered with no route: platforms pair answers with requests by
  // order alone.
  SearchQueue request{startN, endN, blockN, &graph, std::move(callBackFunc)};
  if (!finder->searching_ && finder->queue_.empty() && finder->Dispatch(request)) return;
  if (urgent)
    finder->queue_.insert(finder->queue_.begin(), std::move(request));
  else
    finder->queue_.push_back(std::move(request));
}

bool PathFinderTD::Dispatch(const SearchQueue& request) {
  if (!IsActiveAndEnabled()) return false;
  running_ = request;
  searching_ = true;
  // Runs up to its first wait here: a search that ends within one frame's
  // budget answers before this returns.
  const RoutineHandle handle = StartRoutine(Search(request), "Search");
  if (!handle.valid() && searching_) {
    // Never started (the object is on its way out): nothing may wait on it,
    // and the request stays the caller's.
    searching_ = false;
    running_ = SearchQueue{};
    return false;
  }
  return true;
}

void PathFinderTD::OnFrame() {
  if (searching_ || queue_.empty()) return;
  // Taken off first: the answer may queue requests, urgent ones at the front.
  SearchQueue next = std::move(queue_.front());
  queue_.erase(queue_.begin());
  if (!Dispatch(next)) queue_.insert(queue_.begin(), std::move(next));
}

Routine PathFinderTD::Search(SearchQueue request) {
  routine_.Begin(*request.graph, request.startNode, request.endNode);
  routine_.Block(request.blockNode);
  // More than ScanNodeLimitPerFrame nodes chosen in a frame pauses the
  // search until the next: at most limit + 1 expansions per frame.
  while (routine_.Run(static_cast<int64_t>(std::max(ScanNodeLimitPerFrame, 0)) + 1) == AStarSearch::Status::Running)
    co_await NextFrame();
  routine_.RouteTo(routeOut_);
  if (!routeOut_.empty()) {
    if (pathSmoothing == _PathSmoothing::LOS) {
      LOSPathSmoothingBackward(routeOut_);
      LOSPathSmoothingForward(routeOut_);
    } else if (pathSmoothing == _PathSmoothing::Mean) {
      MeanSmoothPath(routeOut_);
    }
  }
  running_ = SearchQueue{};
  // Still searching while the answer is delivered, so a request made from
  // the callback waits for the next frame's dispatch.
  request.callBackFunc.Deliver(routeOut_);
  searching_ = false;
}

// ---- the synchronous search ----

PathFinderTD::Route PathFinderTD::ForceSearch(NodeTD* startN, NodeTD* endN, NodeTD* blockN,
                                              const std::vector<NodeTD*>& graph, int footprint) {
  PathFinderTD* finder = Existing();
  AStarSearch local;
  AStarSearch& search = finder ? finder->force_ : local;
  search.Begin(graph, startN, endN);
  if (blockN) {
    search.Block(blockN);
    if (footprint > 0)
      for (NodeTD* n : GetNodeInFootprint(blockN, footprint)) search.Block(n);
  }
  search.Run(-1);
  Route route;
  search.RouteTo(route);
  return route;
}

// ---- cells and nodes ----

std::vector<NodeTD*> PathFinderTD::GetNodeInFootprint(NodeTD* origin, int footprint) {
  std::vector<NodeTD*> result;
  if (!origin || footprint <= 0) return result;
  result.push_back(origin);
  std::vector<NodeTD*> ring = origin->neighbourNode;
  std::vector<NodeTD*> next;
  const bool diagonal = NodeGeneratorTD::ConnectDiagonalNeighbour();
  const float g = BuildGrid::GetGridSize();
  // Straight links only reach a square's corners in twice as many rings, so
  // those rings are held inside the square instead.
  const float bound = g * static_cast<float>(footprint) + 0.25f * g;
  const int rings = diagonal ? footprint : 2 * footprint;
  for (int r = 0; r < rings; ++r) {
    next.clear();
    for (NodeTD* n : ring) {
      for (NodeTD* m : n->neighbourNode) {
        if (Listed(ring, m) || Listed(result, m)) continue;
        if (!diagonal &&
            (std::abs(m->pos.x - origin->pos.x) > bound || std::abs(m->pos.z - origin->pos.z) > bound))
          continue;
        next.push_back(m);
      }
      result.push_back(n);
    }
    std::swap(ring, next);
  }
  return result;
}

NodeTD* PathFinderTD::GetNearestNode(glm::vec3 point, const std::vector<NodeTD*>& graph, int searchMode) {
  NodeTD* best = nullptr;
  float bestDistance = 0;
  for (NodeTD* n : graph) {
    if (!n || (searchMode == 1 && !n->walkable) || (searchMode == 2 && n->walkable)) continue;
    const float d = glm::distance(point, n->pos);
    if (!best || d < bestDistance) {
      best = n;
      bestDistance = d;
    }
  }
  return best;
}

void PathFinderTD::ResetGraph(const std::vector<NodeTD*>& graph) {
  for (NodeTD* n : graph) {
    n->listState = _ListStateTD::Unassigned;
    n->parent = nullptr;
  }
}

PathFinderTD::Route PathFinderTD::InvertArray(const Route& route) { return Route(route.rbegin(), route.rend()); }

// ---- smoothing ----

bool PathFinderTD::IsPathSmoothingOn() {
  const PathFinderTD* finder = Existing();
  return (finder ? finder->pathSmoothing : _PathSmoothing::Mean) != _PathSmoothing::None;
}

PathFinderTD::Route& PathFinderTD::SmoothPath(Route& route) {
  const PathFinderTD* finder = Existing();
  switch (finder ? finder->pathSmoothing : _PathSmoothing::Mean) {
    case _PathSmoothing::LOS:
      LOSPathSmoothingBackward(route);
      return LOSPathSmoothingForward(route);
    case _PathSmoothing::Mean:
      return MeanSmoothPath(route);
    case _PathSmoothing::None:
      break;
  }
  return route;
}

PathFinderTD::Route& PathFinderTD::MeanSmoothPath(Route& route) {
  if (route.size() <= 2) return route;
  // Each point averages with its already smoothed predecessor: a running
  // filter, not three copies of the old route.
  for (size_t i = 1; i + 1 < route.size(); ++i) route[i] = (route[i - 1] + route[i] + route[i + 1]) / 3.0f;
  return route;
}

PathFinderTD::Route& PathFinderTD::LOSPathSmoothingBackward(Route& route) {
  if (route.size() <= 2) return route;
  const float radius = 0.4f * BuildGrid::GetGridSize();
  const uint32_t mask = ~LayerBit(kIgnoreRaycastLayer);
  size_t i = route.size() - 1;
  while (i > 1) {
    // Heights compared exactly: a point on a slope keeps its neighbours.
    if (route[i].y != route[i - 2].y || SweepHits(route[i], route[i - 2], radius, mask)) {
      i = i >= 2 ? i - 2 : 0;
    } else {
      route.erase(route.begin() + static_cast<std::ptrdiff_t>(i - 1));
      i -= 1;
    }
  }
  return route;
}

PathFinderTD::Route& PathFinderTD::LOSPathSmoothingForward(Route& route) {
  const float radius = 0.4f * BuildGrid::GetGridSize();
  const uint32_t mask = ~LayerBit(LayerManager::LayerTerrain());
  size_t i = 0;
  while (i + 2 < route.size()) {
    if (route[i].y != route[i + 2].y || SweepHits(route[i], route[i + 2], radius, mask))
      ++i;
    else
      route.erase(route.begin() + static_cast<std::ptrdiff_t>(i + 1));
  }
  return route;
}

}  // namespace rd
