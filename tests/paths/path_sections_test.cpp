// A path turns its waypoints into sections before its first frame and hooks
// each platform section up to its platform, in the platform's order of calls,
// with the neighbour rule at both ends.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "path_test_support.h"
#include "paths/path_finder_td.h"
#include "platform/core/log.h"

namespace rd::test {
namespace {

class PathSectionsTest : public testing::Test, public PathWorld {};

TEST_F(PathSectionsTest, MixedListGivesPointAndPlatformSectionsAndSkipsEmptySlots) {
  Object* a = Point({0, 0, 0});
  RecordingPlatform* p = Platform({5, 0, 0}, {{4, 0, 0}, {6, 0, 0}});
  Object* b = Point({10, 0, 2});
  PathTD* path = Path({a, nullptr, &p->object(), b}, [](PathTD& t) { t.generatePathObject = false; });

  const std::vector<PathSection>& s = path->GetPath();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_FALSE(s[0].IsPlatform());
  EXPECT_EQ(s[0].pos, glm::vec3(0, 0, 0));
  EXPECT_EQ(s[0].GetSectionPath(), std::vector<glm::vec3>{glm::vec3(0, 0, 0)});
  EXPECT_TRUE(s[1].IsPlatform());
  EXPECT_EQ(s[1].platform.get(), p);
  EXPECT_FALSE(s[2].IsPlatform());
  EXPECT_EQ(s[2].pos, glm::vec3(10, 0, 2));
}

TEST_F(PathSectionsTest, TheLayerDecidesNotTheComponent) {
  // A PlatformTD off the platform layer is a plain point; a platform-layer
  // object without one is a content fault, logged once, and a point too.
  Object* off = engine.CreateObject("Loose");
  off->transform().SetPosition({1, 0, 0});
  off->AddComponent<PlatformTD>();
  off->SetLayer(0);  // a platform puts itself on its layer when created
  Object* bare = Point({2, 0, 0}, "Bare");
  bare->SetLayer(LayerManager::LayerPlatform());
  Log::Clear();
  PathTD* path = Path({off, bare}, [](PathTD& t) { t.generatePathObject = false; });

  ASSERT_EQ(path->GetPath().size(), 2u);
  EXPECT_FALSE(path->GetPath()[0].IsPlatform());
  EXPECT_FALSE(path->GetPath()[1].IsPlatform());
  EXPECT_EQ(path->GetPath()[1].pos, glm::vec3(2, 0, 0));
  std::vector<std::string> lines;
  for (const std::string& l : Log::Lines())
    if (l.find("PlatformTD") != std::string::npos) lines.push_back(l);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Path 'Path' waypoints[1]: expected an object with a PlatformTD (it is on the platform "
                      "layer, 28), found 'Bare' without one; it counts as a plain point");
}

TEST_F(PathSectionsTest, PlatformsMeetTheirNeighboursInCallOrder) {
  // Each case: the waypoint kinds ('.' a point, a letter a platform) and the
  // calls the platforms see. Neighbours are section indices; a platform at
  // an end is its own neighbour there, and two platforms in a row see each
  // other. walkable is set after SetPathObject and before the node grid.
  struct Case {
    const char* layout;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {".A.", {"A SetPathObject 0 1 2", "A GenerateNode 0.25 walkable", "A SearchForNewPath walkable"}},
      {"A.", {"A SetPathObject 0 0 1", "A GenerateNode 0.25 walkable", "A SearchForNewPath walkable"}},
      {".A", {"A SetPathObject 0 1 1", "A GenerateNode 0.25 walkable", "A SearchForNewPath walkable"}},
      {"A", {"A SetPathObject 0 0 0", "A GenerateNode 0.25 walkable", "A SearchForNewPath walkable"}},
      {".AB.",
       {"A SetPathObject 0 1 2", "A GenerateNode 0.25 walkable", "A SearchForNewPath walkable",
        "B SetPathObject 1 2 3", "B GenerateNode 0.25 walkable", "B SearchForNewPath walkable"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    PlatformCalls().clear();
    std::vector<Object*> wps;
    float x = 0;
    for (const char* k = c.layout; *k; ++k, x += 5) {
      if (*k == '.') wps.push_back(Point({x, 0, 0}));
      else wps.push_back(&Platform({x, 0, 0}, {{x, 0, 0}}, 0, std::string(1, *k))->object());
    }
    PathTD* path = Path(wps, [](PathTD& t) {
      t.generatePathObject = false;
      t.heightOffsetOnPlatform = 0.25f;
    });
    EXPECT_EQ(PlatformCalls(), c.calls);
    for (PathSection& s : path->GetPath())
      if (s.IsPlatform()) {
        auto* p = static_cast<RecordingPlatform*>(s.platform.get());
        EXPECT_EQ(p->seenPath, path);
        EXPECT_EQ(p->seenSection, &s);
        EXPECT_TRUE(p->walkable);
      }
  }
}

TEST_F(PathSectionsTest, ANodeGridIsGeneratedOnlyOnce) {
  RecordingPlatform* p = Platform({0, 0, 0}, {{0, 0, 0}});
  p->startGenerated = true;
  Path({Point({-5, 0, 0}), &p->object()}, [](PathTD& t) { t.generatePathObject = false; });
  EXPECT_EQ(PlatformCalls(), (std::vector<std::string>{"P SetPathObject 0 1 1", "P SearchForNewPath walkable"}));
}

TEST_F(PathSectionsTest, TheEnginePlatformAsksTheFinderAndKeepsNoEmptyAnswer) {
  // A platform with no cells under it has no route to give: it asks for
  // none (nothing waits in its queue for an answer that cannot come) and
  // leaves the section without a route.
  Object* slab = engine.CreateObject("Slab");
  slab->SetLayer(LayerManager::LayerPlatform());
  auto* platform = slab->AddComponent<PlatformTD>();
  PathTD* path = Path({Point({0, 0, 0}), slab}, [](PathTD& t) { t.generatePathObject = false; });
  EXPECT_TRUE(platform->queue.empty());
  Frames(2);
  EXPECT_TRUE(platform->walkable);
  EXPECT_TRUE(platform->IsNodeGenerated());
  EXPECT_TRUE(path->GetPath()[1].GetSectionPath().empty());
  EXPECT_EQ(path->GetPath()[1].GetPathID(), 0);
}

}  // namespace
}  // namespace rd::test
