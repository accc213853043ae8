// The first level won with the mouse alone: the pointer player's run is
// recorded as a journal of pointer events only, and replaying that journal
// with no player at all plays the same game to the same end, frame for
// frame and hash for hash. Below it, the projection the player aims with:
// a build point's place on screen casts back onto the build point, and
// points behind the camera or off the screen are out of reach.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include <glm/geometric.hpp>

#include "apps/program_run.h"
#include "apps/redoubt/platform_cells.h"
#include "apps/redoubt/pointer_player.h"
#include "building/build_manager.h"
#include "level/control/game_control.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/gui/gui_driver.h"
#include "platform/input/input_headless.h"
#include "platform/input/input_journal.h"
#include "platform/render/camera.h"
#include "platform/render/render_headless.h"
#include "units/unit_tower.h"

namespace rd {
namespace {

using test::ProgramRun;
using test::RunProgram;
using test::TempFile;

struct Result {
  std::string outcome;
  long long frames = -1;
  std::string hash;
};

// The runner's last line: "result: scene S won after N frames, ... state hash H".
Result ReadResult(const std::string& output) {
  static const std::regex line(R"(result: scene \S+ (\w+) after (\d+) frames, .* state hash ([0-9a-f]{16}))");
  Result r;
  std::smatch m;
  if (std::regex_search(output, m, line)) {
    r.outcome = m[1];
    r.frames = std::stoll(m[2]);
    r.hash = m[3];
  }
  return r;
}

TEST(PointerPlay, FirstLevelIsWonByClicksAndTheJournalReplaysIt) {
  const auto journal = TempFile("pointer-play.json");
  std::remove(journal.string().c_str());
  const ProgramRun played = RunProgram("--headless --scene ExLinearSinglePathUI --seed 1 --autoplay-pointer --record " +
                                       journal.string());
  ASSERT_EQ(played.code, 0) << played.output;
  const Result first = ReadResult(played.output);
  ASSERT_EQ(first.outcome, "won") << played.output;
  // The wave lines of --autoplay, and what the clicks did.
  EXPECT_NE(played.output.find("wave 1 of 12 started"), std::string::npos) << played.output;
  std::smatch m;
  static const std::regex tally(R"(recorded \d+ input events \((\d+) builds, (\d+) upgrades, (\d+) spawns\))");
  ASSERT_TRUE(std::regex_search(played.output, m, tally)) << played.output;
  const int builds = std::stoi(m[1]), upgrades = std::stoi(m[2]), spawns = std::stoi(m[3]);
  EXPECT_GE(builds, 7) << "as many towers as the level has build points, at the least";
  EXPECT_GE(upgrades, 1);
  EXPECT_GE(spawns, 1);

  InputJournal j;
  std::string error;
  ASSERT_TRUE(LoadInputJournal(journal, j, error)) << error;
  int presses = 0;
  for (const JournalEvent& e : j.events) {
    // A person's mouse and nothing else: no keys, no clicks by label.
    EXPECT_TRUE(e.type == JournalEventType::PointerMove || e.type == JournalEventType::PointerDown ||
                e.type == JournalEventType::PointerUp)
        << "frame " << e.frame << ": " << JournalEventTypeName(e.type);
    if (e.type == JournalEventType::PointerDown) ++presses;
  }
  // Two clicks a build (the tile, the menu's button) and an upgrade (the
  // tower, Upgrade), one a spawn, one for fast-forward.
  EXPECT_GE(presses, 2 * builds + 2 * upgrades + spawns + 1);

  const ProgramRun replayed =
      RunProgram("--input " + journal.string() + " --scene ExLinearSinglePathUI --seed 1 --until-end");
  ASSERT_EQ(replayed.code, 0) << replayed.output;
  const Result again = ReadResult(replayed.output);
  EXPECT_EQ(again.outcome, "won") << replayed.output;
  EXPECT_EQ(again.frames, first.frames) << replayed.output;
  EXPECT_EQ(again.hash, first.hash) << replayed.output;
}

TEST(PointerPlay, RefusesWhatCannotGoWithIt) {
  for (const char* other : {"--autoplay", "--input x.json"}) {
    const ProgramRun r = RunProgram(std::string("--autoplay-pointer ") + other);
    EXPECT_EQ(r.code, 2) << other << "\n" << r.output;
    EXPECT_NE(r.output.find("--autoplay-pointer plays one run through the pointer"), std::string::npos)
        << other << "\n" << r.output;
  }
}

class PointerAim : public testing::Test {
 protected:
  PointerAim() : engine(Options()) {
    if (auto* r = dynamic_cast<HeadlessRenderer*>(&engine.renderer())) r->SetScreenSize({1280, 720});
    std::string error;
    loaded = engine.LoadSceneNow("ExLinearSinglePathUI", &error);
    EXPECT_TRUE(loaded) << error;
    engine.Simulate();
  }
  static EngineOptions Options() {
    EngineOptions o;
    o.contentRoot = REDOUBT_CONTENT_DIR;
    o.seed = 1;
    return o;
  }
  Engine engine;
  bool loaded = false;
};

// The click lands where the player aimed: the ray through the projected
// pixel meets the build point's plane at the build point.
TEST_F(PointerAim, BuildPointsProjectOntoThemselves) {
  ASSERT_TRUE(loaded);
  const Camera* cam = engine.MainCamera();
  ASSERT_NE(cam, nullptr);
  ASSERT_NE(BuildManager::Instance(), nullptr);
  int seen = 0;
  for (const Ref<PlatformTD>& p : BuildManager::Instance()->buildPlatforms) {
    if (!p) continue;
    const glm::vec3 centre = p->transform().position();
    const std::optional<glm::vec2> at = ScreenPointOf(*cam, centre);
    ASSERT_TRUE(at) << p->object().name() << " is off the screen";
    glm::vec3 origin, dir;
    cam->ScreenPointToRay(*at, origin, dir);
    ASSERT_LT(dir.y, 0) << p->object().name();
    const glm::vec3 hit = origin + dir * ((centre.y - origin.y) / dir.y);
    EXPECT_LT(glm::distance(hit, centre), 0.05f) << p->object().name() << " at pixel " << at->x << ", " << at->y;
    ++seen;
  }
  EXPECT_EQ(seen, 7);
}

TEST_F(PointerAim, NoPointBehindTheCameraOrOffTheScreen) {
  ASSERT_TRUE(loaded);
  const Camera* cam = engine.MainCamera();
  ASSERT_NE(cam, nullptr);
  const Transform& t = cam->transform();
  const glm::vec3 ahead = t.position() + t.forward() * 20.0f;
  EXPECT_TRUE(ScreenPointOf(*cam, ahead));
  EXPECT_FALSE(ScreenPointOf(*cam, t.position() - t.forward() * 20.0f)) << "behind";
  EXPECT_FALSE(ScreenPointOf(*cam, ahead + t.right() * 1000.0f)) << "far to the right";
  EXPECT_FALSE(ScreenPointOf(*cam, ahead + t.up() * 1000.0f)) << "far above";
}


// The maze level builds by drag and drop: a click on the bar's first tower
// (its tooltip is its index) lifts a preview, and a click on a free cell of
// the floor puts the tower there, with the pointer alone.
TEST(PointerDrag, TheMazeBarBuildsOnTheFloorByTwoClicks) {
  EngineOptions o;
  o.contentRoot = REDOUBT_CONTENT_DIR;
  o.seed = 1;
  Engine engine(o);
  if (auto* r = dynamic_cast<HeadlessRenderer*>(&engine.renderer())) r->SetScreenSize({800, 480});
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("ExMazeMultiPath&PlatformUI", &error)) << error;
  auto& input = dynamic_cast<HeadlessInput&>(engine.input());
  auto& gui = dynamic_cast<CoreGui&>(engine.gui());
  for (int f = 0; f < 3; ++f) engine.RunFrame();

  // The bar draws before the ability bar, whose first button also offers
  // "0" (its place in the bar).
  const CoreGui::Call* first = nullptr;
  for (const CoreGui::Call& c : gui.LastFrame().calls)
    if (!first && c.kind == CoreGui::CallKind::Button && c.tooltip == "0") first = &c;
  ASSERT_NE(first, nullptr);
  EXPECT_GT(first->screen.y, 240) << "the drag bar stands at the bottom";
  ASSERT_NE(first, nullptr) << "the drag bar offers no tower 0";
  const int goldBefore = GameControl::GetResourceVal(0);
  GuiDriver driver(gui, input);
  ASSERT_TRUE(driver.Click(first));
  for (int f = 0; f < 3; ++f) engine.RunFrame();

  // The floor's second cell, away from the towers the level starts with.
  const PlatformTD* floor = nullptr;
  for (const Ref<PlatformTD>& p : BuildManager::Instance()->buildPlatforms)
    if (p && p->IsWalkable()) floor = p.get();
  ASSERT_NE(floor, nullptr);
  const float g = BuildManager::GetGridSize();
  const std::vector<glm::vec3> cells = PlatformCellCentres(*floor);
  ASSERT_GE(cells.size(), 2u);
  const glm::vec3 cell = cells[1];
  const std::optional<glm::vec2> at = ScreenPointOf(*engine.MainCamera(), cell);
  ASSERT_TRUE(at);
  input.MovePointer(*at);
  for (int f = 0; f < 3; ++f) engine.RunFrame();
  input.Click(*at);
  for (int f = 0; f < 3; ++f) engine.RunFrame();

  EXPECT_LT(GameControl::GetResourceVal(0), goldBefore) << "the tower was paid for";
  bool built = false;
  for (const UnitTower* t : engine.FindComponents<UnitTower>())
    if (glm::distance(t->transform().position(), cell) < 0.5f * g && t->object().activeInHierarchy()) built = true;
  EXPECT_TRUE(built) << "no tower stands on the cell clicked";
}

}  // namespace
}  // namespace rd
