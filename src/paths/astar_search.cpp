#include "paths/astar_search.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace rd {

namespace {

// std::push_heap keeps the greatest on top; "greater" puts the least
// (scoreF, slot) there, which is what the slot scan would take. A type, not
// a function pointer, so the heap's comparisons inline.
struct After {
  template <typename E>
  bool operator()(const E& a, const E& b) const {
    return a.f > b.f || (a.f == b.f && a.slot > b.slot);
  }
};

}  // namespace

void AStarSearch::Begin(const std::vector<NodeTD*>& graph, NodeTD* start, NodeTD* goal) {
  graphSize_ = graph.size();
  if (recs_.size() < graphSize_) recs_.resize(graphSize_);
  if (++stamp_ == 0) {
    // After 2^32 searches: every old record must read stale again.
    for (Rec& r : recs_) r.stamp = 0;
    stamp_ = 1;
  }
  heap_.clear();
  freed_.clear();
  freedHead_ = 0;
  slotsUsed_ = 0;
  expanded_ = 0;
  goal_ = goal;
  current_ = start;
  const auto inGraph = [&](const NodeTD* n) {
    return n && n->ID >= 0 && static_cast<size_t>(n->ID) < graphSize_ && graph[static_cast<size_t>(n->ID)] == n;
  };
  if (!inGraph(start) || !inGraph(goal)) {
    current_ = nullptr;
    status_ = Status::NoRoute;
    return;
  }
  // Scores count from 0 at the start, whatever an earlier search left.
  Rec& s = Touch(*start);
  s.g = 0;
  status_ = start == goal ? Status::Found : Status::Running;
}

AStarSearch::Rec& AStarSearch::Touch(const NodeTD& n) {
  Rec& r = recs_[static_cast<size_t>(n.ID)];
  if (r.stamp != stamp_) r = Rec{.stamp = stamp_};
  return r;
}

void AStarSearch::Block(NodeTD* node) {
  if (!node || node->ID < 0 || static_cast<size_t>(node->ID) >= graphSize_) return;
  Touch(*node).blocked = true;
}

bool AStarSearch::Usable(const NodeTD& n) const {
  const Rec& r = recs_[static_cast<size_t>(n.ID)];
  return n.walkable && !(r.stamp == stamp_ && r.blocked);
}

void AStarSearch::Expand(const NodeTD& n) {
  Rec& self = Touch(n);
  self.state = _ListStateTD::Close;
  ++expanded_;
  const float base = self.g;
  const size_t count = n.neighbourNode.size();
  // Relaxation first, over every neighbour, then the opening pass, as two
  // loops: a neighbour listed twice then scores from its last listing, as
  // in the node-field form of the step. A neighbour that is not usable now
  // gets no scores: it is never opened from here, and whoever opens it
  // later scores it afresh first.
  for (size_t i = 0; i < count; ++i) {
    const NodeTD* m = n.neighbourNode[i];
    if (m->ID < 0 || static_cast<size_t>(m->ID) >= graphSize_) continue;
    Rec& q = Touch(*m);
    if (q.state == _ListStateTD::Unassigned) {
      if (!Usable(*m)) continue;
      q.g = base + n.neighbourCost[i];
      q.h = glm::distance(m->pos, goal_->pos);
      q.f = q.g + q.h;
      q.parent = &n;
    } else if (q.state == _ListStateTD::Open) {
      const float g = base + n.neighbourCost[i];
      if (g < q.g) {
        q.parent = &n;
        q.g = g;
        q.f = q.g + q.h;
        heap_.push_back({q.f, q.slot, m});
        std::push_heap(heap_.begin(), heap_.end(), After{});
      }
    }
  }
  for (size_t i = 0; i < count; ++i) {
    const NodeTD* m = n.neighbourNode[i];
    if (m->ID < 0 || static_cast<size_t>(m->ID) >= graphSize_) continue;
    Rec& q = recs_[static_cast<size_t>(m->ID)];
    if (q.state != _ListStateTD::Unassigned || !Usable(*m)) continue;
    q.state = _ListStateTD::Open;
    q.slot = freedHead_ < freed_.size() ? freed_[freedHead_++] : slotsUsed_++;
    heap_.push_back({q.f, q.slot, m});
    std::push_heap(heap_.begin(), heap_.end(), After{});
  }
}

const NodeTD* AStarSearch::PopBest() {
  while (!heap_.empty()) {
    std::pop_heap(heap_.begin(), heap_.end(), After{});
    const Entry e = heap_.back();
    heap_.pop_back();
    const Rec& q = recs_[static_cast<size_t>(e.node->ID)];
    // An entry from before the node's score dropped, or for a node already
    // chosen, is skipped.
    if (q.state != _ListStateTD::Open || q.f != e.f || q.slot != e.slot) continue;
    freed_.push_back(q.slot);
    return e.node;
  }
  return nullptr;
}

AStarSearch::Status AStarSearch::Run(int64_t chooseBudget) {
  if (status_ != Status::Running) return status_;
  int64_t chosen = 0;
  while (current_ != goal_) {
    Expand(*current_);
    const NodeTD* next = PopBest();
    if (!next) return status_ = Status::NoRoute;
    current_ = next;
    if (chooseBudget >= 0 && ++chosen >= std::max<int64_t>(chooseBudget, 1)) return status_;
  }
  return status_ = Status::Found;
}

void AStarSearch::RouteTo(std::vector<glm::vec3>& out) const {
  out.clear();
  if (status_ != Status::Found) return;
  // Back-links only ever point at nodes expanded earlier, so the walk ends
  // at the start; the bound is there for a graph whose IDs repeat. Counted
  // first so a fresh list is allocated once.
  const auto parentOf = [&](const NodeTD* n) { return recs_[static_cast<size_t>(n->ID)].parent; };
  size_t length = 0;
  for (const NodeTD* n = goal_; n && length <= graphSize_; n = parentOf(n)) ++length;
  out.resize(length);
  size_t i = length;
  for (const NodeTD* n = goal_; n && i > 0; n = parentOf(n)) out[--i] = n->pos;
}

}  // namespace rd
