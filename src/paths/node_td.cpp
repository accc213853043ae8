#include "paths/node_td.h"

#include <glm/geometric.hpp>

namespace rd {

namespace {
// Process lifetime: a count, never reset, of node creations and relinkings.
// It decides nothing in play; caches of links compare against it.
uint64_t linkGeneration = 0;
}  // namespace

NodeTD::NodeTD() { ++linkGeneration; }
NodeTD::NodeTD(glm::vec3 position, int id) : ID(id), pos(position) { ++linkGeneration; }

uint64_t NodeTD::LinkGeneration() { return linkGeneration; }

void NodeTD::SetNeighbour(const std::vector<NodeTD*>& nodes, const std::vector<float>& costs) {
  neighbourNode = nodes;
  neighbourCost = costs;
  ++linkGeneration;
}

void NodeTD::ProcessNeighbour(const NodeTD& goal) {
  for (size_t i = 0; i < neighbourNode.size(); ++i) {
    NodeTD* n = neighbourNode[i];
    const float c = neighbourCost[i];
    if (n->listState == _ListStateTD::Unassigned) {
      n->scoreG = scoreG + c;
      n->scoreH = glm::distance(n->pos, goal.pos);
      n->UpdateScoreF();
      n->parent = this;
    } else if (n->listState == _ListStateTD::Open) {
      tempScoreG = scoreG + c;
      if (tempScoreG < n->scoreG) {
        n->parent = this;
        n->scoreG = tempScoreG;
        n->UpdateScoreF();
      }
    }
  }
}

}  // namespace rd
