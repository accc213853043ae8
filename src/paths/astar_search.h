// The A* search itself, as the path finder runs it: scratch state per node
// ID (scores, back-link, list state, open-list slot) kept here and reused
// from one search to the next, so a search touches no node field and
// allocates nothing once its arrays have grown to the grid. Two searches
// with two of these never see each other: a build test made while a sliced
// search is paused cannot disturb it.
//
// The order of choice is the one of the open list the search was designed
// with: one slot per opened node, freed slots reused oldest first, the node
// of least scoreF chosen and ties going to the lowest slot. A linear scan of
// the slots gives that order at O(open) per choice; here a binary heap keyed
// on (scoreF, slot) gives the same choice at O(log open), with the slots
// themselves assigned exactly as the array would (a first-in-first-out list
// of freed slot numbers). A node whose score drops gets a fresh heap entry;
// the old one is skipped when it surfaces (a lazy decrease-key, cheaper here
// than keeping heap positions up to date).
//
// It reads the nodes' positions, walkable flags and neighbour links, and
// owns nothing but its scratch arrays; the graph must outlive a search in
// flight. Node IDs must be the nodes' indices in the graph.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "paths/node_td.h"

namespace rd {

class AStarSearch {
 public:
  enum class Status { Running, Found, NoRoute };

  // A fresh search from `start` to `goal`; the nodes are expanded by Run.
  // Null ends, or ends outside the graph, give a search with no route.
  void Begin(const std::vector<NodeTD*>& graph, NodeTD* start, NodeTD* goal);
  // Treats `node` as unwalkable for this search only (after Begin).
  void Block(NodeTD* node);
  // Expands nodes until the goal is chosen (Found), the open list runs dry
  // (NoRoute), or `chooseBudget` nodes were chosen in this call (Running:
  // call again to go on). A negative budget runs to the end.
  Status Run(int64_t chooseBudget);
  Status status() const { return status_; }

  // The positions from start to goal after Found (one point when they are
  // the same node); `out` is emptied first.
  void RouteTo(std::vector<glm::vec3>& out) const;
  // Nodes expanded since Begin (the start counts).
  int64_t expanded() const { return expanded_; }

 private:
  struct Rec {
    float g = 0, h = 0, f = 0;
    const NodeTD* parent = nullptr;
    int32_t slot = -1;
    uint32_t stamp = 0;  // the search this record belongs to; stale records read Unassigned
    _ListStateTD state = _ListStateTD::Unassigned;
    bool blocked = false;
  };
  // 16 bytes; (f, slot) decides, the node rides along.
  struct Entry {
    float f;
    int32_t slot;
    const NodeTD* node;
  };

  Rec& Touch(const NodeTD& n);
  bool Usable(const NodeTD& n) const;
  void Expand(const NodeTD& n);
  const NodeTD* PopBest();

  std::vector<Rec> recs_;  // by node ID
  std::vector<Entry> heap_;
  std::vector<int32_t> freed_;  // freed slot numbers, oldest at freedHead_
  size_t freedHead_ = 0;
  int32_t slotsUsed_ = 0;
  uint32_t stamp_ = 0;
  const NodeTD* goal_ = nullptr;
  const NodeTD* current_ = nullptr;
  size_t graphSize_ = 0;
  int64_t expanded_ = 0;
  Status status_ = Status::NoRoute;
};

}  // namespace rd
