// Node grids made by hand for the path finder's tests and its benchmark: the
// cells of a cols x rows grid, g world units apart, linked with the
// generator's neighbour order (row above, own row, row below, left to right)
// and its distance rule, without any physics. Obstacle cells are unwalkable
// and, as in a generated grid, neither have links nor are linked to.
//
// Header only, so the benchmark (which sees tests/ through the allocation
// counter's include folder) builds the very grids the tests check.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <glm/vec3.hpp>

#include "paths/node_td.h"

namespace rd::test {

struct HandGrid {
  int cols = 0, rows = 0;
  float g = 1;
  std::vector<std::unique_ptr<NodeTD>> nodes;
  std::vector<NodeTD*> graph;

  NodeTD* at(int col, int row) const { return graph[static_cast<size_t>(row * cols + col)]; }
};

// `blocked[row * cols + col]` marks obstacles (empty: none).
inline HandGrid MakeGrid(int cols, int rows, bool diagonal, const std::vector<bool>& blocked = {}, float g = 1) {
  HandGrid grid;
  grid.cols = cols;
  grid.rows = rows;
  grid.g = g;
  const int count = cols * rows;
  for (int id = 0; id < count; ++id) {
    const glm::vec3 pos(static_cast<float>(id % cols) * g + g / 2, 0.1f, static_cast<float>(id / cols) * g + g / 2);
    grid.nodes.push_back(std::make_unique<NodeTD>(pos, id));
    grid.nodes.back()->walkable = blocked.empty() || !blocked[static_cast<size_t>(id)];
    grid.graph.push_back(grid.nodes.back().get());
  }
  const float reach = diagonal ? g * 1.5f : g * 1.1f;
  for (int id = 0; id < count; ++id) {
    NodeTD* n = grid.graph[static_cast<size_t>(id)];
    if (!n->walkable) continue;
    std::vector<int> candidates;
    if (id < cols)
      candidates = {id - 1, id + 1, id + cols - 1, id + cols, id + cols + 1};
    else if (id >= count - cols)
      candidates = {id - 1, id + 1, id - cols - 1, id - cols, id - cols + 1};
    else
      candidates = {id - cols - 1, id - cols, id - cols + 1, id - 1, id + 1, id + cols - 1, id + cols, id + cols + 1};
    std::vector<NodeTD*> links;
    std::vector<float> costs;
    for (int c : candidates) {
      if (c < 0 || c >= count) continue;
      NodeTD* m = grid.graph[static_cast<size_t>(c)];
      const float d = std::hypot(m->pos.x - n->pos.x, m->pos.z - n->pos.z);
      if (!m->walkable || !(d < reach)) continue;
      links.push_back(m);
      costs.push_back(d);
    }
    n->SetNeighbour(links, costs);
  }
  return grid;
}

// Cells blocked at random with probability `density`; the listed keep-free
// cells (row * cols + col) stay open.
inline std::vector<bool> RandomObstacles(int cols, int rows, double density, uint32_t seed,
                                         const std::vector<int>& keepFree = {}) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<bool> blocked(static_cast<size_t>(cols * rows));
  for (size_t i = 0; i < blocked.size(); ++i) blocked[i] = unit(rng) < density;
  for (int k : keepFree) blocked[static_cast<size_t>(k)] = false;
  return blocked;
}

// Walls across every fourth column, each open only in a gap at alternate
// ends, plus a second gap in the middle of every other wall: a long winding
// route with a few short cuts.
inline std::vector<bool> MazeObstacles(int cols, int rows) {
  std::vector<bool> blocked(static_cast<size_t>(cols * rows));
  int wall = 0;
  for (int c = 2; c < cols - 1; c += 4, ++wall) {
    const int gap = wall % 2 == 0 ? rows - 2 : 1;
    for (int r = 0; r < rows; ++r) {
      const bool open = r == gap || (wall % 4 == 1 && r == rows / 2);
      blocked[static_cast<size_t>(r * cols + c)] = !open;
    }
  }
  return blocked;
}

// Whether `to` can be reached from `from` over the links.
inline bool Connected(const HandGrid& grid, const NodeTD* from, const NodeTD* to) {
  std::vector<bool> seen(grid.graph.size());
  std::vector<const NodeTD*> stack{from};
  seen[static_cast<size_t>(from->ID)] = true;
  while (!stack.empty()) {
    const NodeTD* n = stack.back();
    stack.pop_back();
    if (n == to) return true;
    for (const NodeTD* m : n->neighbourNode)
      if (!seen[static_cast<size_t>(m->ID)]) {
        seen[static_cast<size_t>(m->ID)] = true;
        stack.push_back(m);
      }
  }
  return false;
}

}  // namespace rd::test
