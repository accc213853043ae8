// The route search in its plainest form, kept to check the path finder
// against: the search state in the node fields (NodeTD::ProcessNeighbour),
// an open list of one slot per node with freed slots reused oldest first,
// and each choice a scan of the used slots from the lowest up, the least
// scoreF winning and ties going to the lowest slot. It is O(open) per
// choice, which the finder's heap (astar_search.h) must match route for
// route; tests and the benchmark call it, the game never does.
//
// It writes the node fields of `graph` and leaves every node Unassigned
// with no parent when it returns; `blocked` nodes are unwalkable during the
// search and get their own flags back afterwards.
#pragma once

#include <vector>

#include <glm/vec3.hpp>

namespace rd {

class NodeTD;

namespace detail {

// The route from `start` to `goal` (positions, start first; one point when
// they are the same node), or empty when the goal cannot be reached.
std::vector<glm::vec3> ReferenceSearch(NodeTD* start, NodeTD* goal, const std::vector<NodeTD*>& graph,
                                       const std::vector<NodeTD*>& blocked = {});

}  // namespace detail
}  // namespace rd
