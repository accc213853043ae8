// The autoplay's only sale: with every tile taken, it sells a tower to put
// a far better one on the same tile. The first level is cut down to one
// build point of four tiles, and the strongest tower is held back until
// the player has filled them with what it had (as a perk unlocks a tower
// mid-level, BuildManager::AddTower); the player must then sell one tower,
// the refund must reach the resources, and the unlocked tower must stand
// on the sold tower's tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "apps/redoubt/level_autoplay.h"
#include "building/build_manager.h"
#include "level/control/game_control.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "units/unit_tower.h"

namespace rd {
namespace {

constexpr const char* kKeptPlatform = "Build Point D";
constexpr const char* kFirstOffer = "Frost Tower";
constexpr const char* kHeldBack = "Lance Tower";
constexpr int kTiles = 4;  // a 4 x 4 build point, cells of 2
// Long enough for the first waves; the sale comes well before.
constexpr int kFrameCap = 60 * 240;

int Standing(Engine& engine) {
  int n = 0;
  for (const UnitTower* t : engine.FindComponents<UnitTower>())
    if (t->GetLevel() >= 1 && !t->IsDead() && !BuildManager::Instance()->IsSample(*t)) ++n;
  return n;
}

TEST(AutoplaySale, WithEveryTileTakenItSellsForTheUnlockedTowerOnTheSameTile) {
  EngineOptions o;
  o.contentRoot = REDOUBT_CONTENT_DIR;
  o.seed = 1;
  Engine engine(o);
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow("ExLinearSinglePathUI", &error)) << error;
  LevelAutoplay player(engine, false, true, 1);
  engine.Simulate();  // the build manager registers its platforms and towers

  BuildManager* bm = BuildManager::Instance();
  ASSERT_NE(bm, nullptr);
  std::vector<PlatformTD*> others;
  for (const Ref<PlatformTD>& p : bm->buildPlatforms)
    if (p && p->object().name() != kKeptPlatform) others.push_back(p.get());
  for (PlatformTD* p : others) bm->RemovePlatform(p);
  ASSERT_EQ(bm->buildPlatforms.size(), 1u);
  // At first the level offers the frost tower alone; the lance is
  // unlocked later.
  int heldID = -1;
  for (const Ref<UnitTower>& t : bm->availableTowers)
    if (t && t->unitName == kHeldBack) heldID = t->prefabID;
  ASSERT_GE(heldID, 0);
  std::erase_if(bm->availableTowers, [](const Ref<UnitTower>& t) { return !t || t->unitName != kFirstOffer; });
  ASSERT_EQ(bm->availableTowers.size(), 1u);
  // Gold for the four tiles before the first wave: frost towers alone do
  // not hold the level long, and the sale must come while it runs.
  GameControl::GainResource(0, 200);

  int frame = 1;
  auto step = [&] {
    engine.Simulate();
    player.AfterFrame();
    ++frame;
  };
  const int preplaced = Standing(engine);
  while (frame < kFrameCap && (Standing(engine) - preplaced < kTiles || GameControl::gameState != _GameState::Started))
    step();
  ASSERT_EQ(Standing(engine) - preplaced, kTiles) << "the four tiles are filled by frame " << frame;
  ASSERT_EQ(player.Builder()->Sales(), 0);
  ASSERT_TRUE(BuildManager::AddTower(heldID));

  // The refund is announced by the tower as it goes; the resource counter
  // must rise by at least that over the frame it arrives in (the player
  // is not let spend in that frame: its look comes after the measurement).
  std::vector<int> refund, before, after;
  glm::vec3 soldAt(0);
  Subscription gain = UnitTower::onGainResourceE.Subscribe([&](const GainResourcePos& g) {
    refund = g.value;
    soldAt = g.pos;
  });
  while (frame < kFrameCap) {
    before = GameControl::GetAllResourceVal();
    engine.Simulate();
    ++frame;
    if (!refund.empty()) break;
    player.AfterFrame();
  }
  after = GameControl::GetAllResourceVal();
  player.AfterFrame();
  ASSERT_FALSE(refund.empty()) << "no refund by frame " << frame;
  ASSERT_EQ(player.Builder()->Sales(), 1);
  ASSERT_EQ(before.size(), after.size());
  bool some = false;
  for (size_t i = 0; i < refund.size() && i < after.size(); ++i) {
    EXPECT_GE(after[i] - before[i], refund[i]) << "resource " << i;
    some = some || refund[i] > 0;
  }
  EXPECT_TRUE(some) << "a tower sells for something";

  // The unlocked tower goes up on the sold tower's tile.
  const UnitTower* replacement = nullptr;
  while (frame < kFrameCap && !replacement) {
    step();
    for (const UnitTower* t : engine.FindComponents<UnitTower>())
      if (t->unitName == kHeldBack && !t->IsDead() && !bm->IsSample(*t)) replacement = t;
  }
  ASSERT_NE(replacement, nullptr) << "no " << kHeldBack << " by frame " << frame;
  const glm::vec3 p = replacement->transform().position();
  EXPECT_LT(glm::length(glm::vec2(p.x - soldAt.x, p.z - soldAt.z)), 0.01f) << "on the sold tower's tile";
  EXPECT_EQ(Standing(engine) - preplaced, kTiles);
}

}  // namespace
}  // namespace rd
