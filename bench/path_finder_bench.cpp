// Route searches corner to corner on square node grids of 64, 128 and 256
// cells a side (cell size 1, built by hand with the generator's neighbour
// order: tests/paths/path_finder_grid_support.h), each with straight links
// (4) and with diagonal links (8), each open, with 30 % of the cells blocked
// at random (fixed seeds; the first seed that leaves the corners connected)
// and as a maze (walls across every fourth column, a gap at alternate ends,
// a few short cuts). No physics: ForceSearch needs none.
//
//   BM_Finder/<side>/<kind>/<links>     PathFinderTD::ForceSearch: the heap
//                                       keyed on (scoreF, slot), scratch
//                                       state by node ID reused per search,
//                                       neighbours by grid step (these grids
//                                       all take the grid form), walkable
//                                       flags read live from the nodes.
//   BM_SlotScan/<side>/<kind>/<links>   the plain search it must match route
//                                       for route (astar_reference.h): state
//                                       in the nodes, a linear scan of the
//                                       open slots per choice.
//   BM_Graph/<side>/<kind>/<links>      the graph library's astar_search on
//                                       an adjacency list of the same grid
//                                       (built once, outside the timing),
//                                       same costs (float), same Euclidean
//                                       heuristic, property maps held across
//                                       searches, a visitor that throws at
//                                       the goal, as the library is meant to
//                                       be used.
//
// Before any timing main() compares the finder with the slot scan on 1,000
// random small grids (mixed sizes, obstacles, link settings and ends; the
// point lists must be identical) and, on every benchmark grid, checks that
// both give the same route and the graph library a route of the same cost
// (within 1e-4). After the runs it prints, per grid, SlotScan/Finder and
// Graph/Finder from the medians, and the finder's and the slot scan's time
// per expanded node (both expand the same nodes; the graph library's
// count differs, its ties going its own way). The bar: the finder at least
// 10x the slot scan at 128 and at least 3x the graph library.
// allocs_per_search counts malloc-level allocations per search
// (tests/support/alloc_counter.h); the finder's should read 1, its
// returned route.
//
//   cmake --preset release && cmake --build --preset release --target path_finder_bench
//   taskset -c 13 build/release/bench/path_finder_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

// The graph library's edge iterators trip GCC's may-be-uninitialized
// analysis inside its own headers; the warning says nothing about this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#pragma GCC diagnostic pop
#include <glm/geometric.hpp>

#include "bench_median_reporter.h"
#include "level/services/level_statics.h"
#include "paths/astar_reference.h"
#include "paths/astar_search.h"
#include "paths/path_finder_grid_support.h"
#include "paths/path_finder_td.h"
#include "platform/core/engine.h"
#include "support/alloc_counter.h"

namespace rd {
namespace {

using test::HandGrid;
using test::MakeGrid;

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

struct FoundGoal {};

class GoalVisitor : public boost::default_astar_visitor {
 public:
  explicit GoalVisitor(Vertex goal) : goal_(goal) {}
  void examine_vertex(Vertex u, const BoostGraph&) {
    if (u == goal_) throw FoundGoal{};
  }

 private:
  Vertex goal_;
};

class Euclid : public boost::astar_heuristic<BoostGraph, float> {
 public:
  Euclid(const std::vector<glm::vec3>* pos, Vertex goal) : pos_(pos), goal_((*pos)[goal]) {}
  float operator()(Vertex v) const { return glm::distance((*pos_)[v], goal_); }

 private:
  const std::vector<glm::vec3>* pos_;
  glm::vec3 goal_;
};

// One benchmark grid with its adjacency-list copy and the library's maps.
struct Case {
  std::string name;
  HandGrid grid;
  BoostGraph boost;
  std::vector<glm::vec3> pos;
  std::vector<Vertex> pred;
  std::vector<float> dist, rank;
  std::vector<boost::default_color_type> color;
  NodeTD* start = nullptr;
  NodeTD* goal = nullptr;
  int64_t expanded = 0;  // by the finder, as by the slot scan: the same choices

  void BuildGraphCopy() {
    boost = BoostGraph(grid.graph.size());
    for (NodeTD* n : grid.graph) {
      pos.push_back(n->pos);
      for (size_t i = 0; i < n->neighbourNode.size(); ++i)
        boost::add_edge(static_cast<Vertex>(n->ID), static_cast<Vertex>(n->neighbourNode[i]->ID),
                        n->neighbourCost[i], boost);
    }
    pred.resize(grid.graph.size());
    dist.resize(grid.graph.size());
    rank.resize(grid.graph.size());
    color.resize(grid.graph.size());
  }

  // The route's cost at the goal, or infinity when it is not reached.
  float GraphSearch() {
    const auto index = boost::get(boost::vertex_index, boost);
    const Vertex s = static_cast<Vertex>(start->ID), g = static_cast<Vertex>(goal->ID);
    try {
      boost::astar_search(boost, s, Euclid(&pos, g),
                          boost::predecessor_map(boost::make_iterator_property_map(pred.begin(), index))
                              .distance_map(boost::make_iterator_property_map(dist.begin(), index))
                              .rank_map(boost::make_iterator_property_map(rank.begin(), index))
                              .color_map(boost::make_iterator_property_map(color.begin(), index))
                              .visitor(GoalVisitor(g)));
    } catch (const FoundGoal&) {
      return dist[g];
    }
    return std::numeric_limits<float>::infinity();
  }
};

// The cost of a route as the search sums it: step costs in order, in float.
float Cost(const std::vector<glm::vec3>& route) {
  float sum = 0;
  for (size_t i = 1; i < route.size(); ++i)
    sum += std::hypot(route[i].x - route[i - 1].x, route[i].z - route[i - 1].z);
  return sum;
}

std::vector<std::unique_ptr<Case>>& Cases() {
  // Process lifetime: the grids every benchmark searches, built once.
  static std::vector<std::unique_ptr<Case>> cases;
  return cases;
}

void BuildCases() {
  for (int side : {64, 128, 256}) {
    for (const char* kind : {"open", "random30", "maze"}) {
      for (bool diagonal : {false, true}) {
        auto c = std::make_unique<Case>();
        c->name = std::to_string(side) + "/" + kind + "/" + (diagonal ? "8" : "4");
        const int last = side * side - 1;
        const std::string k = kind;
        if (k == "open") {
          c->grid = MakeGrid(side, side, diagonal);
        } else if (k == "maze") {
          c->grid = MakeGrid(side, side, diagonal, test::MazeObstacles(side, side));
        } else {
          for (uint32_t seed = 30;; ++seed) {
            c->grid = MakeGrid(side, side, diagonal, test::RandomObstacles(side, side, 0.3, seed, {0, last}));
            if (test::Connected(c->grid, c->grid.graph.front(), c->grid.graph.back())) break;
          }
        }
        c->start = c->grid.graph.front();
        c->goal = c->grid.graph.back();
        c->BuildGraphCopy();
        Cases().push_back(std::move(c));
      }
    }
  }
}

// 1,000 small random grids: the finder's point lists against the slot scan's.
int RandomizedMismatches() {
  std::mt19937 rng(1000);
  int bad = 0;
  for (int trial = 0; trial < 1000; ++trial) {
    const int cols = 2 + static_cast<int>(rng() % 39), rows = 1 + static_cast<int>(rng() % 40);
    const double density = (rng() % 5) * 0.1;
    HandGrid grid = MakeGrid(cols, rows, rng() % 2 == 0, test::RandomObstacles(cols, rows, density, rng()));
    NodeTD* s = grid.graph[rng() % grid.graph.size()];
    NodeTD* g = grid.graph[rng() % grid.graph.size()];
    if (PathFinderTD::ForceSearch(s, g, nullptr, grid.graph, -1) != detail::ReferenceSearch(s, g, grid.graph)) ++bad;
  }
  return bad;
}

void CountAllocations(benchmark::State& state, const alloc::AllocationScope& scope) {
  state.counters["allocs_per_search"] =
      benchmark::Counter(static_cast<double>(scope.Allocations()) / static_cast<double>(state.iterations()));
}

void Finder(benchmark::State& state, Case* c) {
  alloc::AllocationScope scope;
  for (auto _ : state) {
    auto route = PathFinderTD::ForceSearch(c->start, c->goal, nullptr, c->grid.graph, -1);
    benchmark::DoNotOptimize(route.data());
  }
  CountAllocations(state, scope);
}

void SlotScan(benchmark::State& state, Case* c) {
  alloc::AllocationScope scope;
  for (auto _ : state) {
    auto route = detail::ReferenceSearch(c->start, c->goal, c->grid.graph);
    benchmark::DoNotOptimize(route.data());
  }
  CountAllocations(state, scope);
}

void Graph(benchmark::State& state, Case* c) {
  alloc::AllocationScope scope;
  for (auto _ : state) benchmark::DoNotOptimize(c->GraphSearch());
  CountAllocations(state, scope);
}

}  // namespace
}  // namespace rd

int main(int argc, char** argv) {
  using namespace rd;
  LevelStatics::ResetAll();
  Engine engine{EngineOptions{}};
  PathFinderTD::Instance();  // ForceSearch then reuses the finder's scratch state
  const int bad = RandomizedMismatches();
  std::printf("check: 1000 random grids, %d routes differ between the finder and the slot scan\n", bad);
  if (bad != 0) return 1;
  BuildCases();
  for (const auto& c : Cases()) {
    const auto route = PathFinderTD::ForceSearch(c->start, c->goal, nullptr, c->grid.graph, -1);
    const bool same = route == detail::ReferenceSearch(c->start, c->goal, c->grid.graph);
    const float graphCost = c->GraphSearch();
    AStarSearch counted;
    counted.Begin(c->grid.graph, c->start, c->goal);
    counted.Run(-1);
    c->expanded = counted.expanded();
    std::printf("check %-16s %5zu points, %6lld expanded, cost %.4f, graph library %.4f%s\n", c->name.c_str(),
                route.size(), static_cast<long long>(counted.expanded()), Cost(route), graphCost,
                same ? "" : ", SLOT SCAN DIFFERS");
    if (!same || route.empty() || std::abs(Cost(route) - graphCost) > 1e-4f) return 1;
  }
  for (const auto& c : Cases()) {
    benchmark::RegisterBenchmark(("BM_Finder/" + c->name).c_str(), Finder, c.get())->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_SlotScan/" + c->name).c_str(), SlotScan, c.get())
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_Graph/" + c->name).c_str(), Graph, c.get())->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  for (const auto& c : Cases()) {
    const auto at = [&](const char* which) {
      const auto it = t.find(std::string(which) + c->name);
      return it == t.end() ? 0.0 : it->second;
    };
    const double finder = at("BM_Finder/"), scan = at("BM_SlotScan/"), graph = at("BM_Graph/");
    if (finder <= 0) continue;
    const double perNode = 1000.0 / static_cast<double>(c->expanded);  // us per search to ns per expansion
    std::printf("%-16s SlotScan/Finder %6.1fx   Graph/Finder %5.1fx   ns per expansion: finder %5.1f, slot scan %6.1f\n",
                c->name.c_str(), scan / finder, graph / finder, finder * perNode, scan * perNode);
  }
  benchmark::Shutdown();
  return 0;
}
