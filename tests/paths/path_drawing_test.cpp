// The drawing of a path: one line per leg between consecutive waypoints,
// ending where the walk does (a platform's route end, not its centre), with
// the drawing waiting for a platform's late route; a marker at every plain
// point; and nothing at all, with one log line, for a path with empty slots.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "path_test_support.h"
#include "platform/content/resources.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/render/line_material.h"
#include "platform/render/line_renderer.h"

namespace rd::test {
namespace {

struct Line {
  std::string name;
  glm::vec3 from, to;
};

class PathDrawingTest : public testing::Test, public PathWorld {
 protected:
  std::vector<Line> Lines(const PathTD& path) const {
    std::vector<Line> out;
    for (const Ref<Object>& o : path.visualObjList)
      if (const LineRenderer* l = o->GetComponent<LineRenderer>()) {
        EXPECT_EQ(l->positionCount(), 2);
        out.push_back({o->name(), l->points.front(), l->points.back()});
      }
    return out;
  }
  std::vector<glm::vec3> Markers(const PathTD& path) const {
    std::vector<glm::vec3> out;
    for (const Ref<Object>& o : path.visualObjList)
      if (!o->GetComponent<LineRenderer>()) out.push_back(o->transform().position());
    return out;
  }
};

// Each case: the waypoint kinds ('.' a point, 'P' a platform) and the legs
// drawn, named path1.. in order.
TEST_F(PathDrawingTest, LinesJoinWhereCreepsWalk) {
  struct Case {
    const char* layout;
    std::vector<Line> lines;
  };
  // Waypoint k sits at x = 10 k; platform routes run from x-2 to x+2 at z 1.
  const std::vector<Case> cases = {
      {"..", {{"path1", {0, 0, 0}, {10, 0, 0}}}},
      {".P.", {{"path1", {0, 0, 0}, {8, 0, 1}}, {"path2", {12, 0, 1}, {20, 0, 0}}}},
      {"P.", {{"path1", {2, 0, 1}, {10, 0, 0}}}},
      {".PP.",
       {{"path1", {0, 0, 0}, {8, 0, 1}}, {"path2", {12, 0, 1}, {18, 0, 1}}, {"path3", {22, 0, 1}, {30, 0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    std::vector<Object*> wps;
    float x = 0;
    for (const char* k = c.layout; *k; ++k, x += 10) {
      if (*k == '.') wps.push_back(Point({x, 0, 0}));
      else wps.push_back(&Platform({x, 0, 0}, {{x - 2, 0, 1}, {x, 0, 1}, {x + 2, 0, 1}})->object());
    }
    PathTD* path = Path(wps);
    const std::vector<Line> got = Lines(*path);
    ASSERT_EQ(got.size(), c.lines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.lines[i].name);
      EXPECT_EQ(got[i].from, c.lines[i].from) << got[i].name;
      EXPECT_EQ(got[i].to, c.lines[i].to) << got[i].name;
    }
  }
}

TEST_F(PathDrawingTest, LinesAreChildrenWithThePathLookAndMarkersSitOnPoints) {
  Object* a = Point({0, 0, 0});
  Object* b = Point({4, 1, 0});
  RecordingPlatform* p = Platform({10, 0, 0}, {{9, 0, 0}, {11, 0, 0}});
  Object* c = Point({15, 0, 3});
  PathTD* path = Path({a, b, &p->object(), c});

  ASSERT_EQ(Lines(*path).size(), 3u);
  EXPECT_EQ(Markers(*path), (std::vector<glm::vec3>{{0, 0, 0}, {4, 1, 0}, {15, 0, 3}}));
  for (const Ref<Object>& o : path->visualObjList) {
    EXPECT_EQ(o->transform().parent(), &path->transform()) << o->name();
    if (const LineRenderer* l = o->GetComponent<LineRenderer>()) {
      EXPECT_FLOAT_EQ(l->width, 0.3f);
      ASSERT_NE(l->material, nullptr) << "PathMaterial should load from the shipped content";
      EXPECT_EQ(l->material, engine.resources().LoadMaterial("PathMaterial", nullptr));
    } else {
      EXPECT_EQ(o->transform().rotation(), glm::quat(1, 0, 0, 0));
      EXPECT_EQ(o->name(), "wpNode");
    }
  }
  // Drawn once: more frames add nothing.
  const size_t drawn = path->visualObjList.size();
  Frames(5);
  EXPECT_EQ(path->visualObjList.size(), drawn);
}

TEST_F(PathDrawingTest, TheDrawingWaitsForALatePlatformRoute) {
  RecordingPlatform* p = Platform({10, 0, 0}, {{8, 0, 0}, {12, 0, 0}}, 4);
  PathTD* path = Path({Point({0, 0, 0}), &p->object(), Point({20, 0, 0})});
  EXPECT_TRUE(Lines(*path).empty()) << "no line may be drawn before the route is known";
  Frames(2);
  EXPECT_TRUE(Lines(*path).empty());
  Frames(3);
  const std::vector<Line> got = Lines(*path);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].to, glm::vec3(8, 0, 0));
  EXPECT_EQ(got[1].from, glm::vec3(12, 0, 0));
  EXPECT_EQ(Markers(*path).size(), 2u);
}

TEST_F(PathDrawingTest, EmptySlotsLeaveTheDrawingOutWithOneLine) {
  Log::Clear();
  PathTD* path = Path({Point({0, 0, 0}), nullptr, Point({10, 0, 0})});
  EXPECT_EQ(path->GetPath().size(), 2u) << "the sections still skip the slot";
  EXPECT_TRUE(path->visualObjList.empty());
  EXPECT_EQ(Log::Lines(), (std::vector<std::string>{
                              "Path 'Path' waypoints[1]: expected a waypoint object, found an empty slot; the path is "
                              "not drawn, since its lines pair waypoint i with section i"}));
}

TEST_F(PathDrawingTest, NoDrawingWhenTurnedOff) {
  PathTD* path = Path({Point({0, 0, 0}), Point({10, 0, 0})}, [](PathTD& t) { t.generatePathObject = false; }, 3);
  EXPECT_TRUE(path->visualObjList.empty());
}

}  // namespace
}  // namespace rd::test
