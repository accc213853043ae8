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
#include "apps/redoubt/pointer_player.h"
#include "building/build_manager.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/input/input_journal.h"
#include "platform/render/camera.h"
#include "platform/render/render_headless.h"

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

}  // namespace
}  // namespace rd
