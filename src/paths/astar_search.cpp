#include "paths/astar_search.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

#include <glm/geometric.hpp>

namespace rd {

namespace {

uint64_t KeyOf(float f, int32_t slot) {
  return (static_cast<uint64_t>(std::bit_cast<uint32_t>(f)) << 32) | static_cast<uint32_t>(slot);
}

// Link copies kept per search object: the platforms of a level, searched in
// turn, each keep theirs.
constexpr size_t kLinkCopies = 8;

}  // namespace

const AStarSearch::Links& AStarSearch::LinksOf(const std::vector<NodeTD*>& graph) {
  const uint64_t generation = NodeTD::LinkGeneration();
  Links* slot = nullptr;
  for (Links& l : links_) {
    if (l.nodes == graph.data() && l.size == graph.size()) {
      slot = &l;
      break;
    }
  }
  if (!slot) {
    if (links_.size() < kLinkCopies) {
      slot = &links_.emplace_back();
    } else {
      slot = &*std::min_element(links_.begin(), links_.end(),
                                [](const Links& a, const Links& b) { return a.lastUse < b.lastUse; });
    }
    slot->generation = generation - 1;  // rebuilt below
  }
  slot->lastUse = ++uses_;
  if (slot->generation == generation && slot->nodes == graph.data() && slot->size == graph.size()) return *slot;
  slot->nodes = graph.data();
  slot->size = graph.size();
  slot->generation = generation;
  slot->first.clear();
  slot->to.clear();
  slot->cost.clear();
  slot->pos.clear();
  slot->repeats = false;
  for (const NodeTD* n : graph) {
    slot->first.push_back(static_cast<int32_t>(slot->to.size()));
    slot->pos.push_back(n ? n->pos : glm::vec3(0));
    if (!n) continue;
    for (size_t i = 0; i < n->neighbourNode.size(); ++i) {
      const NodeTD* m = n->neighbourNode[i];
      if (!m || m->ID < 0 || static_cast<size_t>(m->ID) >= graph.size() || graph[static_cast<size_t>(m->ID)] != m)
        continue;
      for (size_t k = static_cast<size_t>(slot->first.back()); k < slot->to.size(); ++k)
        slot->repeats = slot->repeats || slot->to[k] == m->ID;
      slot->to.push_back(m->ID);
      slot->cost.push_back(n->neighbourCost[i]);
    }
  }
  slot->first.push_back(static_cast<int32_t>(slot->to.size()));
  FindGrid(*slot);
  return *slot;
}

void AStarSearch::FindGrid(Links& l) {
  l.grid = false;
  l.code.clear();
  const int32_t n = static_cast<int32_t>(l.size);
  if (l.repeats || n == 0) return;
  // The row width is not stored anywhere; the longest link of a grid spans
  // a row, plus one with diagonals. Any width that maps every link to one
  // offset with one cost gives the very same expansions, so a guess is only
  // ever checked, never trusted. Below 3 the eight offsets would not differ.
  int32_t longest = 0;
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k = l.first[static_cast<size_t>(i)]; k < l.first[static_cast<size_t>(i) + 1]; ++k)
      longest = std::max(longest, std::abs(l.to[static_cast<size_t>(k)] - i));
  for (const int32_t width : {std::max(longest - 1, 3), std::max(longest, 3)}) {
    const int32_t offset[8] = {-width - 1, -width, -width + 1, -1, 1, width - 1, width, width + 1};
    uint32_t costBits[8] = {};
    bool costSet[8] = {};
    bool fits = true;
    l.code.assign(l.size, 0);
    for (int32_t i = 0; i < n && fits; ++i) {
      const int32_t begin = l.first[static_cast<size_t>(i)], end = l.first[static_cast<size_t>(i) + 1];
      // Distinct neighbours (no repeats), so at most eight: 24 bits of
      // directions below the count.
      if (end - begin > 8) fits = false;
      uint32_t code = static_cast<uint32_t>(end - begin) << 24;
      for (int32_t k = begin; k < end && fits; ++k) {
        const int32_t delta = l.to[static_cast<size_t>(k)] - i;
        const uint32_t bits = std::bit_cast<uint32_t>(l.cost[static_cast<size_t>(k)]);
        int32_t d = 0;
        while (d < 8 && offset[d] != delta) ++d;
        if (d == 8 || (costSet[d] && costBits[d] != bits)) {
          fits = false;
          break;
        }
        costSet[d] = true;
        costBits[d] = bits;
        code |= static_cast<uint32_t>(d) << (3 * (k - begin));
      }
      l.code[static_cast<size_t>(i)] = code;
    }
    if (!fits) continue;
    for (int d = 0; d < 8; ++d) {
      l.offset[d] = offset[d];
      l.stepCost[d] = std::bit_cast<float>(costBits[d]);
    }
    l.grid = true;
    return;
  }
  l.code.clear();
}

void AStarSearch::Begin(const std::vector<NodeTD*>& graph, NodeTD* start, NodeTD* goal) {
  graphSize_ = graph.size();
  if (recs_.size() < graphSize_) {
    recs_.resize(graphSize_);
    parents_.resize(graphSize_);
    slotOwner_.resize(graphSize_);
  }
  if (++stamp_ >= (1u << (32 - kFlagBits))) {
    // After 2^29 searches: every old mark must read stale again.
    for (Rec& r : recs_) r.mark = 0;
    stamp_ = 1;
  }
  heap_.clear();
  held_ = kNoKey;
  freed_.clear();
  freedHead_ = 0;
  slotsUsed_ = 0;
  expanded_ = 0;
  const auto inGraph = [&](const NodeTD* n) {
    return n && n->ID >= 0 && static_cast<size_t>(n->ID) < graphSize_ && graph[static_cast<size_t>(n->ID)] == n;
  };
  if (!inGraph(start) || !inGraph(goal)) {
    cur_ = nullptr;
    current_ = goal_ = -1;
    status_ = Status::NoRoute;
    return;
  }
  cur_ = &LinksOf(graph);
  nodes_ = graph.data();
  goal_ = goal->ID;
  goalPos_ = goal->pos;
  current_ = start->ID;
  // Scores count from 0 at the start, whatever an earlier search left.
  Flags(current_);
  recs_[static_cast<size_t>(current_)].g = 0;
  parents_[static_cast<size_t>(current_)] = -1;
  status_ = start == goal ? Status::Found : Status::Running;
}

uint32_t AStarSearch::Flags(int32_t id) {
  Rec& r = recs_[static_cast<size_t>(id)];
  if ((r.mark >> kFlagBits) != stamp_) {
    r.mark = stamp_ << kFlagBits;
  }
  return r.mark & ((1u << kFlagBits) - 1);
}

void AStarSearch::Block(NodeTD* node) {
  if (!node || node->ID < 0 || static_cast<size_t>(node->ID) >= graphSize_ || nodes_[node->ID] != node) return;
  Flags(node->ID);
  recs_[static_cast<size_t>(node->ID)].mark |= kBlocked;
}

bool AStarSearch::Walkable(int32_t id) const { return nodes_[id]->walkable; }

void AStarSearch::Expand(int32_t id) {
  Flags(id);
  uint32_t& self = recs_[static_cast<size_t>(id)].mark;
  self = (self & ~kOpen) | kClose;
  ++expanded_;
  const float base = recs_[static_cast<size_t>(id)].g;
  const int32_t* to = cur_->to.data();
  const float* cost = cur_->cost.data();
  const glm::vec3* pos = cur_->pos.data();
  const auto linksOf = [&] {
    return std::pair(cur_->first[static_cast<size_t>(id)], cur_->first[static_cast<size_t>(id) + 1]);
  };
  if (!cur_->repeats) {
    // No node lists a neighbour twice, so scoring and opening in one pass
    // opens the same nodes, in the same order, with the same scores as the
    // two passes below.
    // Members copied to locals: the compiler cannot tell that writes to
    // the records leave them alone, and would read them again per link.
    const uint32_t fresh = stamp_ << kFlagBits;
    Rec* recs = recs_.data();
    int32_t* parents = parents_.data();
    const glm::vec3 goalPos = goalPos_;
    const auto relax = [&](int32_t j, float step) {
      Rec& q = recs[j];
      // A stale mark reads as a fresh one with no flags; it is written back
      // only when the node is opened, as nothing else reads it before.
      const uint32_t mark = (q.mark & ~((1u << kFlagBits) - 1)) == fresh ? q.mark : fresh;
      if (mark & kClose) return;
      const float g = base + step;
      if (mark & kOpen) {
        if (!(g < q.g)) return;
        parents[j] = id;
        q.g = g;
        Push(g + q.h, q.slot, j);
        return;
      }
      if ((mark & kBlocked) || !Walkable(j)) return;
      q.mark = mark | kOpen;
      q.g = g;
      q.h = glm::distance(pos[j], goalPos);
      parents[j] = id;
      q.slot = freedHead_ < freed_.size() ? freed_[freedHead_++] : slotsUsed_++;
      Push(g + q.h, q.slot, j);
    };
    if (cur_->grid) {
      // Copied so they stay in registers and on the stack across the
      // record writes.
      int32_t offset[8];
      float stepCost[8];
      std::copy_n(cur_->offset, 8, offset);
      std::copy_n(cur_->stepCost, 8, stepCost);
      uint32_t code = cur_->code[static_cast<size_t>(id)];
      for (uint32_t left = code >> 24; left > 0; --left, code >>= 3) {
        const uint32_t d = code & 7;
        relax(id + offset[d], stepCost[d]);
      }
      return;
    }
    const auto [begin, end] = linksOf();
    for (int32_t k = begin; k < end; ++k) relax(to[k], cost[k]);
    return;
  }
  // Relaxation first, over every neighbour, then the opening pass, as two
  // loops: a neighbour listed twice then scores from its last listing, as
  // in the node-field form of the step. A neighbour that is not usable now
  // gets no scores: it is never opened from here, and whoever opens it
  // later scores it afresh first.
  const auto [begin, end] = linksOf();
  for (int32_t k = begin; k < end; ++k) {
    const int32_t j = to[k];
    const uint32_t flags = Flags(j);
    if (flags & kClose) continue;
    Rec& q = recs_[static_cast<size_t>(j)];
    if (flags & kOpen) {
      const float g = base + cost[k];
      if (g < q.g) {
        parents_[static_cast<size_t>(j)] = id;
        q.g = g;
        Push(q.g + q.h, q.slot, j);
      }
    } else {
      if ((flags & kBlocked) || !Walkable(j)) continue;
      q.g = base + cost[k];
      q.h = glm::distance(pos[j], goalPos_);
      parents_[static_cast<size_t>(j)] = id;
    }
  }
  for (int32_t k = begin; k < end; ++k) {
    const int32_t j = to[k];
    Rec& q = recs_[static_cast<size_t>(j)];
    if ((q.mark & (kOpen | kClose | kBlocked)) != 0 || !Walkable(j)) continue;
    q.mark |= kOpen;
    q.slot = freedHead_ < freed_.size() ? freed_[freedHead_++] : slotsUsed_++;
    Push(q.g + q.h, q.slot, j);
  }
}

void AStarSearch::Push(float f, int32_t slot, int32_t id) {
  uint64_t key = KeyOf(f, slot);
  slotOwner_[static_cast<size_t>(slot)] = id;
  // The least key pushed since the last choice waits beside the heap: along
  // a corridor or straight at the goal it is the next choice, taken without
  // a heap push and pop.
  if (key < held_) std::swap(key, held_);
  if (key == kNoKey) return;
  size_t i = heap_.size();
  heap_.push_back(key);
  while (i > 0) {
    const size_t parent = (i - 1) / 4;
    if (heap_[parent] <= key) break;
    heap_[i] = heap_[parent];
    i = parent;
  }
  heap_[i] = key;
}

int32_t AStarSearch::PopBest() {
  while (held_ != kNoKey || !heap_.empty()) {
    uint64_t top;
    if (heap_.empty() || held_ < heap_[0]) {
      top = held_;
      held_ = kNoKey;
    } else {
      top = heap_[0];
      const uint64_t last = heap_.back();
      heap_.pop_back();
      const size_t n = heap_.size();
      if (n > 0) {
        // The least of four full children is a tournament of two pairs,
        // selects rather than branches; a key order is a coin toss to the
        // predictor.
        uint64_t* h = heap_.data();
        size_t i = 0;
        for (;;) {
          const size_t c = 4 * i + 1;
          size_t best;
          if (c + 4 <= n) {
            const size_t a = c + static_cast<size_t>(h[c + 1] < h[c]);
            const size_t b = c + 2 + static_cast<size_t>(h[c + 3] < h[c + 2]);
            best = h[b] < h[a] ? b : a;
          } else if (c < n) {
            best = c;
            for (size_t k = c + 1; k < n; ++k) best = h[k] < h[best] ? k : best;
          } else {
            break;
          }
          if (h[best] >= last) break;
          h[i] = h[best];
          i = best;
        }
        h[i] = last;
      }
    }
    const int32_t slot = static_cast<int32_t>(static_cast<uint32_t>(top));
    const int32_t id = slotOwner_[static_cast<size_t>(slot)];
    Rec& q = recs_[static_cast<size_t>(id)];
    // An entry from before the node's score dropped, or for a slot since
    // freed, is skipped. A chosen node stays Open until it is expanded, as
    // in the slot list, but its slot is free: the slot tells. An old entry
    // of a slot's earlier holder with the very key of its new one stands
    // for the new one: equal keys, the same choice.
    if ((q.mark & kOpen) == 0 || q.slot != slot || KeyOf(q.g + q.h, q.slot) != top) continue;
    freed_.push_back(q.slot);
    q.slot = -1;
    return id;
  }
  return -1;
}

AStarSearch::Status AStarSearch::Run(int64_t chooseBudget) {
  if (status_ != Status::Running) return status_;
  int64_t chosen = 0;
  while (current_ != goal_) {
    Expand(current_);
    const int32_t next = PopBest();
    if (next < 0) return status_ = Status::NoRoute;
    current_ = next;
    if (chooseBudget >= 0 && ++chosen >= std::max<int64_t>(chooseBudget, 1)) return status_;
  }
  return status_ = Status::Found;
}

void AStarSearch::RouteTo(std::vector<glm::vec3>& out) const {
  out.clear();
  if (status_ != Status::Found) return;
  // Back-links only ever point at nodes expanded earlier, so the walk ends
  // at the start; the bound is there all the same. Counted first so a
  // fresh list is allocated once.
  const auto parentOf = [&](int32_t id) { return parents_[static_cast<size_t>(id)]; };
  size_t length = 0;
  for (int32_t id = goal_; id >= 0 && length <= graphSize_; id = parentOf(id)) ++length;
  out.resize(length);
  size_t i = length;
  for (int32_t id = goal_; id >= 0 && i > 0; id = parentOf(id)) out[--i] = nodes_[id]->pos;
}

}  // namespace rd
