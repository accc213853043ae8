// The maze level as the autoplay has built it, in one committed picture:
// the game program's own player (level_autoplay.h with building on) plays
// it in-process, as --autoplay does, and the frame is drawn by the GL
// renderer into a hidden 640 x 360 window (Mesa's software rasteriser
// without a display) and compared with
// tests/platform/data/golden/maze_level_frame5040.png, with the tolerance
// of the other pictures (tests/platform/golden_compare.h).
//
// To accept a deliberate change, regenerate it with
//   REDOUBT_UPDATE_GOLDENS=1 ./apps_tests --gtest_filter='MazeGolden*'
// and look at the new PNG before committing it.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "apps/redoubt/level_autoplay.h"
#include "platform/gl_test_window.h"
#include "platform/golden_compare.h"

#include "platform/core/engine.h"
#include "platform/render/image_file.h"
#include "platform/render/render_gl.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

constexpr int kWidth = 640, kHeight = 360;
constexpr int kFrames = 5040;

class MazeGolden : public testing::Test {
 public:
  static void SetUpTestSuite() { window_ = test::OpenTestWindow(kWidth, kHeight, &openError_).release(); }
  static void TearDownTestSuite() { test::CloseTestWindow(window_); }
  void SetUp() override {
    if (!window_) GTEST_SKIP() << "no OpenGL context can be made here: " << openError_;
  }

  static DesktopWindow* window_;
  static std::string openError_;
};

DesktopWindow* MazeGolden::window_ = nullptr;
std::string MazeGolden::openError_;

// 84 game seconds in, during the fourth wave: the sandy floor in the
// middle carries the two towers that stood there from the start and the
// ones the player built, with a wall of grey barricades down its western
// side and along its north, laid so that the creeps' route (the thin yellow
// line) doubles back between them; yellow runners from both western portals
// walk that route in single file, and the road leads on east to the keep.
// The grey build points beside the roads are still empty: the floor is
// where a tower is worth most.
TEST_F(MazeGolden, TheBuiltMazeWithCreepsWalkingIt) {
  EngineOptions o;
  o.contentRoot = REDOUBT_CONTENT_DIR;
  o.seed = 1;
  Engine engine(o);
  auto r = std::make_unique<GlRenderer>(*window_);
  GlRenderer* gl = r.get();
  engine.SetRenderer(std::move(r));
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("ExMazeMultiPath&PlatformUI", &error)) << error;
  LevelAutoplay player(engine, false, true, 1);
  // Only the last frame is drawn: Render changes no state, so the run is
  // the one --autoplay plays.
  for (int f = 1; f < kFrames; ++f) {
    engine.Simulate();
    player.AfterFrame();
  }
  engine.RunFrame();
  ASSERT_NE(player.Builder(), nullptr);
  EXPECT_GE(player.Builder()->MazeBuilds(), 3) << "the picture is meant to show a maze";
  EXPECT_GE(player.Builder()->RouteChanges(), 1) << "and a route that winds through it";
  int walking = 0;
  for (const UnitCreep* c : engine.FindComponents<UnitCreep>())
    if (!c->IsDead() && !c->scored) ++walking;
  EXPECT_GE(walking, 3) << "and creeps walking it";

  test::ExpectMatchesGolden(test::ReadFrame(*gl), "maze_level_frame5040");
}

}  // namespace
}  // namespace rd
