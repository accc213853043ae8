/*
 * Runs an A* search directly on the node fields: it closes the current node, opens its usable
 * neighbours into slots, moves to the cheapest open one and repeats until it meets the goal or
 * nothing is open. The closing loops restore the blocked nodes' flags and clear the list states
 * and parents, which the next search relies on.
 */
#include "paths/astar_reference.h"

#include <algorithm>
#include <deque>

#include "paths/node_td.h"

namespace rd::detail {

std::vector<glm::vec3> ReferenceSearch(NodeTD* start, NodeTD* goal, const std::vector<NodeTD*>& graph,
                                       const std::vector<NodeTD*>& blocked) {
  std::vector<glm::vec3> route;
  if (!start || !goal) return route;
  std::vector<bool> wasWalkable;
  // All flags are saved before the next loop clears any, so a node listed twice in blocked still
  // gets its own flag back.
  for (NodeTD* b : blocked) wasWalkable.push_back(b->walkable);
  for (NodeTD* b : blocked) b->walkable = false;

  std::vector<NodeTD*> open(graph.size(), nullptr);
  size_t used = 0;
  std::deque<size_t> freed;
  // Scores count from 0 at the start, whatever an earlier search left there.
  start->scoreG = 0;
  NodeTD* current = start;
  while (current != goal) {
    current->listState = _ListStateTD::Close;
    current->ProcessNeighbour(*goal);
    for (NodeTD* n : current->neighbourNode) {
      if (n->listState != _ListStateTD::Unassigned || !n->walkable) continue;
      n->listState = _ListStateTD::Open;
      size_t slot;
      if (!freed.empty()) {
        slot = freed.front();
        freed.pop_front();
      } else {
        slot = used++;
      }
      open[slot] = n;
    }
    NodeTD* best = nullptr;
    size_t bestSlot = 0;
    for (size_t s = 0; s < used; ++s) {
      if (open[s] && (!best || open[s]->scoreF < best->scoreF)) {
        best = open[s];
        bestSlot = s;
      }
    }
    if (!best) {
      current = nullptr;
      break;
    }
    open[bestSlot] = nullptr;
    freed.push_back(bestSlot);
    current = best;
  }
  if (current == goal) {
    // The walk ends at start by identity, whatever parent that node holds.
    for (NodeTD* n = goal; n; n = n == start ? nullptr : n->parent) route.push_back(n->pos);
    std::reverse(route.begin(), route.end());
  }

  for (size_t i = 0; i < blocked.size(); ++i) blocked[i]->walkable = wasWalkable[i];
  for (NodeTD* n : graph) {
    n->listState = _ListStateTD::Unassigned;
    n->parent = nullptr;
  }
  return route;
}

}  // namespace rd::detail
