#include "paths/path_finder_td.h"

#include <utility>

#include "level/services/level_statics.h"
#include "paths/node_td.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(PathFinderTD)

RD_LEVEL_STATIC(Ref<PathFinderTD>, PathFinderTD::instance);

bool PathCallback::Deliver(const Points& points) const {
  Component* owner = owner_.get();
  if (!owner || !invoke_ || !owner->IsActiveAndEnabled()) return false;
  return invoke_(*owner, life_, points);
}

void PathFinderTD::Describe(Fields<PathFinderTD>& f) {
  f.Add("pathSmoothing", &PathFinderTD::pathSmoothing);
  f.Add("ScanNodeLimitPerFrame", &PathFinderTD::ScanNodeLimitPerFrame);
}

size_t PathFinderTD::pendingCount() const { return pending_.size(); }

// ---- stubs until the search lands: every answer is empty ----
void PathFinderTD::GetPath(glm::vec3 startP, glm::vec3 endP, glm::vec3, const std::vector<NodeTD*>& graph,
                           PathCallback callBackFunc) {
  GetPath(startP, endP, graph, std::move(callBackFunc));
}
void PathFinderTD::GetPath(NodeTD* startN, NodeTD* endN, const std::vector<NodeTD*>& graph,
                           PathCallback callBackFunc, bool urgent) {
  GetPath(startN, endN, nullptr, graph, std::move(callBackFunc), urgent);
}
void PathFinderTD::GetPath(NodeTD* startN, NodeTD* endN, NodeTD*, const std::vector<NodeTD*>& graph,
                           PathCallback callBackFunc, bool) {
  if (!startN || !endN) {
    Instance();
    return;
  }
  GetPath(startN->pos, endN->pos, graph, std::move(callBackFunc));
}
PathFinderTD::Route PathFinderTD::ForceSearch(NodeTD*, NodeTD*, NodeTD*, const std::vector<NodeTD*>&, int) {
  return {};
}
std::vector<NodeTD*> PathFinderTD::GetNodeInFootprint(NodeTD*, int) { return {}; }
NodeTD* PathFinderTD::GetNearestNode(glm::vec3, const std::vector<NodeTD*>&, int) { return nullptr; }
PathFinderTD::Route& PathFinderTD::SmoothPath(Route& route) { return route; }
bool PathFinderTD::IsPathSmoothingOn() { return true; }
void PathFinderTD::ResetGraph(const std::vector<NodeTD*>&) {}
PathFinderTD::Route PathFinderTD::InvertArray(const Route& route) { return Route(route.rbegin(), route.rend()); }

void PathFinderTD::OnCreate() {
  if (!instance) instance = this;
}

void PathFinderTD::OnDestroyed() {
  if (instance == this) instance = nullptr;
}

PathFinderTD* PathFinderTD::Instance() {
  if (PathFinderTD* p = instance.get()) return p;
  Engine* engine = Engine::CurrentOrNull();
  if (!engine) return nullptr;
  if (PathFinderTD* found = engine->FindComponent<PathFinderTD>(true)) {
    instance = found;
    return found;
  }
  // Published at once rather than at its creation step, so every request of
  // this step lands on the same finder.
  PathFinderTD* made = engine->CreateObject("PathFinder")->AddComponent<PathFinderTD>();
  instance = made;
  return made;
}

void PathFinderTD::GetPath(glm::vec3 start, glm::vec3 end, const std::vector<NodeTD*>& graph,
                           PathCallback callback) {
  PathFinderTD* finder = Instance();
  if (!finder) return;
  const uint64_t step = finder->object().engine() ? finder->object().engine()->time().stepCount : 0;
  finder->pending_.push_back(Request{start, end, &graph, std::move(callback), step});
}

void PathFinderTD::OnFrame() {
  const uint64_t now = object().engine()->time().stepCount;
  due_.clear();
  // Requests of this very step (asked by a component that ran before this
  // one) stay for the next, so an answer never comes in the step it was
  // asked in, whatever the update order.
  size_t kept = 0;
  for (Request& r : pending_) {
    if (r.step < now) due_.push_back(std::move(r));
    else pending_[kept++] = std::move(r);
  }
  pending_.resize(kept);
  for (const Request& r : due_) {
    // The search comes with the building work; until then no graph has a
    // route (see the header).
    answer_.clear();
    r.callback.Deliver(answer_);
  }
  due_.clear();
}

}  // namespace rd
