// The maze level as the autoplay has built it, in one committed picture:
// the game program's own player (level_autoplay.h with building on) plays
// it in-process, as --autoplay does, and the frame is drawn by the GL
// renderer into a hidden 640 x 360 window (Mesa's software rasteriser
// without a display) and compared with
// tests/platform/data/golden/maze_level_frame5040.png, with the tolerance
// of the other pictures (tests/platform/golden_image_test.cpp): a pixel
// differs when a channel is more than 16 off, and at most 0.4 % may.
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

#include "platform/core/engine.h"
#include "platform/render/image_file.h"
#include "platform/render/render_gl.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

constexpr int kWidth = 640, kHeight = 360;
constexpr int kChannelTolerance = 16;
constexpr double kPixelFraction = 0.004;
constexpr int kFrames = 5040;

std::filesystem::path GoldenDir() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "platform" / "data" / "golden";
}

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

Image Frame(GlRenderer& gl) {
  const glm::ivec2 s = gl.ScreenSize();
  const std::vector<uint8_t> bottomUp = gl.ReadPixels(0, 0, s.x, s.y);
  Image image;
  image.width = s.x;
  image.height = s.y;
  image.rgba.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(s.x) * 4;
  for (int y = 0; y < s.y; ++y)
    std::copy_n(bottomUp.data() + row * (s.y - 1 - y), row, image.rgba.data() + row * y);
  for (size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

// 84 game seconds in, during the fourth wave: the sandy floor in the
// middle carries the two towers that stood there from the start and the
// ones the player built, grey barricades among them, laid so that the
// creeps' route (the thin yellow line) winds between them; yellow runners
// from both western portals walk that winding route in single file, and
// the road leads on east to the keep. The grey build points beside the
// roads are still empty: the floor is where a tower is worth most.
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

  const Image actual = Frame(*gl);
  const std::filesystem::path golden = GoldenDir() / "maze_level_frame5040.png";
  if (const char* update = std::getenv("REDOUBT_UPDATE_GOLDENS"); update && *update && *update != '0') {
    ASSERT_TRUE(WritePng(golden, actual, &error)) << error;
    std::cerr << "golden written: " << golden.string() << "\n";
    return;
  }
  const std::filesystem::path out = std::filesystem::current_path() / "golden-out";
  std::filesystem::create_directories(out);
  const std::filesystem::path actualFile = out / "maze_level_frame5040-actual.png",
                              diffFile = out / "maze_level_frame5040-diff.png";
  Image expected;
  if (!ReadPng(golden, expected, &error)) {
    WritePng(actualFile, actual, nullptr);
    FAIL() << error << "\nthe frame rendered now is " << actualFile.string()
           << "; REDOUBT_UPDATE_GOLDENS=1 writes it as the golden";
  }
  Image diffImage;
  const ImageDiff d = CompareImages(actual, expected, kChannelTolerance, &diffImage);
  const bool ok = d.sameSize && d.Fraction(actual) <= kPixelFraction;
  if (!ok) {
    WritePng(actualFile, actual, nullptr);
    if (d.sameSize) WritePng(diffFile, diffImage, nullptr);
  }
  EXPECT_TRUE(ok) << (d.sameSize ? std::to_string(d.differing) + " pixels differ (" +
                                       std::to_string(100 * d.Fraction(actual)) + "%)"
                                 : "the sizes differ")
                  << " from " << golden.string() << "\nactual: " << actualFile.string()
                  << "\ndiff:   " << diffFile.string();
}

}  // namespace
}  // namespace rd
