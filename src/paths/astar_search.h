// The A* search itself, as the path finder runs it: scratch state per node
// ID (scores, back-link, list state, open-list slot) kept here and reused
// from one search to the next, so a search touches no node field and
// allocates nothing once its arrays have grown to the grid. Two searches
// with two of these never see each other: a build test made while a sliced
// search is paused cannot disturb it.
//
// The order of choice is the one of the open list the search was first
// written with: one slot per opened node, freed slots reused oldest first,
// the node of least scoreF chosen and ties going to the lowest slot. A
// linear scan of the slots gives that order at O(open) per choice; here a
// heap keyed on (scoreF, slot) gives the same choice at O(log open), with
// the slots themselves assigned exactly as the array would (a
// first-in-first-out list of freed slot numbers). A node whose score drops
// gets a fresh heap entry; the old one is skipped when it surfaces (a lazy
// decrease-key: on the benchmark grids at most about a third of the
// entries are such duplicates, and the heap holds a few hundred at most).
// The heap is 4-ary, half as deep as a binary one, with branch-free child
// choice; the least key pushed since the last choice is held beside it,
// since along a corridor it is most often the next choice.
//
// The links are read from a packed copy per graph (neighbour IDs and costs
// in one array, a few recent graphs kept), made on a graph's first search
// and again whenever NodeTD::LinkGeneration says some node was made or
// relinked since: a search then walks two flat arrays instead of every
// node's own lists. When every link is one of the eight grid steps, each
// step with one cost (any generated platform grid), the copy also holds one
// word per node naming its steps, and the search computes neighbour IDs
// from it instead of reading the link arrays, which at 128 cells a side
// with diagonals outweigh the search state and push it out of L2. Where no
// node lists a neighbour twice, scoring and opening are one pass over the
// links. A node's walkable flag is read from the node when the node is
// first seen: towers change flags between the frames of a search, and an
// opened node is never asked again. (Copying every flag once a call had
// read many cost more than it saved: a narrow search through obstacles sees
// a fifth of the grid and paid for all of it.)
//
// It owns nothing but its scratch arrays and link copies; the graph must
// outlive a search in flight. Node IDs must be the nodes' indices in the
// graph (a link to a node that is not at its index is ignored).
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
  // 16 bytes, by node ID. `mark` holds the search's stamp above three flag
  // bits, so one read tells a node of this search from a stale one and
  // gives its state; the rest is valid only for nodes of this search. One
  // record of what a neighbour check reads, not parallel arrays: a check
  // then touches one cache line per grid row instead of one per array.
  // scoreF is not kept: g + h, summed the same way each time, gives the
  // same bits. The back-links, written often but read only by RouteTo,
  // live apart (parents_).
  struct Rec {
    uint32_t mark = 0;
    float g = 0, h = 0;
    int32_t slot = -1;
  };
  enum : uint32_t { kOpen = 1, kClose = 2, kBlocked = 4, kFlagBits = 3 };
  // Heap entries are (scoreF, slot) as one integer: scores are never
  // negative (costs are distances), so their bit patterns order as the
  // floats do, and the slot below breaks ties. The node is the slot's
  // holder (slotOwner_), so an entry is 8 bytes and four children share
  // half a cache line.
  struct Links {
    const NodeTD* const* nodes = nullptr;  // the graph's own array, for identity
    size_t size = 0;
    uint64_t generation = 0;
    uint64_t lastUse = 0;
    std::vector<int32_t> first;  // size + 1 offsets into to and cost
    std::vector<int32_t> to;
    std::vector<float> cost;
    std::vector<glm::vec3> pos;  // set with the node, never moved
    bool repeats = false;        // some node lists one neighbour twice
    // Set when every link is one of eight fixed ID offsets, each with one
    // cost (a regular grid, whatever its obstacles): `code` then holds per
    // node its links as 3-bit direction numbers in list order, first in
    // the low bits, and the count in the top byte. A search then reads one
    // word per node instead of the two link arrays, which on a 128 grid
    // with diagonals are a megabyte and push the search state out of L2.
    bool grid = false;
    int32_t offset[8] = {};
    float stepCost[8] = {};
    std::vector<uint32_t> code;
  };

  const Links& LinksOf(const std::vector<NodeTD*>& graph);
  // Fills the grid form of `l` if its links fit one, else clears `grid`.
  static void FindGrid(Links& l);
  // The flags of `id` in this search, a stale record made fresh first.
  uint32_t Flags(int32_t id);
  // Whether `id` can be stood on now: the node's own flag, read when the
  // node is first seen (once per opened node).
  bool Walkable(int32_t id) const;
  void Expand(int32_t id);
  int32_t PopBest();
  void Push(float f, int32_t slot, int32_t id);

  std::vector<Rec> recs_;
  std::vector<int32_t> parents_;    // back-links by node ID
  std::vector<uint64_t> heap_;
  static constexpr uint64_t kNoKey = ~uint64_t{0};  // a NaN score: no real key
  uint64_t held_ = kNoKey;  // the least key pushed since the last choice, off the heap
  std::vector<int32_t> slotOwner_;  // the node each slot was last given to
  std::vector<int32_t> freed_;  // freed slot numbers, oldest at freedHead_
  size_t freedHead_ = 0;
  int32_t slotsUsed_ = 0;
  uint32_t stamp_ = 0;  // below 2^29, so it fits above the flag bits
  std::vector<Links> links_;  // a few recent graphs
  uint64_t uses_ = 0;
  const Links* cur_ = nullptr;
  const NodeTD* const* nodes_ = nullptr;
  glm::vec3 goalPos_{0};
  int32_t goal_ = -1;
  int32_t current_ = -1;
  size_t graphSize_ = 0;
  int64_t expanded_ = 0;
  Status status_ = Status::NoRoute;
};

}  // namespace rd
