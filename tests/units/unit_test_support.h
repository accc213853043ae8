// Shared set-up for the unit tests: units built the way content builds them
// (fields set while the object is inactive, then activated and run up to
// their first frame), a recorder of the floating damage texts, and helpers
// that drive game time through the engine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "level/services/damage_table.h"
#include "level/services/effect_overlay.h"
#include "level/services/global_stats_modifier.h"
#include "perks/perk_manager.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "units/unit.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace rd::test {

// Fields are set before the creation step runs, as a content file sets them.
template <typename T>
T* MakeUnit(Engine& engine, const std::function<void(T&)>& setup = {}, const char* name = "Unit") {
  Object* o = engine.CreateObject(name);
  o->SetActive(false);
  T* u = o->AddComponent<T>();
  if (setup) setup(*u);
  o->SetActive(true);
  engine.RunFrame();  // before-first-frame step: Init
  return u;
}

inline void RunSeconds(Engine& engine, double seconds) {
  const int frames = static_cast<int>(seconds * 60 + 0.5);
  for (int i = 0; i < frames; ++i) engine.RunFrame();
}

// Every damage text announced while it lives.
class OverlayRecorder {
 public:
  OverlayRecorder()
      : subscription_(EffectOverlay::onEffectOverlayE.Subscribe([this](const EffectOverlay& e) { seen.push_back(e); })) {}
  OverlayRecorder(const OverlayRecorder&) = delete;
  OverlayRecorder& operator=(const OverlayRecorder&) = delete;

  std::vector<EffectOverlay> seen;

 private:
  Subscription subscription_;
};

// Puts every process-wide table and factor the unit core reads back to
// neutral, before and after each test.
class NeutralWorld {
 public:
  NeutralWorld() { Reset(); }
  ~NeutralWorld() { Reset(); }
  static void Reset() {
    DamageTable::armorTypes.clear();
    DamageTable::dmgTypes.clear();
    GlobalStatsModifier::TowerToCreepDmg = GlobalStatsModifier::CreepToTowerDmg = 1;
    GlobalStatsModifier::TowerHP = GlobalStatsModifier::CreepHP = 1;
    GlobalStatsModifier::TowerShield = GlobalStatsModifier::CreepShield = 1;
    PerkManager::allTowerHPBuffModifier = PerkManager::allTowerHPBuffValue = 0;
    PerkManager::allTowerDefBuffModifier = PerkManager::allTowerDefBuffValue = 0;
    Unit::onDeadE.Clear();
    Unit::onLifeUnitAttackedE.Clear();
    UnitTower::onDestroyE.Clear();
    Random::Seed(7);
  }
};

}  // namespace rd::test
