// Each shipped tower doing its job on a creep that walks past it: the shot
// template lands, the range and target mode fit the creeps meant for it,
// the records it carries (slow, dot, buff, income) reach their target. A
// tower stands 3 units beside a straight road that a creep of 1e6 HP walks
// to and fro for a while; the checks read what the creep, the neighbour
// or the level saw. Faults this catches are content faults (a shot that
// never lands, a range that misses the road, an air tower aimed at the
// ground), so the towers are the templates, not towers built in code.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "paths/path_td.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/render/camera.h"
#include "units/tower_level_hooks.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace rd {
namespace {

// The level answers: running, so income is paid; every gain is kept.
class RunningLevel final : public TowerLevelHooks {
 public:
  RunningLevel() { Install(this); }
  ~RunningLevel() override { Uninstall(this); }
  RunningLevel(const RunningLevel&) = delete;
  RunningLevel& operator=(const RunningLevel&) = delete;
  bool IsStarted() const override { return true; }
  void GainResource(const std::vector<int>& val) override { gains.push_back(val); }
  void SpendResource(const std::vector<int>&) override {}
  bool HaveSufficientResource(const std::vector<int>&) const override { return true; }
  std::vector<std::vector<int>> gains;
};

// What one walk past a tower showed.
struct Seen {
  float damage = 0;       // HP the creep lost
  float slowest = 1;      // lowest speed factor the creep had
  bool buffed = false;    // the neighbouring cannon was buffed
  int gains = 0;          // incomes paid to the level
};

enum class Walker { Ground, Air };

struct Case {
  const char* name;
  const char* tower;
  Walker walker;
  std::function<void(const Seen&)> check;
  float offset = 3;        // from the road; a mine lies on it
  bool neighbour = false;  // a cannon beside it, for a support tower to buff
};

class TowerInPlay : public testing::TestWithParam<Case> {
 protected:
  TowerInPlay() : engine(Options()) {
    LevelStatics::ResetAll();
    engine.CreateObject("Main Camera")->AddComponent<Camera>()->main = true;
    ObjectPoolManager::Init();
  }
  ~TowerInPlay() override { ObjectPoolManager::ClearAll(); }
  static EngineOptions Options() {
    EngineOptions o;
    o.contentRoot = REDOUBT_CONTENT_DIR;
    return o;
  }

  Object* Place(const char* path, glm::vec3 at) {
    std::string error;
    const Object* t = engine.resources().LoadTemplate(path, &error);
    EXPECT_NE(t, nullptr) << error;
    return t ? engine.Instantiate(*t, at, glm::quat(1, 0, 0, 0)) : nullptr;
  }

  Seen Walk(const Case& c) {
    // Towers stand in the level from its start, as a scene's do.
    Place(c.tower, glm::vec3(0, 0, c.offset));
    Object* neighbour = c.neighbour ? Place("Towers/Cannon", glm::vec3(3, 0, 5)) : nullptr;
    Object* a = engine.CreateObject("A");
    a->transform().SetPosition({-12, 0, 0});
    Object* b = engine.CreateObject("B");
    b->transform().SetPosition({12, 0, 0});
    Object* po = engine.CreateObject("Road");
    po->SetActive(false);
    auto* path = po->AddComponent<PathTD>();
    path->waypoints = {Ref<Object>(a), Ref<Object>(b)};
    path->generatePathObject = false;
    po->SetActive(true);
    engine.RunFrame();

    Object creepTmpl("Walker");
    auto* proto = creepTmpl.AddComponent<UnitCreep>();
    proto->HPAttribute.fullHPDefault = 1e6f;
    proto->moveSpeed = 3;
    proto->pathLooping = true;
    proto->valueMin = proto->valueMax = {0};
    if (c.walker == Walker::Air) {
      creepTmpl.SetLayer(30);
      proto->flying = true;
    }
    Object* o = ObjectPoolManager::Spawn(&creepTmpl);
    auto* creep = o->GetComponent<UnitCreep>();
    creep->Init(path, 0, 0);

    Seen seen;
    for (int f = 0; f < 60 * 12; ++f) {
      engine.RunFrame();
      seen.slowest = std::min(seen.slowest, creep->GetSlowModifier());
    }
    seen.damage = creep->GetFullHP() - creep->HPAttribute.HP;
    if (auto* n = neighbour ? neighbour->GetComponent<UnitTower>() : nullptr) seen.buffed = !n->activeBuffList.empty();
    seen.gains = static_cast<int>(level.gains.size());
    return seen;
  }

  RunningLevel level;
  Engine engine;
};

TEST_P(TowerInPlay, DoesItsJobOnACreepWalkingPast) {
  const Case& c = GetParam();
  const Seen seen = Walk(c);
  SCOPED_TRACE(c.tower);
  c.check(seen);
}

void Hurts(const Seen& s) { EXPECT_GT(s.damage, 0) << "the creep walked past unhurt"; }

const Case kCases[] = {
    {"Cannon", "Towers/Cannon", Walker::Ground, Hurts},
    {"CannonIgnoresFlyers", "Towers/Cannon", Walker::Air, [](const Seen& s) { EXPECT_EQ(s.damage, 0); }},
    {"MissileRack", "Towers/MissileRack", Walker::Air, Hurts},
    {"MissileRackIgnoresWalkers", "Towers/MissileRack", Walker::Ground, [](const Seen& s) { EXPECT_EQ(s.damage, 0); }},
    {"BeamTower", "Towers/BeamTower", Walker::Air, Hurts},
    {"LanceTower", "Towers/LanceTower", Walker::Air, Hurts},
    {"PulseTower", "Towers/PulseTower", Walker::Ground, Hurts},
    {"Scorcher", "Towers/Scorcher", Walker::Ground, Hurts},
    {"FrostTower", "Towers/FrostTower", Walker::Air,
     [](const Seen& s) {
       Hurts(s);
       EXPECT_LT(s.slowest, 0.75f) << "never slowed";
     }},
    {"VenomTower", "Towers/VenomTower", Walker::Ground, Hurts},
    {"Beacon", "Towers/Beacon", Walker::Ground,
     [](const Seen& s) { EXPECT_TRUE(s.buffed) << "the cannon beside it was never buffed"; }, 3, true},
    {"Mint", "Towers/Mint", Walker::Ground, [](const Seen& s) { EXPECT_GE(s.gains, 1) << "no income in 12 s"; }},
    {"Mine", "Towers/Mine", Walker::Ground, Hurts, 0},
    {"MineIgnoresFlyers", "Towers/Mine", Walker::Air, [](const Seen& s) { EXPECT_EQ(s.damage, 0); }, 0},
};

INSTANTIATE_TEST_SUITE_P(Roster, TowerInPlay, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rd
