// The path finder on hand-made grids: routes of ForceSearch at the edges
// (start = goal, blocked ends, the 3 x 3 corner to corner), the sliced
// routine search's pace and its queue (order, one start per frame, answers
// inside the request when the search is short), answers only to requesters
// that can use them, search state kept apart from a build test made in the
// middle of a search and from the next level, footprint cells, the nearest
// node and the three smoothing modes.
#include <cmath>
#include <functional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "level/services/level_statics.h"
#include "paths/astar_reference.h"
#include "paths/build_grid.h"
#include "paths/node_generator_td.h"
#include "paths/path_finder_grid_support.h"
#include "paths/path_finder_td.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"

namespace rd::test {

// A requester with a life counter, as a pooled creep keeps one.
class RouteAsker final : public Component {
  RD_COMPONENT(RouteAsker)
 public:
  static void Describe(Fields<RouteAsker>&) {}
  struct Answer {
    uint64_t step;
    std::vector<glm::vec3> route;
  };
  // Bound into the callback beside the method. Raising it between request and answer makes the
  // finder drop the answer, even though the component still exists.
  int life = 0;
  std::vector<Answer> answers;
  // Runs after the answer is stored, so a hook can read answers.size() to tell which answer it is
  // reacting to.
  std::function<void()> onAnswer;

  PathCallback Callback() { return PathCallback::To<&RouteAsker::OnPath, &RouteAsker::life>(this); }
  void Ask(const HandGrid& grid, NodeTD* from, NodeTD* to, bool urgent = false) {
    PathFinderTD::GetPath(from, to, grid.graph, Callback(), urgent);
  }
  // Stamps each answer with the engine's step count, so tests can tell an answer given inside the
  // request (same step) from one given a frame later (step + 1).
  void OnPath(const std::vector<glm::vec3>& points) {
    answers.push_back({object().engine()->time().stepCount, points});
    if (onAnswer) onAnswer();
  }
};
RD_REGISTER_COMPONENT(RouteAsker)

namespace {

// Sums the distances between consecutive points. An empty route or a single point gives 0, because
// the loop starts at the second point.
float Length(const std::vector<glm::vec3>& route) {
  float sum = 0;
  for (size_t i = 1; i < route.size(); ++i) sum += glm::distance(route[i - 1], route[i]);
  return sum;
}

class PathFinderTDTest : public testing::Test {
 protected:
  // The engine member is built before this body runs, so Instance() is called with an engine in
  // place. The reset comes first, so that nothing published or cached by an earlier test reaches
  // the finder fetched here.
  PathFinderTDTest() {
    LevelStatics::ResetAll();
    BuildGrid::Publish(1);
    finder = PathFinderTD::Instance();
  }
  // The body runs before the members are destroyed, so the statics are reset while the engine
  // still exists.
  ~PathFinderTDTest() override { LevelStatics::ResetAll(); }

  // Runs one frame after creating the requester, so the step count has moved on by the time this
  // returns. Read Step() after this call, not before it.
  RouteAsker* Asker() {
    RouteAsker* a = engine.CreateObject("Asker")->AddComponent<RouteAsker>();
    engine.RunFrame();
    return a;
  }
  uint64_t Step() const { return engine.time().stepCount; }
  // Frames until `asker` has `count` answers (at most `limit`).
  int RunUntil(RouteAsker& asker, size_t count, int limit = 5000) {
    int frames = 0;
    // Returns 0 without running a frame if the answers are already there. The limit only ends the
    // loop, so callers must still check the number of answers.
    while (asker.answers.size() < count && frames < limit) {
      engine.RunFrame();
      ++frames;
    }
    return frames;
  }

  Engine engine{EngineOptions{}};
  PathFinderTD* finder = nullptr;
};

TEST_F(PathFinderTDTest, ForceSearchRoutesAtTheEdges) {
  struct Case {
    const char* name;
    bool diagonal;
    int fromCol, fromRow, toCol, toRow;
    bool startBlocked, goalBlocked;  // by a tower after the grid was linked
    size_t points;
    float length;  // world units, g = 2
  };
  // With a cell size of 2, straight links need 4 steps of 2: 5 points, length 8. Diagonal links
  // need 2 steps of 2 * sqrt(2): 3 points, length 4 * sqrt(2). A start that is its own goal gives
  // that single point, and a blocked goal gives an empty route.
  const Case cases[] = {
      {"straight links corner to corner", false, 0, 0, 2, 2, false, false, 5, 8},
      {"diagonal links corner to corner", true, 0, 0, 2, 2, false, false, 3, 4 * std::sqrt(2.0f)},
      {"start is the goal", false, 1, 1, 1, 1, false, false, 1, 0},
      {"goal under a tower", false, 0, 0, 2, 2, false, true, 0, 0},
      {"start under a tower still leads out", false, 0, 0, 2, 2, true, false, 5, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new grid for each case, so walkable flags changed by one case cannot reach the next.
    HandGrid grid = MakeGrid(3, 3, c.diagonal, {}, 2);
    NodeTD* from = grid.at(c.fromCol, c.fromRow);
    NodeTD* to = grid.at(c.toCol, c.toRow);
    from->walkable = !c.startBlocked;
    to->walkable = !c.goalBlocked;
    // No node to block and a footprint of -1: the search sees just the walkable flags set above.
    const auto route = PathFinderTD::ForceSearch(from, to, nullptr, grid.graph, -1);
    ASSERT_EQ(route.size(), c.points);
    // An empty route has no front or back to compare.
    if (route.empty()) continue;
    EXPECT_EQ(route.front(), from->pos);
    EXPECT_EQ(route.back(), to->pos);
    EXPECT_NEAR(Length(route), c.length, 1e-5f);
    // Two diagonal steps from corner to corner leave the centre cell as the only possible middle
    // point.
    if (c.diagonal) {
      EXPECT_EQ(route[1], grid.at(1, 1)->pos);
    }
  }
}

TEST_F(PathFinderTDTest, ForceSearchBlocksTheFootprintWithoutTouchingAFlag) {
  // Kept in agreement with the diagonal links the grid is made with.
  NodeGeneratorTD::Instance()->connectDiagonalNeighbour = true;
  HandGrid grid = MakeGrid(7, 5, true);
  grid.at(4, 0)->walkable = false;  // a tower standing in the footprint's ring
  // Footprint 1 around (3, 1) covers columns 2 to 4 and rows 0 to 2. That cuts the straight way
  // along row 2, so the route has to pass through row 3 or 4.
  const auto route = PathFinderTD::ForceSearch(grid.at(0, 2), grid.at(6, 2), grid.at(3, 1), grid.graph, 1);
  ASSERT_FALSE(route.empty());
  for (glm::vec3 p : route) {
    // Cell centres are 1 apart, so cells of the footprint differ from its centre by at most 1 on
    // each axis. The bound of 1.1 takes them in with room for rounding and leaves out cells 2
    // away.
    const bool underFootprint = std::abs(p.x - grid.at(3, 1)->pos.x) < 1.1f && std::abs(p.z - grid.at(3, 1)->pos.z) < 1.1f;
    EXPECT_FALSE(underFootprint) << p.x << "," << p.z;
  }
  // The tower's cell lies inside the footprint and must still be blocked afterwards. A search that
  // marked the footprint on the nodes and then set every cell back to walkable would fail here.
  for (NodeTD* n : grid.graph) EXPECT_EQ(n->walkable, n != grid.at(4, 0)) << n->ID;
}

TEST_F(PathFinderTDTest, ASmallSearchAnswersInsideTheRequest) {
  RouteAsker* a = Asker();
  HandGrid grid = MakeGrid(3, 3, false);
  // The point form: each end is the walkable node nearest to its point.
  PathFinderTD::GetPath(glm::vec3(0.4f, 0, 0.3f), glm::vec3(2.7f, 0, 2.2f), grid.graph, a->Callback());
  // No frame has run since the request, so the whole search fitted under the finder's default node
  // limit.
  ASSERT_EQ(a->answers.size(), 1u);
  EXPECT_EQ(a->answers[0].step, Step());
  EXPECT_EQ(a->answers[0].route.size(), 5u);
  EXPECT_EQ(a->answers[0].route.front(), grid.at(0, 0)->pos);
  EXPECT_EQ(a->answers[0].route.back(), grid.at(2, 2)->pos);
  EXPECT_FALSE(finder->searching());
}

TEST_F(PathFinderTDTest, TheNodeLimitSetsThePaceOfTheRoutineSearch) {
  // A corridor of 10 cells: 9 nodes are chosen on the way, one per
  // expansion. More than the limit chosen in a frame pauses until the next.
  struct Case {
    int limit;
    int framesAfterTheRequest;
  };
  // A slice ends once limit + 1 nodes are chosen, and the first slice runs inside the request, so
  // the frames needed are 9 / (limit + 1) rounded down. Limit 2 chooses 3 in the request and 3 in
  // each of two frames, then finishes in the third. Limit 3 chooses 4, 4 and 1, which takes two
  // frames.
  const Case cases[] = {{0, 9}, {2, 3}, {3, 2}, {350, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "limit " << c.limit);
    finder->ScanNodeLimitPerFrame = c.limit;
    // A new requester per case starts with no answers, and the frame it runs comes before the
    // request, so it is not counted.
    RouteAsker* a = Asker();
    HandGrid corridor = MakeGrid(10, 1, false);
    a->Ask(corridor, corridor.at(0, 0), corridor.at(9, 0));
    EXPECT_EQ(RunUntil(*a, 1), c.framesAfterTheRequest);
    ASSERT_EQ(a->answers.size(), 1u);
    EXPECT_EQ(a->answers[0].route.size(), 10u);
  }
}

TEST_F(PathFinderTDTest, WaitingRequestsStartOnePerFrameInOrderAfterTheRunningOne) {
  RouteAsker* a = Asker();
  // One node per frame keeps the long search running while the other requests queue up behind it.
  finder->ScanNodeLimitPerFrame = 0;
  HandGrid big = MakeGrid(20, 20, false);
  a->Ask(big, big.at(0, 0), big.at(19, 19));
  ASSERT_TRUE(finder->searching());
  engine.RunFrame();
  // Eleven one-cell grids, told apart by their cell size: start = goal, so
  // each search ends in its first frame.
  std::vector<HandGrid> cells;
  // All the grids are made before the first request, so the vector no longer grows, and moves no
  // grid, while requests are waiting.
  for (int i = 0; i < 11; ++i) cells.push_back(MakeGrid(1, 1, false, {}, static_cast<float>(i + 1)));
  for (int i = 0; i < 10; ++i) a->Ask(cells[i], cells[i].at(0, 0), cells[i].at(0, 0));
  a->Ask(cells[10], cells[10].at(0, 0), cells[10].at(0, 0), /*urgent=*/true);
  // Ten ordinary requests and one urgent one. The running search is not counted as pending.
  EXPECT_EQ(finder->pendingCount(), 11u);
  EXPECT_TRUE(a->answers.empty());

  RunUntil(*a, 12);
  ASSERT_EQ(a->answers.size(), 12u);
  // 19 steps across and 19 down, plus the starting cell, make 39 points.
  EXPECT_EQ(a->answers[0].route.size(), 39u) << "the long search first";
  // The urgent request, asked last, goes ahead of all the waiting ones but does not interrupt the
  // running search. The others keep the order in which they were asked.
  const std::vector<int> expectedOrder = {10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (size_t k = 0; k < expectedOrder.size(); ++k) {
    SCOPED_TRACE(k);
    const RouteAsker::Answer& answer = a->answers[k + 1];
    EXPECT_EQ(answer.step, a->answers[0].step + k + 1) << "one start per frame";
    ASSERT_EQ(answer.route.size(), 1u);
    EXPECT_EQ(answer.route[0], cells[static_cast<size_t>(expectedOrder[k])].at(0, 0)->pos);
  }
}

TEST_F(PathFinderTDTest, ARequestFromInsideAnAnswerWaitsForTheNextFrame) {
  RouteAsker* a = Asker();
  HandGrid grid = MakeGrid(3, 3, true);
  // The first answer is already stored when this runs, so the size is 1 then and 2 at the second
  // answer, which ends the chain.
  a->onAnswer = [&] {
    if (a->answers.size() == 1) a->Ask(grid, grid.at(2, 2), grid.at(0, 0));
  };
  a->Ask(grid, grid.at(0, 0), grid.at(2, 2));
  const uint64_t asked = Step();
  // The inner request is for a grid small enough to be answered at once, yet it is queued, because
  // it was made while an answer was being delivered.
  EXPECT_EQ(a->answers.size(), 1u);
  EXPECT_EQ(finder->pendingCount(), 1u);
  engine.RunFrame();
  ASSERT_EQ(a->answers.size(), 2u);
  EXPECT_EQ(a->answers[1].step, asked + 1);
  EXPECT_EQ(a->answers[1].route.front(), grid.at(2, 2)->pos);
}

TEST_F(PathFinderTDTest, AnswersToARequesterThatCannotUseThemAreDropped) {
  struct Case {
    const char* name;
    std::function<void(RouteAsker&, Engine&)> between;  // after the request, before the answer
    bool answered;
  };
  const std::vector<Case> cases = {
      {"untouched", [](RouteAsker&, Engine&) {}, true},
      {"destroyed", [](RouteAsker& a, Engine& e) { e.Destroy(&a.object()); }, false},
      {"unspawned", [](RouteAsker& a, Engine&) { a.object().SetActive(false); }, false},
      {"spawned again", [](RouteAsker& a, Engine&) { ++a.life; }, false},
      {"off and on in one life", [](RouteAsker& a, Engine&) {
         a.object().SetActive(false);
         a.object().SetActive(true);
       }, true},
  };
  // At limit 0 the corridor needs nine frames after the request, so a change made after one frame
  // falls in the middle of the search.
  finder->ScanNodeLimitPerFrame = 0;
  HandGrid corridor = MakeGrid(10, 1, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouteAsker* a = Asker();
    // The requester may be destroyed during the case, so the raw pointer must not be used after
    // that. This reference tells whether it still exists.
    Ref<RouteAsker> alive(a);
    bool delivered = false;
    // Recorded in a local variable, which can still be read when the requester and its answer list
    // are gone.
    a->onAnswer = [&] { delivered = true; };
    a->Ask(corridor, corridor.at(0, 0), corridor.at(9, 0));
    engine.RunFrame();
    c.between(*a, engine);
    // More than the nine frames the search needs, so a missing answer means it was dropped and not
    // that it is late.
    for (int f = 0; f < 12; ++f) engine.RunFrame();
    EXPECT_FALSE(finder->searching());
    EXPECT_EQ(delivered, c.answered);
    if (alive) engine.Destroy(&alive->object());
    engine.RunFrame();
  }
}

TEST_F(PathFinderTDTest, ASearchCutOffBySwitchingTheFinderOffRunsAgainWhenItIsBack) {
  RouteAsker* a = Asker();
  finder->ScanNodeLimitPerFrame = 0;
  HandGrid corridor = MakeGrid(10, 1, false);
  a->Ask(corridor, corridor.at(0, 0), corridor.at(9, 0));
  engine.RunFrame();
  finder->object().SetActive(false);
  EXPECT_FALSE(finder->searching());
  // Switching the finder off ends the running search but puts its request back in the queue, where
  // it waits until the finder is on again.
  EXPECT_EQ(finder->pendingCount(), 1u);
  for (int f = 0; f < 12; ++f) engine.RunFrame();
  EXPECT_TRUE(a->answers.empty());
  finder->object().SetActive(true);
  RunUntil(*a, 1, 20);
  ASSERT_EQ(a->answers.size(), 1u);
  EXPECT_EQ(a->answers[0].route.size(), 10u);
  EXPECT_EQ(finder->pendingCount(), 0u);
}

TEST_F(PathFinderTDTest, ABuildTestInTheMiddleOfASearchLeavesItAlone) {
  RouteAsker* a = Asker();
  // The route is compared point by point with the reference search's result, so smoothing must not
  // move or drop points.
  finder->pathSmoothing = _PathSmoothing::None;
  finder->ScanNodeLimitPerFrame = 0;
  HandGrid grid = MakeGrid(12, 12, true);
  NodeTD* block = grid.at(6, 6);  // on the straight diagonal
  // The third argument is a node that this search alone treats as blocked; its walkable flag stays
  // true.
  PathFinderTD::GetPath(grid.at(0, 0), grid.at(11, 11), block, grid.graph, a->Callback(), false);
  engine.RunFrame();
  engine.RunFrame();
  ASSERT_TRUE(finder->searching());
  // The build test blocks the same cell, and a ring around another, across
  // the running search's way.
  const auto test = PathFinderTD::ForceSearch(grid.at(0, 11), grid.at(11, 0), block, grid.graph, 1);
  EXPECT_FALSE(test.empty());
  // The running search still counts this cell as blocked, while its flag says walkable. The block
  // has to live in each search's own state, or the build test would lift it for the other search.
  EXPECT_TRUE(block->walkable);
  RunUntil(*a, 1);
  ASSERT_EQ(a->answers.size(), 1u);
  // The reference runs undisturbed with the same blocked cell, so an equal route shows that the
  // build test changed nothing in the paused search.
  EXPECT_EQ(a->answers[0].route, detail::ReferenceSearch(grid.at(0, 0), grid.at(11, 11), grid.graph, {block}));
  for (NodeTD* n : grid.graph) EXPECT_TRUE(n->walkable);
}

TEST_F(PathFinderTDTest, ARelinkedOrRemadeGridIsSearchedWithItsNewLinks) {
  // The searches keep packed copies of a grid's links; a relinked node, or
  // a grid remade in the same list, must be seen at the next search.
  HandGrid grid = MakeGrid(3, 3, false);
  ASSERT_EQ(PathFinderTD::ForceSearch(grid.at(0, 0), grid.at(2, 0), nullptr, grid.graph, -1).size(), 3u);
  grid.at(1, 0)->SetNeighbour({}, {});  // the middle of the top row no longer leads on
  EXPECT_EQ(PathFinderTD::ForceSearch(grid.at(0, 0), grid.at(2, 0), nullptr, grid.graph, -1),
            detail::ReferenceSearch(grid.at(0, 0), grid.at(2, 0), grid.graph));
  // With the top middle cell leading nowhere, the way goes down, along the second row and up
  // again: 5 points instead of 3.
  EXPECT_EQ(PathFinderTD::ForceSearch(grid.at(0, 0), grid.at(2, 0), nullptr, grid.graph, -1).size(), 5u);

  // Same list object, same size, new nodes with a wall down the middle.
  HandGrid walled = MakeGrid(3, 3, false, {false, true, false, false, true, false, false, true, false});
  // The list keeps its address and size while every pointer in it changes, so neither is enough to
  // tell that a packed copy is out of date.
  for (size_t i = 0; i < grid.graph.size(); ++i) {
    grid.nodes[i] = std::move(walled.nodes[i]);
    grid.graph[i] = grid.nodes[i].get();
  }
  // The wall fills column 1 in every row, so column 0 has no way to column 2.
  EXPECT_TRUE(PathFinderTD::ForceSearch(grid.at(0, 0), grid.at(2, 0), nullptr, grid.graph, -1).empty());
}

TEST(PathFinderLevelsTest, ALevelLeftMidSearchDoesNotHoldUpTheNext) {
  LevelStatics::ResetAll();
  // The grids are declared outside the first engine's block, so they outlive the search that is
  // cut off when that engine is destroyed.
  HandGrid big = MakeGrid(30, 30, true);
  HandGrid small = MakeGrid(3, 3, true);
  {
    Engine first{EngineOptions{}};
    RouteAsker* a = first.CreateObject("Asker")->AddComponent<RouteAsker>();
    first.RunFrame();
    // Set on the first level's finder only. The second level's answer inside the request depends
    // on this limit not carrying over.
    PathFinderTD::Instance()->ScanNodeLimitPerFrame = 0;
    a->Ask(big, big.at(0, 0), big.at(29, 29));
    a->Ask(small, small.at(0, 0), small.at(2, 2));
    first.RunFrame();
    ASSERT_TRUE(PathFinderTD::Instance()->searching());
    ASSERT_EQ(PathFinderTD::Instance()->pendingCount(), 1u);
  }
  Engine second{EngineOptions{}};
  RouteAsker* b = second.CreateObject("Asker")->AddComponent<RouteAsker>();
  second.RunFrame();
  b->Ask(small, small.at(0, 0), small.at(2, 2));
  ASSERT_EQ(b->answers.size(), 1u) << "answered inside the request, as in a fresh level";
  EXPECT_EQ(b->answers[0].route.size(), 3u);
  EXPECT_EQ(PathFinderTD::Instance()->pendingCount(), 0u);
  LevelStatics::ResetAll();
}

TEST_F(PathFinderTDTest, FootprintCellsFormTheSquareWithEitherLinks) {
  struct Case {
    bool diagonal;
    int footprint;
    int side;  // of the square of distinct cells; 0: none
  };
  // The side is 2 * footprint + 1, so 1 gives 3 and 2 gives 5. Footprints of 0 and below give no
  // cells, not even the origin.
  const Case cases[] = {{false, 0, 0}, {true, 0, 0}, {false, -1, 0}, {false, 1, 3},
                        {true, 1, 3},  {false, 2, 5}, {true, 2, 5}};
  NodeGeneratorTD* generator = NodeGeneratorTD::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.diagonal ? "diagonal" : "straight") << " footprint " << c.footprint);
    generator->connectDiagonalNeighbour = c.diagonal;
    BuildGrid::Publish(2);
    HandGrid grid = MakeGrid(9, 9, c.diagonal, {}, 2);
    // The centre of a 9 x 9 grid: the largest square tested spans 2 to 6 on both axes and never
    // meets the border.
    NodeTD* origin = grid.at(4, 4);
    const auto cells = PathFinderTD::GetNodeInFootprint(origin, c.footprint);
    if (c.side == 0) {
      EXPECT_TRUE(cells.empty());
      continue;
    }
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front(), origin);
    // Compared as sets of IDs, so neither the order of the cells after the origin nor a repeated
    // cell matters.
    std::set<int> distinct, square;
    for (NodeTD* n : cells) distinct.insert(n->ID);
    const int half = c.side / 2;
    for (int r = 4 - half; r <= 4 + half; ++r)
      for (int col = 4 - half; col <= 4 + half; ++col) square.insert(grid.at(col, r)->ID);
    EXPECT_EQ(distinct, square);
  }
}

TEST_F(PathFinderTDTest, TheNearestNodeByMode) {
  HandGrid grid = MakeGrid(3, 1, false);  // cells at x 0.5, 1.5, 2.5
  grid.at(1, 0)->walkable = false;
  // Closest to the middle cell. With that one left out, the first cell is 0.9 away in x and the
  // third 1.1.
  const glm::vec3 nearMiddle(1.4f, 0.1f, 0.5f);
  // Mode 0 takes any node, blocked or not; the default mode takes walkable nodes only.
  EXPECT_EQ(PathFinderTD::GetNearestNode(nearMiddle, grid.graph, 0), grid.at(1, 0));
  EXPECT_EQ(PathFinderTD::GetNearestNode(nearMiddle, grid.graph), grid.at(0, 0)) << "ties go to the earlier node";
  // Mode 2 takes blocked nodes only, so the middle cell wins although the point is almost on the
  // third. Once no cell is blocked it finds nothing and gives null.
  EXPECT_EQ(PathFinderTD::GetNearestNode(glm::vec3(2.4f, 0, 0.5f), grid.graph, 2), grid.at(1, 0));
  grid.at(1, 0)->walkable = true;
  EXPECT_EQ(PathFinderTD::GetNearestNode(nearMiddle, grid.graph, 2), nullptr);
  EXPECT_EQ(PathFinderTD::GetNearestNode(nearMiddle, {}, 0), nullptr);
}

TEST_F(PathFinderTDTest, MeanSmoothingAveragesWithTheSmoothedPredecessor) {
  finder->pathSmoothing = _PathSmoothing::Mean;
  PathFinderTD::Route route = {{0, 0, 0}, {3, 0, 0}, {3, 0, 3}};
  // Smoothing changes the route in place and returns that same object.
  EXPECT_EQ(&PathFinderTD::SmoothPath(route), &route);
  // The inner point becomes the mean of its predecessor, itself and its successor: x = (0 + 3 + 3)
  // / 3 = 2 and z = (0 + 0 + 3) / 3 = 1. The ends stay put, so a two-point route is unchanged.
  EXPECT_EQ(route, (PathFinderTD::Route{{0, 0, 0}, {2, 0, 1}, {3, 0, 3}}));
  PathFinderTD::Route two = {{0, 0, 0}, {3, 0, 0}};
  EXPECT_EQ(PathFinderTD::SmoothPath(two), (PathFinderTD::Route{{0, 0, 0}, {3, 0, 0}}));
  finder->pathSmoothing = _PathSmoothing::None;
  PathFinderTD::Route kept = {{0, 0, 0}, {3, 0, 0}, {3, 0, 3}};
  EXPECT_EQ(PathFinderTD::SmoothPath(kept), (PathFinderTD::Route{{0, 0, 0}, {3, 0, 0}, {3, 0, 3}}));
  EXPECT_FALSE(PathFinderTD::IsPathSmoothingOn());
}

TEST_F(PathFinderTDTest, LineOfSightDropsACornerOnlyWhenItsNeighboursSeeEachOther) {
  finder->pathSmoothing = _PathSmoothing::LOS;
  struct Case {
    const char* name;
    float endHeight;  // of the last point; the first is at 0
    int wallLayer;    // -1: no wall between the first and last point
    bool cornerKept;
  };
  const Case cases[] = {
      {"clear and level", 0, -1, false},
      {"ends at different heights", 0.5f, -1, true},
      {"a wall between", 0, 0, true},
      {"a wall on the ignore-raycast layer", 0, 2, false},
      {"a terrain wall (the forward pass skips terrain)", 0, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* wall = nullptr;
    if (c.wallLayer >= 0) {
      wall = engine.CreateObject("Wall");
      // Halfway along the straight line from (0, 0, 0) to (4, 0, 0), the line that must be clear
      // for the corner to go.
      wall->transform().SetPosition({2, 0, 0});
      wall->SetLayer(c.wallLayer);
      wall->AddComponent<BoxCollider>();
    }
    engine.RunFrame();
    // The corner is higher than both ends: only the ends' heights count.
    PathFinderTD::Route route = {{0, 0, 0}, {2, 0.3f, 3}, {4, c.endHeight, 0}};
    PathFinderTD::SmoothPath(route);
    EXPECT_EQ(route.size(), c.cornerKept ? 3u : 2u);
    EXPECT_EQ(route.front(), glm::vec3(0, 0, 0));
    // The wall is removed and a frame run before the next case, so that it cannot block that
    // case's line of sight.
    if (wall) engine.Destroy(wall);
    engine.RunFrame();
  }
}

TEST_F(PathFinderTDTest, InvertAndResetGraph) {
  EXPECT_EQ(PathFinderTD::InvertArray({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}}),
            (PathFinderTD::Route{{3, 0, 0}, {2, 0, 0}, {1, 0, 0}}));
  HandGrid grid = MakeGrid(2, 2, false);
  // A state and a parent set by hand stand for what a search leaves on the nodes; the reset has to
  // clear both.
  grid.at(0, 0)->listState = _ListStateTD::Close;
  grid.at(1, 1)->parent = grid.at(0, 0);
  PathFinderTD::ResetGraph(grid.graph);
  for (NodeTD* n : grid.graph) {
    EXPECT_EQ(n->listState, _ListStateTD::Unassigned);
    EXPECT_EQ(n->parent, nullptr);
  }
}

}  // namespace
}  // namespace rd::test
