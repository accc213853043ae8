// One cell of a platform's walking grid: where a creep stands in it (world
// units, a little above the slab), whether it can stand there now, and the
// cells it may step to, fixed when the grid is made (towers change only the
// walkable flag, never the links). The score fields and ProcessNeighbour are
// the search state in its plainest form, as the reference search
// (astar_reference.h) keeps it; the game's searches keep their own scratch
// copies by node ID (astar_search.h) and leave these fields alone, so a
// build test made while a sliced search is in flight cannot disturb it.
//
// It owns no other node: neighbour pointers point into the same platform's
// grid, which never resizes after it is generated.
#pragma once

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/enum_names.h"

namespace rd {

enum class _ListStateTD : int { Unassigned = 0, Open = 1, Close = 2 };

class NodeTD {
 public:
  int ID = 0;
  glm::vec3 pos{0};
  std::vector<NodeTD*> neighbourNode;
  std::vector<float> neighbourCost;  // horizontal distance to the neighbour, world units
  NodeTD* parent = nullptr;
  bool walkable = true;
  float scoreG = 0, scoreH = 0, scoreF = 0;
  _ListStateTD listState = _ListStateTD::Unassigned;
  float tempScoreG = 0;

  NodeTD();
  NodeTD(glm::vec3 position, int id);

  // Links are set here and only here (never by writing the two arrays):
  // the route search keeps a packed copy of a grid's links and knows it is
  // out of date by LinkGeneration.
  void SetNeighbour(const std::vector<NodeTD*>& nodes, const std::vector<float>& costs);
  // Grows whenever any node is made or relinked.
  static uint64_t LinkGeneration();
  // The relaxation step towards `goal` (only its position is read), on the
  // fields of this node and its neighbours.
  void ProcessNeighbour(const NodeTD& goal);
  void UpdateScoreF() { scoreF = scoreG + scoreH; }
};

}  // namespace rd

RD_ENUM_NAMES(rd::_ListStateTD, "Unassigned", "Open", "Close")
