// Set-up shared by the tower suites: a fresh level (from the creep suites'
// fixture) with towers built in code, creeps placed where a case wants them,
// level hooks the test answers, and a recorder of when a figure changes.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "units/creep_test_support.h"
#include "units/tower_level_hooks.h"
#include "units/unit_tower.h"

namespace rd::test {

// Level answers a test sets; every gain and indicator request is kept.
class FakeTowerLevel final : public TowerLevelHooks {
 public:
  FakeTowerLevel() { Install(this); }
  ~FakeTowerLevel() override { Uninstall(this); }
  FakeTowerLevel(const FakeTowerLevel&) = delete;
  FakeTowerLevel& operator=(const FakeTowerLevel&) = delete;

  bool IsStarted() const override { return started; }
  bool CalculateDmgBeforeHit() const override { return dmgBeforeHit; }
  void GainResource(const std::vector<int>& val) override { gains.push_back(val); }
  void SpendResource(const std::vector<int>&) override {}
  bool HaveSufficientResource(const std::vector<int>&) const override { return true; }
  void ShowIndicator(UnitTower& tower) override { indicators.push_back(&tower); }

  bool started = false;
  bool dmgBeforeHit = false;
  std::vector<std::vector<int>> gains;
  std::vector<UnitTower*> indicators;
};

class TowerTest : public CreepTest {
 protected:
  // Past the level's first moments: a tower made earlier counts as placed
  // in the scene and builds itself.
  TowerTest() { RunSeconds(engine, 0.3); }

  // A built tower of `type` at `pos`. Creation derives the figures from the
  // stat records, so `setup` runs on the tower once it stands; then its
  // routines start as initialisation starts them, and one step lets the
  // scan look.
  UnitTower* Tower(const std::function<void(UnitTower&)>& setup = {}, glm::vec3 pos = glm::vec3(0),
                   UnitTower::_TowerType type = UnitTower::_TowerType::TurretTower) {
    UnitTower* t = MakeUnit<UnitTower>(engine, [&](UnitTower& u) { u.type = type; }, "Tower");
    t->transform().SetPosition(pos);
    t->built = true;
    t->effRange = 5;
    t->animateTurret = UnitTower::_TurretAni::None;
    t->clipSize = -1;
    t->currentClip = -1;
    t->shootObject = nullptr;
    if (setup) setup(*t);
    t->RestartTypeRoutines();
    engine.RunFrame();
    return t;
  }

  // A still creep with `hp` at `pos` (its collider is the creeps' default).
  UnitCreep* CreepAt(glm::vec3 pos, float hp = 10, float moved = 0) {
    UnitCreep* c = Creep([&](UnitCreep& u) { u.HPAttribute.fullHPDefault = hp; });
    c->transform().SetPosition(pos);
    c->distanceMoved = moved;
    return c;
  }

  // A template object for the pool (active: its copies come out as it is).
  Object* Template(const char* name) { return engine.CreateObject(name); }

  // Game times (since the test began) at which `value` changed, over
  // `seconds` of stepping.
  std::vector<double> ChangeTimes(const std::function<double()>& value, double seconds) {
    std::vector<double> at;
    const double t0 = Time::time();
    double last = value();
    const int frames = static_cast<int>(seconds * 60 + 0.5);
    for (int i = 0; i < frames; ++i) {
      engine.RunFrame();
      const double now = value();
      if (now != last) at.push_back(Time::time() - t0);
      last = now;
    }
    return at;
  }

  FakeTowerLevel level;
};

}  // namespace rd::test
