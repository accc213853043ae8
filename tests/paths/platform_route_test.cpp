// Platform routes with the level's own path finder: the first route of a
// crossing, entry and exit cells, the build test and the builds it prepares
// (swap, re-request, mine, removal), tags, empty answers, answers that come
// after a newer route, and the `--dump` view of the grid.
#include <algorithm>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "paths/path_section.h"
#include "paths/platform_test_support.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/value.h"

namespace rd::test {
namespace {

// A 10 x 6 slab with cells of 2 (5 x 3 cells, IDs 0-4, 5-9, 10-14 from the
// -z side), and a path that enters it from the -x side and leaves it on the
// +x side level with the middle row.
class PlatformRouteTest : public testing::Test {
 protected:
  PlatformRouteTest() {
    PathFinderTD::Instance()->pathSmoothing = _PathSmoothing::None;
  }

  void Start(std::vector<Object*> before = {}, std::vector<Object*> after = {}) {
    platform = world.Slab({0, 0, 0}, 10, 6);
    std::vector<Object*> w = before.empty() ? std::vector<Object*>{world.Point({-8, 0.6f, 0})} : before;
    w.push_back(&platform->object());
    if (after.empty()) after = {world.Point({8, 0.6f, 0})};
    w.insert(w.end(), after.begin(), after.end());
    path = world.Path(w);
    Settle();
  }
  // Runs frames until no request waits.
  void Settle(int maxFrames = 600) {
    for (int i = 0; i < maxFrames && !platform->queue.empty(); ++i) world.Frames(1);
    ASSERT_TRUE(platform->queue.empty());
  }

  PathSection& Section() { return path->GetPath()[1]; }
  PathOnPlatform& Route(size_t i = 0) { return platform->pathObjects[i]; }
  NodeTD* Node(int id) { return platform->GetNodeGraph()[static_cast<size_t>(id)]; }
  std::vector<int> RouteIds(const std::vector<glm::vec3>& route) {
    std::vector<int> ids;
    for (glm::vec3 p : route) ids.push_back(PathFinderTD::GetNearestNode(p, platform->GetNodeGraph(), 0)->ID);
    return ids;
  }
  std::vector<int> Unwalkable() {
    std::vector<int> ids;
    for (NodeTD* n : platform->GetNodeGraph())
      if (!n->walkable) ids.push_back(n->ID);
    return ids;
  }
  static bool Passes(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

  PlatformWorld world{2};
  PlatformTD* platform = nullptr;
  PathTD* path = nullptr;
};

TEST_F(PlatformRouteTest, ACrossingGetsItsRouteFromEntryToExitUnderANewTag) {
  Start();
  ASSERT_EQ(platform->pathObjects.size(), 1u);
  EXPECT_TRUE(platform->walkable);
  EXPECT_EQ(Route().startN->ID, 5);
  EXPECT_EQ(Route().endN->ID, 9);
  EXPECT_EQ(RouteIds(Section().GetSectionPath()), (std::vector<int>{5, 6, 7, 8, 9}));
  EXPECT_EQ(Route().currentPath, Section().GetSectionPath());
  EXPECT_NE(Section().GetPathID(), 0);
  EXPECT_EQ(Route().pathID, Section().GetPathID());
}

// The nearest walkable cell to the neighbour, the lower ID on a tie; a
// neighbouring platform counts by its centre and says so in the log.
TEST_F(PlatformRouteTest, EntryAndExitAreTheCellsNearestTheNeighbours) {
  struct Case {
    const char* name;
    glm::vec3 before, after;
    int entry, exit;
  } cases[] = {
      {"level with the middle row", {-8, 0.6f, 0}, {8, 0.6f, 0}, 5, 9},
      {"between two rows goes to the lower", {-8, 0.6f, -1}, {8, 0.6f, 1}, 0, 9},
      {"off a corner", {-9, 0.6f, 9}, {1, 0.6f, -9}, 10, 2},
  };
  for (const Case& k : cases) {
    if (platform) world.engine.Destroy(&platform->object());
    Start({world.Point(k.before)}, {world.Point(k.after)});
    EXPECT_EQ(Route().startN->ID, k.entry) << k.name;
    EXPECT_EQ(Route().endN->ID, k.exit) << k.name;
  }
}

TEST_F(PlatformRouteTest, APlatformNeighbourIsLoggedOnTheWay) {
  PlatformTD* next = world.Slab({20, 0, 0}, 10, 6, "Next");
  LogCapture log;
  Start({world.Point({-8, 0.6f, 0})}, {&next->object(), world.Point({28, 0.6f, 0})});
  EXPECT_TRUE(log.Contains("ding")) << "the first platform's exit looks at the next one";
  EXPECT_TRUE(log.Contains("dong")) << "the next one's entry looks back";
  EXPECT_EQ(Route().endN->ID, 9);
  EXPECT_EQ(next->pathObjects[0].startN->ID, 5);
}

TEST_F(PlatformRouteTest, ATileOnAnEntryOrExitAlwaysBlocks) {
  Start();
  for (int id : {5, 9}) {
    EXPECT_TRUE(platform->CheckForBlock(Node(id)->pos, -1)) << id;
    EXPECT_TRUE(platform->CheckForBlock(Node(id)->pos + glm::vec3(0.9f, 0, 0), -1)) << id << " within half a cell";
  }
  EXPECT_FALSE(platform->CheckForBlock(Node(7)->pos, -1)) << "the middle has a way round";
}

// With smoothing on every route is searched again round the tile; the build
// swaps the detours in, each under a new tag, and the cell is taken.
TEST_F(PlatformRouteTest, ATestedBuildSwapsInTheDetour) {
  Start();
  const int tag = Section().GetPathID();
  PathFinderTD::Instance()->pathSmoothing = _PathSmoothing::LOS;
  ASSERT_FALSE(platform->CheckForBlock(Node(7)->pos, -1));
  EXPECT_FALSE(Passes(RouteIds(Route().altPath), 7));
  PathFinderTD::Instance()->pathSmoothing = _PathSmoothing::None;
  NodeTD* at = platform->Build(Node(7)->pos, 0, false);
  EXPECT_EQ(at, Node(7));
  EXPECT_EQ(Unwalkable(), std::vector<int>{7});
  EXPECT_NE(Section().GetPathID(), tag);
  EXPECT_FALSE(Passes(RouteIds(Section().GetSectionPath()), 7));
  EXPECT_TRUE(platform->queue.empty()) << "a swap asks for nothing";
}

// A test serves one build: building on the same tile again later (the
// tower sold in between, another one placed across the old detour) asks for
// new routes instead of swapping in the detour the old test found.
TEST_F(PlatformRouteTest, ATestIsSpentByTheBuildItPrepared) {
  Start();
  ASSERT_FALSE(platform->CheckForBlock(Node(7)->pos, -1));
  const std::vector<int> detour = RouteIds(Route().altPath);
  platform->Build(Node(7)->pos, 0, false);
  platform->UnBuild(Node(7), 0);
  Settle();
  const int other = detour[2];
  ASSERT_NE(other, 7);
  platform->Prebuild(Node(other)->pos, 0);
  Settle();
  platform->Build(Node(7)->pos, 0, false);
  Settle();
  const std::vector<int> now = RouteIds(Section().GetSectionPath());
  EXPECT_FALSE(Passes(now, 7));
  EXPECT_FALSE(Passes(now, other)) << "the old detour ran through the later tower";
}

// Smoothing off: a tile no route point comes near cuts nothing and is not
// searched; building there still re-tags every route so creeps re-route.
TEST_F(PlatformRouteTest, WithoutSmoothingAFarTileKeepsTheRoutesButReTagsThem) {
  Start();
  // A second crossing, down the middle column (cells 2, 7, 12).
  PathTD* across = world.Path({world.Point({0, 0.6f, -8}), &platform->object(), world.Point({0, 0.6f, 8})}, "Across");
  Settle();
  ASSERT_EQ(platform->pathObjects.size(), 2u);
  std::vector<PathSection*> sections = {&Section(), &across->GetPath()[1]};
  std::vector<std::vector<glm::vec3>> before;
  std::vector<int> tags;
  for (PathSection* s : sections) {
    before.push_back(s->GetSectionPath());
    tags.push_back(s->GetPathID());
  }
  EXPECT_FALSE(platform->CheckForBlock(Node(0)->pos, -1));
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Route(i).altPath, Route(i).currentPath) << i;
  platform->Build(Node(0)->pos, 0, false);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(sections[i]->GetSectionPath(), before[i]) << i;
    EXPECT_NE(sections[i]->GetPathID(), tags[i]) << i;
  }
  EXPECT_EQ(Unwalkable(), std::vector<int>{0});
}

// A mine stands on a cell without taking it; a platform no path crosses has
// no cells to take.
TEST_F(PlatformRouteTest, AMineOrAPlatformOffThePathsChangesNothing) {
  Start();
  const int tag = Section().GetPathID();
  ASSERT_FALSE(platform->CheckForBlock(Node(7)->pos, -1));
  EXPECT_EQ(platform->Build(Node(7)->pos, 1, true), nullptr);
  platform->SetWalkable(false);
  EXPECT_EQ(platform->Build(Node(7)->pos, 1, false), nullptr);
  EXPECT_TRUE(Unwalkable().empty());
  EXPECT_EQ(Section().GetPathID(), tag);
  EXPECT_TRUE(platform->queue.empty());
}

// An untested build (no test, or a test of another tile) takes the nearest
// walkable cell and its footprint, and asks for new routes.
TEST_F(PlatformRouteTest, AnUntestedBuildAsksForNewRoutes) {
  Start();
  const int tag = Section().GetPathID();
  ASSERT_FALSE(platform->CheckForBlock(Node(2)->pos, -1));
  EXPECT_EQ(platform->Build(Node(6)->pos, 0, false), Node(6));
  EXPECT_EQ(Unwalkable(), std::vector<int>{6});
  Settle();
  EXPECT_NE(Section().GetPathID(), tag);
  EXPECT_FALSE(Passes(RouteIds(Section().GetSectionPath()), 6));
}

// Removing a tower of footprint 1 frees its cell and the ring round it, and
// every route is asked for again.
TEST_F(PlatformRouteTest, UnBuildFreesTheFootprintAndAsksAgain) {
  Start();
  for (NodeTD* n : platform->GetNodeGraph()) n->walkable = false;
  for (int id : {0, 4, 5, 9, 10, 14}) Node(id)->walkable = true;
  const int tag = Section().GetPathID();
  platform->UnBuild(Node(7), 1);
  EXPECT_EQ(Unwalkable(), std::vector<int>{}) << "the middle nine are free again";
  Settle();
  EXPECT_NE(Section().GetPathID(), tag);
  EXPECT_EQ(RouteIds(Section().GetSectionPath()), (std::vector<int>{5, 6, 7, 8, 9}));
}

// The draw that would repeat the tag in force is thrown away for the next.
TEST_F(PlatformRouteTest, ATagNeverRepeatsTheOneInForce) {
  Start();
  Rng ahead = Random::Stream();
  const int first = ahead.Range(-999999, 999999);
  const int second = ahead.Range(-999999, 999999);
  ASSERT_NE(first, second);
  Route().SetPath(Route().currentPath, first);
  platform->SearchForNewPath(&Section());
  Settle();
  EXPECT_EQ(Section().GetPathID(), second);
  EXPECT_EQ(Route().pathID, second);
}

// An empty answer would strand every creep on the platform: the route in
// force stays, under its tag, and the log names the platform and section.
TEST_F(PlatformRouteTest, AnEmptyAnswerKeepsTheRouteInForce) {
  Start();
  const std::vector<glm::vec3> before = Section().GetSectionPath();
  const int tag = Section().GetPathID();
  const std::string line = "Platform 'Platform': no route across it for section 1 of path 'Path'; the route in force stays";
  {
    LogCapture log;
    platform->queue.push_back(&Section());
    platform->SetPath({});
    EXPECT_TRUE(platform->queue.empty());
    EXPECT_TRUE(log.Contains(line));
  }
  {
    // Sealed by hand (column 3 taken), then an untested build on it: the
    // routes asked for come back empty.
    LogCapture log;
    for (int id : {3, 8}) Node(id)->walkable = false;
    platform->Build(Node(13)->pos, 0, false);
    Settle();
    EXPECT_TRUE(log.Contains(line));
  }
  {
    // A tested build whose test found no way round swaps nothing in.
    LogCapture log;
    ASSERT_TRUE(platform->CheckForBlock(Node(6)->pos, -1));
    EXPECT_EQ(platform->Build(Node(6)->pos, -1, false), Node(6));
    EXPECT_TRUE(log.Contains(line));
  }
  EXPECT_EQ(Section().GetSectionPath(), before);
  EXPECT_EQ(Section().GetPathID(), tag);
}

// A tower larger than its cell is tested as large as it is. In a corridor
// three cells wide a footprint-1 tower fills it, a single cell does not; and
// cells blocked before the test (another tower) stay blocked after it.
TEST_F(PlatformRouteTest, TheBlockTestUsesTheRealFootprint) {
  Start();
  struct Case {
    const char* name;
    int footprint;
    bool blocks;
  } cases[] = {{"the cell alone", -1, false}, {"no ring", 0, false}, {"the ring", 1, true}};
  platform->Prebuild(Node(1)->pos, 0);
  Settle();
  for (const Case& k : cases) {
    EXPECT_EQ(platform->CheckForBlock(Node(7)->pos, k.footprint), k.blocks) << k.name;
    EXPECT_EQ(Unwalkable(), std::vector<int>{1}) << k.name;
  }
  // Off the route, but its ring lies across it: searched, not waved through.
  EXPECT_FALSE(platform->CheckForBlock(Node(2)->pos, 1));
  for (int id : {6, 7, 8}) EXPECT_FALSE(Passes(RouteIds(Route().altPath), id)) << id;
  EXPECT_EQ(platform->Build(Node(2)->pos, 1, false), Node(2));
  EXPECT_EQ(RouteIds(Section().GetSectionPath()), (std::vector<int>{5, 10, 11, 12, 13, 14, 9}));
}

// Routes asked for before a tested build swapped newer ones in arrive after
// it: they were searched for another maze and are dropped.
TEST_F(PlatformRouteTest, AnAnswerOlderThanTheRouteInForceIsDropped) {
  Start();
  PathFinderTD::Instance()->ScanNodeLimitPerFrame = 1;
  platform->SearchForNewPath(&Section());
  ASSERT_EQ(platform->queue.size(), 1u) << "the search is spread over frames";
  ASSERT_FALSE(platform->CheckForBlock(Node(7)->pos, -1));
  platform->Build(Node(7)->pos, 0, false);
  const std::vector<glm::vec3> swapped = Section().GetSectionPath();
  const int tag = Section().GetPathID();
  EXPECT_TRUE(platform->queue.empty());
  world.Frames(120);
  EXPECT_EQ(Section().GetPathID(), tag);
  EXPECT_EQ(Section().GetSectionPath(), swapped);

  // Requests made after the swap are answered as usual.
  platform->UnBuild(Node(7), 0);
  Settle();
  EXPECT_NE(Section().GetPathID(), tag);
}

// The build test searches the same grid while a route search spread over
// frames is half done on it; that search still ends in the right route.
TEST_F(PlatformRouteTest, ATestDuringASlicedSearchLeavesItsRouteIntact) {
  Start();
  PathFinderTD::Instance()->ScanNodeLimitPerFrame = 1;
  platform->SearchForNewPath(&Section());
  ASSERT_EQ(platform->queue.size(), 1u);
  const int tag = Section().GetPathID();
  for (int id : {6, 7, 8}) EXPECT_FALSE(platform->CheckForBlock(Node(id)->pos, -1)) << id;
  Settle();
  EXPECT_NE(Section().GetPathID(), tag);
  EXPECT_EQ(RouteIds(Section().GetSectionPath()), (std::vector<int>{5, 6, 7, 8, 9}));
  EXPECT_TRUE(Unwalkable().empty());
}

TEST_F(PlatformRouteTest, TheDumpShowsTheGridAndTheRoutesByNode) {
  Start();
  platform->Prebuild(Node(2)->pos, 0);
  Settle();
  WriteContext ctx;
  const Value v = platform->Type().WriteAll(platform, ctx);
  EXPECT_EQ(v.Find("nodeGrid")->AsString(), "11011/11111/11111");
  const Value& routes = *v.Find("routes");
  ASSERT_EQ(routes.items().size(), 1u);
  std::vector<int> ids;
  for (const Value& id : routes[0].items()) ids.push_back(static_cast<int>(id.AsInt()));
  EXPECT_EQ(ids, (std::vector<int>{5, 6, 7, 8, 9}));
  const Value hashed = platform->Type().WriteAll(platform, ctx, true);
  EXPECT_EQ(hashed.Find("nodeGrid"), nullptr) << "a view, not state";
}

}  // namespace
}  // namespace rd::test
