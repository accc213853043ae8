// The finder's heap-ordered search against the plain slot-scan search
// (astar_reference.h) on hundreds of small random grids: the same point
// lists, point for point, with obstacles or none (a uniform open grid is
// full of score ties, where only the slot order decides), with straight or
// diagonal links, with and without a blocked node, and through the sliced
// routine search as well as ForceSearch. The finder reuses its scratch
// state from one search to the next, so stale state would show here too.
#include <algorithm>
#include <random>
#include <vector>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include "level/services/level_statics.h"
#include "paths/astar_reference.h"
#include "paths/build_grid.h"
#include "paths/path_finder_grid_support.h"
#include "paths/path_finder_td.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"

namespace rd::test {

class RouteCatcher final : public Component {
  RD_COMPONENT(RouteCatcher)
 public:
  static void Describe(Fields<RouteCatcher>&) {}
  std::vector<std::vector<glm::vec3>> routes;
  void OnPath(const std::vector<glm::vec3>& points) { routes.push_back(points); }
};
RD_REGISTER_COMPONENT(RouteCatcher)

namespace {

// One random pair of nodes of `grid`: the finder and the slot scan must
// give the same route.
void ExpectSameRouteBetweenRandomNodes(const HandGrid& grid, std::mt19937& rng, int trial) {
  NodeTD* start = grid.graph[rng() % grid.graph.size()];
  NodeTD* goal = grid.graph[rng() % grid.graph.size()];
  SCOPED_TRACE(testing::Message() << "trial " << trial << " from " << start->ID << " to " << goal->ID);
  ASSERT_EQ(PathFinderTD::ForceSearch(start, goal, nullptr, grid.graph, -1),
            detail::ReferenceSearch(start, goal, grid.graph));
}

class PathFinderReferenceTest : public testing::Test {
 protected:
  PathFinderReferenceTest() { LevelStatics::ResetAll(); }
  ~PathFinderReferenceTest() override { LevelStatics::ResetAll(); }
  Engine engine{EngineOptions{}};
};

TEST_F(PathFinderReferenceTest, ForceSearchMatchesTheSlotScanOnRandomGrids) {
  ASSERT_NE(PathFinderTD::Instance(), nullptr);  // so its scratch state is reused search after search
  std::mt19937 rng(4242);
  int found = 0, none = 0;
  for (int trial = 0; trial < 600; ++trial) {
    const int cols = 2 + static_cast<int>(rng() % 11);
    const int rows = 1 + static_cast<int>(rng() % 11);
    const bool diagonal = trial % 2 == 1;
    static constexpr double kDensity[] = {0.0, 0.0, 0.15, 0.3, 0.45};
    const double density = kDensity[trial % 5 == 0 ? 0 : rng() % 5];
    HandGrid grid = MakeGrid(cols, rows, diagonal, RandomObstacles(cols, rows, density, rng()));
    NodeTD* start = grid.graph[rng() % grid.graph.size()];
    NodeTD* goal = grid.graph[rng() % grid.graph.size()];
    NodeTD* block = trial % 3 == 0 ? grid.graph[rng() % grid.graph.size()] : nullptr;
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << cols << "x" << rows << (diagonal ? " 8-link" : " 4-link")
                                    << " from " << start->ID << " to " << goal->ID
                                    << " blocking " << (block ? block->ID : -1));
    const std::vector<glm::vec3> expected =
        detail::ReferenceSearch(start, goal, grid.graph, block ? std::vector<NodeTD*>{block} : std::vector<NodeTD*>{});
    const std::vector<glm::vec3> got = PathFinderTD::ForceSearch(start, goal, block, grid.graph, -1);
    ASSERT_EQ(got, expected);
    (expected.empty() ? none : found) += 1;
  }
  // Both outcomes were exercised, not just one.
  EXPECT_GT(found, 0);
  EXPECT_GT(none, 0);
}

// A node may list a neighbour twice (a hand-linked grid); the second
// listing's cost is the one that counts, on the search's general path.
TEST_F(PathFinderReferenceTest, ANeighbourListedTwiceScoresAsInTheSlotScan) {
  ASSERT_NE(PathFinderTD::Instance(), nullptr);
  std::mt19937 rng(9191);
  for (int trial = 0; trial < 200; ++trial) {
    const int side = 3 + static_cast<int>(rng() % 8);
    HandGrid grid = MakeGrid(side, side, trial % 2 == 1, RandomObstacles(side, side, 0.2, rng()));
    for (NodeTD* n : grid.graph) {
      if (n->neighbourNode.empty() || rng() % 3 != 0) continue;
      std::vector<NodeTD*> links = n->neighbourNode;
      std::vector<float> costs = n->neighbourCost;
      const size_t k = rng() % links.size();
      const float scale = rng() % 2 == 0 ? 0.5f : 1.75f;
      const size_t at = rng() % (links.size() + 1);
      links.insert(links.begin() + static_cast<std::ptrdiff_t>(at), links[k]);
      costs.insert(costs.begin() + static_cast<std::ptrdiff_t>(at), costs[k] * scale);
      n->SetNeighbour(links, costs);
    }
    ExpectSameRouteBetweenRandomNodes(grid, rng, trial);
    if (HasFatalFailure()) return;
  }
}

// A cell size that is no sum of a few powers of two rounds each step's
// cost a little differently from cell to cell, so one grid has one cost
// per step and the next does not (the link lists are read instead); tiny
// and huge cells also move every score far from 1. Either way the choice
// must not change.
TEST_F(PathFinderReferenceTest, AnyCellSizeMatchesTheSlotScan) {
  ASSERT_NE(PathFinderTD::Instance(), nullptr);
  for (const float cell : {0.003f, 1.0f, 250.0f}) {
    SCOPED_TRACE(testing::Message() << "cell size " << cell);
    std::mt19937 rng(6161);
    for (int trial = 0; trial < 120; ++trial) {
      const int cols = 2 + static_cast<int>(rng() % 30), rows = 2 + static_cast<int>(rng() % 30);
      HandGrid grid = MakeGrid(cols, rows, trial % 2 == 1, RandomObstacles(cols, rows, 0.1 * (rng() % 4), rng()), cell);
      ExpectSameRouteBetweenRandomNodes(grid, rng, trial);
      if (HasFatalFailure()) return;
    }
  }
}

// Grids whose links break the regular form: a step with its own cost or a
// link across the grid must send the search back to the link lists (one
// odd link is enough, so each trial changes only three), and a node that
// lists its steps in another order must still open them in its order.
TEST_F(PathFinderReferenceTest, LinksOffTheGridStepsMatchTheSlotScan) {
  ASSERT_NE(PathFinderTD::Instance(), nullptr);
  enum class Odd { Cost, Jump, Reversed };
  struct Kind {
    const char* name;
    Odd odd;
  };
  for (const Kind& kind : {Kind{"a step that costs more or less", Odd::Cost},
                           Kind{"a link across the grid", Odd::Jump},
                           Kind{"links in reverse order", Odd::Reversed}}) {
    SCOPED_TRACE(kind.name);
    std::mt19937 rng(5150);
    for (int trial = 0; trial < 150; ++trial) {
      const int cols = 3 + static_cast<int>(rng() % 10), rows = 3 + static_cast<int>(rng() % 10);
      HandGrid grid = MakeGrid(cols, rows, trial % 2 == 1, RandomObstacles(cols, rows, 0.2, rng()));
      std::vector<NodeTD*> linked;
      for (NodeTD* n : grid.graph)
        if (!n->neighbourNode.empty()) linked.push_back(n);
      if (linked.size() < 2) continue;
      for (int change = 0; change < 3; ++change) {
        NodeTD* n = linked[rng() % linked.size()];
        std::vector<NodeTD*> links = n->neighbourNode;
        std::vector<float> costs = n->neighbourCost;
        const size_t k = rng() % links.size();
        if (kind.odd == Odd::Cost) {
          costs[k] *= rng() % 2 == 0 ? 0.5f : 1.75f;
        } else if (kind.odd == Odd::Jump) {
          NodeTD* far = linked[rng() % linked.size()];
          if (far == n || std::find(links.begin(), links.end(), far) != links.end()) continue;
          links.push_back(far);
          costs.push_back(glm::distance(n->pos, far->pos));
        } else {
          std::reverse(links.begin(), links.end());
          std::reverse(costs.begin(), costs.end());
        }
        n->SetNeighbour(links, costs);
      }
      ExpectSameRouteBetweenRandomNodes(grid, rng, trial);
      if (HasFatalFailure()) return;
    }
  }
}

TEST_F(PathFinderReferenceTest, TheSlicedSearchMatchesTheSlotScan) {
  PathFinderTD* finder = PathFinderTD::Instance();
  finder->pathSmoothing = _PathSmoothing::None;
  finder->ScanNodeLimitPerFrame = 3;
  RouteCatcher* catcher = engine.CreateObject("Catcher")->AddComponent<RouteCatcher>();
  engine.RunFrame();
  std::mt19937 rng(77);
  for (int trial = 0; trial < 120; ++trial) {
    const int side = 4 + static_cast<int>(rng() % 9);
    HandGrid grid = MakeGrid(side, side, trial % 2 == 0, RandomObstacles(side, side, 0.25, rng()));
    NodeTD* start = grid.graph[rng() % grid.graph.size()];
    NodeTD* goal = grid.graph[rng() % grid.graph.size()];
    NodeTD* block = grid.graph[rng() % grid.graph.size()];
    SCOPED_TRACE(testing::Message() << "trial " << trial);
    catcher->routes.clear();
    PathFinderTD::GetPath(start, goal, block, grid.graph, PathCallback::To<&RouteCatcher::OnPath>(catcher), false);
    for (int f = 0; f < 200 && catcher->routes.empty(); ++f) engine.RunFrame();
    ASSERT_EQ(catcher->routes.size(), 1u);
    EXPECT_EQ(catcher->routes[0], detail::ReferenceSearch(start, goal, grid.graph, {block}));
  }
}

// The search copies the walkable flags once it has read many of them; a
// tower built between two frames of a sliced search must still be seen.
TEST_F(PathFinderReferenceTest, TheSlicedSearchSeesATowerBuiltBetweenItsFrames) {
  PathFinderTD* finder = PathFinderTD::Instance();
  finder->pathSmoothing = _PathSmoothing::None;
  finder->ScanNodeLimitPerFrame = 3;
  RouteCatcher* catcher = engine.CreateObject("Catcher")->AddComponent<RouteCatcher>();
  engine.RunFrame();
  struct Case {
    const char* name;
    int rows;
  };
  // A one-row corridor has no way round the tower; a three-row one has.
  for (const Case& c : {Case{"corridor", 1}, Case{"three rows", 3}}) {
    SCOPED_TRACE(c.name);
    HandGrid grid = MakeGrid(40, c.rows, false);
    NodeTD* start = grid.at(0, 0);
    NodeTD* goal = grid.at(39, 0);
    NodeTD* tower = grid.at(30, 0);
    catcher->routes.clear();
    PathFinderTD::GetPath(start, goal, nullptr, grid.graph, PathCallback::To<&RouteCatcher::OnPath>(catcher), false);
    engine.RunFrame();
    ASSERT_TRUE(catcher->routes.empty()) << "the search should take more than one frame";
    tower->walkable = false;
    for (int f = 0; f < 200 && catcher->routes.empty(); ++f) engine.RunFrame();
    ASSERT_EQ(catcher->routes.size(), 1u);
    EXPECT_EQ(catcher->routes[0], detail::ReferenceSearch(start, goal, grid.graph));
    for (const glm::vec3& p : catcher->routes[0]) EXPECT_NE(p, tower->pos);
  }
}

}  // namespace
}  // namespace rd::test
