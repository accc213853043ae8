// The ability and perk trial (content/scenes/ExAbilityPerkTrial.json) played
// in-process on the shipped content, the way the headless runner plays it:
// every ability of the catalogue is cast through the main camera at a point
// on the road (creeps walk the western half, out of every tower's reach, so
// what they lose is the ability's doing) or among the towers, and every perk
// of the catalogue is bought in catalogue order; the checks read the figures
// the abilities and perks are meant to change, and the dump the game writes
// for --dump. The expectations come from the catalogue records themselves,
// so a designer who retunes a number does not break them; a perk or an
// ability that changes nothing does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "abilities/ability_manager.h"
#include "apps/redoubt/level_autoplay.h"
#include "building/build_manager.h"
#include "level/control/game_control.h"
#include "level/services/level_statics.h"
#include "perks/perk_manager.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/value.h"
#include "platform/render/camera.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

constexpr const char* kScene = "ExAbilityPerkTrial";
constexpr float kFrame = 1.0f / 60;
// West of this the road is out of every tower's reach (the nearest tower
// stands at x = 4 with a range under 10).
constexpr float kUntouchedX = -7;

class AbilityPerkTrial : public testing::Test {
 protected:
  void SetUp() override {
    LevelStatics::ResetAll();
    EngineOptions o;
    o.contentRoot = REDOUBT_CONTENT_DIR;
    o.seed = 1;
    engine_ = std::make_unique<Engine>(o);
    std::string error;
    ASSERT_TRUE(engine_->LoadSceneNow(kScene, &error)) << error;
    // The runner's player without building: it starts the waves, as --until-end
    // does.
    level_ = std::make_unique<LevelAutoplay>(*engine_, false, false, 1);
    Step(1);
    ASSERT_NE(AbilityManager::abilityManager.get(), nullptr) << "the trial has no ability manager";
    ASSERT_NE(PerkManager::perkManager.get(), nullptr) << "the trial has no perk manager";
  }
  void TearDown() override {
    level_.reset();
    engine_.reset();
    LevelStatics::ResetAll();
  }

  void Step(int frames) {
    for (int i = 0; i < frames; ++i) {
      engine_->Simulate();
      level_->AfterFrame();
    }
  }
  void StepSeconds(float s) { Step(static_cast<int>(std::ceil(s / kFrame)) + 1); }

  Camera* MainCamera() const {
    for (Camera* c : engine_->FindComponents<Camera>())
      if (c->main) return c;
    return nullptr;
  }

  // Living creeps on the untouched stretch of the road.
  std::vector<UnitCreep*> UntouchedCreeps() const {
    std::vector<UnitCreep*> out;
    for (UnitCreep* c : engine_->FindComponents<UnitCreep>())
      if (c->object().activeInHierarchy() && !c->IsDead() && c->transform().position().x < kUntouchedX)
        out.push_back(c);
    return out;
  }

  // Steps until the leading creep on the untouched stretch has walked ten
  // units from the portal (x = -24), so that the ones behind it stand in
  // the circle too; that creep.
  UnitCreep* WaitForCreep() {
    for (int f = 0; f < 60 * 60; ++f) {
      UnitCreep* lead = nullptr;
      for (UnitCreep* c : UntouchedCreeps())
        if (!lead || c->transform().position().x > lead->transform().position().x) lead = c;
      if (lead && lead->transform().position().x > -14) return lead;
      Step(1);
    }
    return nullptr;
  }

  UnitTower* Tower(const std::string& name) const {
    for (UnitTower* t : engine_->FindComponents<UnitTower>())
      if (t->object().name() == name) return t;
    return nullptr;
  }

  // The position of the ability in the level's active list, -1 if absent.
  static int ActiveIndex(int catalogueID) {
    const std::vector<Ability*> active = AbilityManager::GetActiveAbilityList();
    for (size_t i = 0; i < active.size(); ++i)
      if (active[i]->ID == catalogueID) return static_cast<int>(i);
    return -1;
  }

  // A trigger point taken through the main camera over `world`, as a tap there.
  bool TakeTriggerPoint(glm::vec3 world) const {
    Camera* cam = MainCamera();
    return cam && AbilityManager::CheckTriggerPoint(glm::vec2(cam->WorldToScreenPoint(world)));
  }

  std::unique_ptr<Engine> engine_;
  std::unique_ptr<LevelAutoplay> level_;
};

// ---- abilities
// -----------------------------------------------------------------------

// What one target looked like before the cast.
struct Before {
  float hp = 0;
};

// Whether the effect reached a target: `seen` after the launch delay, on at
// least one target inside the area.
struct EffectCheck {
  _AbilityEffects type;
  std::function<bool(Unit&, const Before&)> seen;
};

const std::vector<EffectCheck>& EffectChecks() {
  // Process lifetime: a constant table.
  static const std::vector<EffectCheck> checks = {
      {_AbilityEffects::AOEDamage, [](Unit& u, const Before& b) { return u.IsDead() || u.GetCurrentHP() < b.hp; }},
      {_AbilityEffects::AOESlow, [](Unit& u, const Before&) { return u.GetSlowModifier() < 1; }},
      {_AbilityEffects::AOEStun, [](Unit& u, const Before&) { return u.IsStunned(); }},
      {_AbilityEffects::AOEDotUnit, [](Unit& u, const Before& b) { return u.IsDead() || u.GetCurrentHP() < b.hp; }},
      {_AbilityEffects::AOEDotArea, [](Unit& u, const Before& b) { return u.IsDead() || u.GetCurrentHP() < b.hp; }},
      {_AbilityEffects::AOEArmorReduction,
       [](Unit& u, const Before&) { return u.dmgReducVal != 0 || u.dmgReducMod != 0; }},
      {_AbilityEffects::AOEBoost,
       [](Unit& u, const Before&) {
         auto* t = dynamic_cast<UnitTower*>(&u);
         return t && (!t->abilityBuffVal.empty() || !t->abilityBuffMod.empty());
       }},
      {_AbilityEffects::AOERepair, [](Unit& u, const Before& b) { return u.GetCurrentHP() > b.hp; }},
      // A tower's shield is a spell of immunity to damage.
      {_AbilityEffects::AOEShield, [](Unit& u, const Before&) { return u.immunity && u.immunityDuration > 0; }},
  };
  return checks;
}

class EveryAbility : public AbilityPerkTrial, public testing::WithParamInterface<int> {};

TEST_P(EveryAbility, SpendsItsEnergyStartsItsCooldownAndReachesItsTargets) {
  const int id = GetParam();
  Ability* ability = AbilityManager::GetMatchingAbility(id);
  ASSERT_NE(ability, nullptr) << "the ability catalogue has no ID " << id;
  ASSERT_FALSE(ability->effects.empty()) << ability->name;
  // The perk-granted ones (7 and 8) are not offered at start; add them as their
  // perk does.
  if (ActiveIndex(id) < 0) {
    ASSERT_TRUE(AbilityManager::AddAbility(id));
  }
  const int index = ActiveIndex(id);
  ASSERT_GE(index, 0);

  bool friendly = false;
  for (const AbilityEffect& e : ability->effects) friendly = friendly || AbilityEffect::TargetsTowers(e.type);
  std::vector<Unit*> targets;
  glm::vec3 point;
  if (friendly) {
    UnitTower* a = Tower("Cannon");
    UnitTower* b = Tower("Frost Tower");
    ASSERT_TRUE(a && b);
    point = (a->transform().position() + b->transform().position()) * 0.5f;
    point.y = 0;
    // Worn down first, so that a repair has something to mend.
    for (UnitTower* t : {a, b}) t->ApplyDamage(t->GetFullHP() * 0.5f);
  } else {
    UnitCreep* c = WaitForCreep();
    ASSERT_NE(c, nullptr) << "no creep reached the untouched stretch of the road";
    point = c->transform().position();
    point.y = 0;
  }
  const float reach = ability->aoeRange + 0.5f;
  auto inArea = [&](Unit* u) {
    glm::vec3 d = u->transform().position() - point;
    d.y = 0;
    return glm::length(d) <= reach;
  };
  std::map<Unit*, Before> before;
  if (friendly) {
    for (UnitTower* t : engine_->FindComponents<UnitTower>())
      if (inArea(t)) before[t] = {t->GetCurrentHP()};
  } else {
    for (UnitCreep* c : UntouchedCreeps())
      if (inArea(c)) before[c] = {c->GetCurrentHP()};
  }
  ASSERT_FALSE(before.empty()) << ability->name << ": nothing stands in the area";

  const float energy = AbilityManager::GetCurrentEnergy();
  ASSERT_TRUE(TakeTriggerPoint(point)) << "the ray through the road missed the ground";
  ASSERT_EQ(AbilityManager::ActivateAbility(index), 0) << ability->name;
  EXPECT_NEAR(energy - AbilityManager::GetCurrentEnergy(),
              ability->energy * AbilityManager::energyCostModifier - AbilityManager::energyCostValue, 1e-3f)
      << ability->name;
  EXPECT_FLOAT_EQ(ability->cooldown, ability->cdDuration);
  EXPECT_EQ(ability->usedCount, 1);
  EXPECT_EQ(AbilityManager::ActivateAbility(index), -1) << "a second cast needs a fresh trigger point";
  if (ability->cdDuration > 0) {
    ASSERT_TRUE(TakeTriggerPoint(point));
    EXPECT_EQ(AbilityManager::ActivateAbility(index), 1) << "cooling down";
  }

  // The dots show once a tick has passed; the others at once after the delay.
  float wait = ability->launchDelay + 2 * kFrame;
  for (const AbilityEffect& e : ability->effects)
    if ((e.type == _AbilityEffects::AOEDotUnit || e.type == _AbilityEffects::AOEDotArea) && e.value.size() > 1)
      wait = std::max(wait, ability->launchDelay + e.value[1] + 0.1f);
  StepSeconds(wait);
  for (const AbilityEffect& e : ability->effects) {
    for (const EffectCheck& check : EffectChecks()) {
      if (check.type != e.type) continue;
      int reached = 0;
      for (auto& [u, b] : before) reached += check.seen(*u, b) ? 1 : 0;
      EXPECT_GT(reached, 0) << ability->name << ": effect " << static_cast<int>(e.type) << " reached none of "
                            << before.size() << " targets";
    }
  }
  // The cooldown runs down with the frames.
  if (ability->cdDuration > 0) {
    EXPECT_LT(ability->cooldown, ability->cdDuration);
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryAbility, testing::Range(0, 9),
                         [](const testing::TestParamInfo<int>& i) { return "Ability" + std::to_string(i.param); });

// ---- perks
// ---------------------------------------------------------------------------

// The sum of value[i] (rounded as the totals round it, when `rounded`) over
// the catalogue's perks of `type` with the given modifier kind.
float Sum(const std::vector<Perk>& perks, _PerkType type, size_t i, int mod = -1, bool rounded = false,
          bool byRsc = false) {
  float total = 0;
  for (const Perk& p : perks) {
    if (p.type != type) continue;
    const _ModifierType m = byRsc ? p.modTypeRsc : p.modTypeVal;
    if (mod >= 0 && static_cast<int>(m) != mod) continue;
    total += rounded ? std::nearbyint(p.Value(i)) : p.Value(i);
  }
  return total;
}

// The same over rsc[i], by modTypeRsc.
float SumRsc(const std::vector<Perk>& perks, _PerkType type, size_t i, int mod, bool rounded = false) {
  float total = 0;
  for (const Perk& p : perks)
    if (p.type == type && static_cast<int>(p.modTypeRsc) == mod) total += rounded ? std::nearbyint(p.Rsc(i)) : p.Rsc(i);
  return total;
}

float At(const std::vector<float>& v, size_t i) { return i < v.size() ? v[i] : 0.0f; }
float At(const std::vector<int>& v, size_t i) { return i < v.size() ? static_cast<float>(v[i]) : 0.0f; }

struct TotalCase {
  const char* name;
  std::function<float(const std::vector<Perk>&)> expected;
  std::function<float()> actual;
};

const std::vector<TotalCase>& TotalCases() {
  using T = _PerkType;
  constexpr int kVal = 0, kPct = 1;
  // Process lifetime: a constant table.
  static const std::vector<TotalCase> cases = {
      {"allTowerLevelBonus", [](auto& p) { return Sum(p, T::TowerBuildLevelBonus, 0, -1, true); },
       [] { return float(PerkManager::allTowerLevelBonus); }},
      {"allTowerHPBuffValue", [](auto& p) { return Sum(p, T::TowerBuffHP, 0, kVal, true); },
       [] { return PerkManager::allTowerHPBuffValue; }},
      {"allTowerHPBuffModifier", [](auto& p) { return Sum(p, T::TowerBuffHP, 0, kPct); },
       [] { return PerkManager::allTowerHPBuffModifier; }},
      {"allTowerAttackBuffValue", [](auto& p) { return Sum(p, T::TowerBuffAttack, 0, kVal, true); },
       [] { return PerkManager::allTowerAttackBuffValue; }},
      {"allTowerAttackBuffModifier", [](auto& p) { return Sum(p, T::TowerBuffAttack, 0, kPct); },
       [] { return PerkManager::allTowerAttackBuffModifier; }},
      {"allTowerDefBuffValue", [](auto& p) { return Sum(p, T::TowerBuffDef, 0, kVal, true); },
       [] { return PerkManager::allTowerDefBuffValue; }},
      {"allTowerCriticalChance",
       [](auto& p) { return Sum(p, T::TowerCritical, 0) + Sum(p, T::TowerCriticalChance, 0); },
       [] { return PerkManager::allTowerCriticalChance; }},
      {"allTowerCriticalDmgModifier",
       [](auto& p) { return Sum(p, T::TowerCritical, 1) + Sum(p, T::TowerCriticalDamage, 0, kPct); },
       [] { return PerkManager::allTowerCriticalDmgModifier; }},
      {"allCostReductionModifier[0]", [](auto& p) { return SumRsc(p, T::TowerAllCostReduction, 0, kPct); },
       [] { return At(PerkManager::allCostReductionModifier, 0); }},
      {"allCostReductionValue[0]", [](auto& p) { return SumRsc(p, T::TowerAllCostReduction, 0, kVal, true); },
       [] { return At(PerkManager::allCostReductionValue, 0); }},
      {"buildCostReductionModifier[0]", [](auto& p) { return SumRsc(p, T::TowerBuildCostReduction, 0, kPct); },
       [] { return At(PerkManager::buildCostReductionModifier, 0); }},
      {"buildCostReductionValue[0]", [](auto& p) { return SumRsc(p, T::TowerBuildCostReduction, 0, kVal, true); },
       [] { return At(PerkManager::buildCostReductionValue, 0); }},
      {"upgradeCostReductionModifier[0]", [](auto& p) { return SumRsc(p, T::TowerUpgradeCostReduction, 0, kPct); },
       [] { return At(PerkManager::upgradeCostReductionModifier, 0); }},
      {"upgradeCostReductionValue[0]", [](auto& p) { return SumRsc(p, T::TowerUpgradeCostReduction, 0, kVal, true); },
       [] { return At(PerkManager::upgradeCostReductionValue, 0); }},
      {"lifeBonusWaveClearChance", [](auto& p) { return Sum(p, T::LifeBonusWaveCleared, 0); },
       [] { return PerkManager::lifeBonusWaveClearChance; }},
      {"energyRateValue", [](auto& p) { return Sum(p, T::EnergyRegenRate, 0, kVal, false, true); },
       [] { return AbilityManager::energyRateValue; }},
      {"energyRateModifier", [](auto& p) { return 1 + Sum(p, T::EnergyRegenRate, 0, kPct, false, true); },
       [] { return AbilityManager::energyRateModifier; }},
      {"energyCapValue", [](auto& p) { return Sum(p, T::EnergyIncreaseCap, 0, kVal, false, true); },
       [] { return AbilityManager::energyCapValue; }},
      {"energyCapModifier", [](auto& p) { return 1 + Sum(p, T::EnergyIncreaseCap, 0, kPct, false, true); },
       [] { return AbilityManager::energyCapModifier; }},
      {"energyCostValue", [](auto& p) { return Sum(p, T::EnergyCostReduction, 0, kVal, false, true); },
       [] { return AbilityManager::energyCostValue; }},
      {"energyCostModifier", [](auto& p) { return 1 + Sum(p, T::EnergyCostReduction, 0, kPct, false, true); },
       [] { return AbilityManager::energyCostModifier; }},
      {"energyGainCreepKilledChance", [](auto& p) { return Sum(p, T::EnergyGainCreepKilled, 1); },
       [] { return AbilityManager::energyGainCreepKilledChance; }},
      {"energyGainWaveClearedChance", [](auto& p) { return Sum(p, T::EnergyGainWaveCleared, 1); },
       [] { return AbilityManager::energyGainWaveClearedChance; }},
  };
  return cases;
}

std::vector<int> Resources() {
  std::vector<int> out;
  for (const Resource& r : GameControl::GetResourceList()) out.push_back(r.value);
  return out;
}

// What one purchase must change at once: the resources by its cost (plus a
// bonus), life and its cap, the build menu, the ability row and records.
void CheckPurchase(const Perk& p, const std::vector<int>& rscBefore, int lifeBefore, int capBefore,
                   const std::map<int, Ability>& abilitiesBefore) {
  std::vector<int> rsc = rscBefore;
  for (size_t i = 0; i < rsc.size() && i < p.costs.size(); ++i) rsc[i] -= p.costs[i];
  if (p.type == _PerkType::ResourceBonus)
    for (size_t i = 0; i < rsc.size(); ++i) rsc[i] += static_cast<int>(std::nearbyint(p.Rsc(i)));
  EXPECT_EQ(Resources(), rsc);

  int life = lifeBefore, cap = capBefore;
  const bool pct = p.modTypeVal == _ModifierType::percentage;
  if (p.type == _PerkType::LifeIncreaseCap) {
    const int add = static_cast<int>(std::nearbyint(pct ? p.Value(0) * capBefore : p.Value(0)));
    life += add;
    if (cap > 0) cap += add;
  }
  if (p.type == _PerkType::LifeBonus) {
    life += static_cast<int>(std::nearbyint(pct ? p.Value(0) * lifeBefore : p.Value(0)));
    if (cap > 0) life = std::min(life, cap);
  }
  EXPECT_EQ(GameControl::GetPlayerLife(), life);
  EXPECT_EQ(GameControl::GetPlayerLifeCap(), cap);

  switch (p.type) {
    case _PerkType::TowerUnlockNew: {
      bool listed = false;
      for (const Ref<UnitTower>& t : BuildManager::GetTowerList())
        listed = listed || (t.get() && t->prefabID == p.towerID);
      EXPECT_TRUE(listed) << "tower " << p.towerID << " is not buildable";
      break;
    }
    case _PerkType::AbilityUnlockNew: {
      auto offered = [](int id) {
        for (const Ability* a : AbilityManager::GetActiveAbilityList())
          if (a->ID == id) return true;
        return false;
      };
      EXPECT_TRUE(offered(p.abilityID)) << "ability " << p.abilityID << " is not offered";
      if (p.enableAbilityS && p.abilitySID >= 0) {
        EXPECT_FALSE(offered(p.abilitySID)) << "it replaces " << p.abilitySID;
      }
      break;
    }
    case _PerkType::AbilityCost:
    case _PerkType::AbililyCooldown:
      for (int id : p.abilityGroup) {
        const Ability* now = AbilityManager::GetMatchingAbility(id);
        ASSERT_NE(now, nullptr) << id;
        const Ability& was = abilitiesBefore.at(id);
        const bool cost = p.type == _PerkType::AbilityCost;
        const float old = cost ? was.energy : was.cdDuration;
        const float expect = std::max(0.0f, pct ? old * p.Value(0) : old - p.Value(0));
        EXPECT_NEAR(cost ? now->energy : now->cdDuration, expect, 1e-4f) << "ability " << id;
      }
      break;
    default:
      break;
  }
}

TEST_F(AbilityPerkTrial, EveryPerkOfTheCatalogueChangesWhatItNames) {
  const std::vector<Perk>* all = PerkManager::GetAllPerks();
  ASSERT_NE(all, nullptr);
  ASSERT_FALSE(all->empty()) << "the perk catalogue is empty";
  std::vector<bool> typeSeen(kPerkTypeCount, false);
  for (const Perk& p : *all)
    if (p.TypeNumber() >= 0 && p.TypeNumber() < kPerkTypeCount) typeSeen[p.TypeNumber()] = true;
  for (int t = 0; t < kPerkTypeCount; ++t) EXPECT_TRUE(typeSeen[t]) << "no perk of type " << t << " in the catalogue";

  UnitTower* cannon = Tower("Cannon");
  ASSERT_NE(cannon, nullptr);
  const float cannonHP = cannon->GetFullHP(), cannonDamage = cannon->GetDamageMin(), cannonRange = cannon->GetRange();
  // The build menu's cannon: its price is the build cost.
  const UnitTower* menuCannon = nullptr;
  for (const Ref<UnitTower>& m : BuildManager::GetTowerList())
    if (m.get() && m->prefabID == cannon->prefabID) menuCannon = m.get();
  ASSERT_NE(menuCannon, nullptr);
  const std::vector<int> cannonCost = menuCannon->GetCost();
  int regenResource = 0, regenLife = 0;
  Subscription regen = PerkManager::onRegenResourceE.Subscribe([&](const std::vector<int>&) { ++regenResource; });
  Subscription lifeRegen = PerkManager::onRegenLifeE.Subscribe([&](int) { ++regenLife; });

  // In catalogue order, so that every prerequisite and perk minimum is met
  // by the purchases before it; a perk that waits for its wave waits here.
  const int perksBefore = PerkManager::perkPoint;
  int bought = 0;
  for (int i = 0; i < PerkManager::GetTotalPerkCount(); ++i) {
    Perk* p = PerkManager::GetPerk(i);
    ASSERT_NE(p, nullptr);
    for (int f = 0; f < 60 * 120 && p->IsAvailable() == 2; ++f) Step(1);
    SCOPED_TRACE(p->name + " at position " + std::to_string(i));
    ASSERT_EQ(p->IsAvailable(), 0);
    std::map<int, Ability> abilities;
    for (const Ability& a : *AbilityManager::GetAllAbilityList()) abilities[a.ID] = a;
    const std::vector<int> rsc = Resources();
    const int life = GameControl::GetPlayerLife(), cap = GameControl::GetPlayerLifeCap();
    const Perk record = *p;
    ASSERT_TRUE(PerkManager::Unlock(i));
    ++bought;
    EXPECT_EQ(p->unlocked, !record.repeatable);
    CheckPurchase(record, rsc, life, cap, abilities);
  }
  EXPECT_EQ(PerkManager::perkPoint, perksBefore + bought);

  for (const TotalCase& c : TotalCases()) EXPECT_NEAR(c.actual(), c.expected(*all), 1e-4f) << c.name;

  // The tower figures after the tower perks.
  if (Sum(*all, _PerkType::TowerBuffHP, 0) > 0) {
    EXPECT_GT(cannon->GetFullHP(), cannonHP);
  }
  if (Sum(*all, _PerkType::TowerBuffAttack, 0) > 0) {
    EXPECT_GT(cannon->GetDamageMin(), cannonDamage);
  }
  float buildCut = 0;
  for (const Perk& p : *all)
    if (p.type == _PerkType::TowerAllCostReduction || p.type == _PerkType::TowerBuildCostReduction ||
        ((p.type == _PerkType::SpecificTowerAllCostReduction || p.type == _PerkType::SpecificTowerBuildCostReduction) &&
         p.towerID == cannon->prefabID))
      buildCut += p.Rsc(0);
  if (buildCut > 0) {
    EXPECT_LT(menuCannon->GetCost().at(0), cannonCost.at(0)) << "the cost perks left the cannon's price";
  }
  for (const Perk& p : *all) {
    if (p.type == _PerkType::SpecificTowerBuffRange && p.towerID == cannon->prefabID && p.Value(0) > 0) {
      EXPECT_GT(cannon->GetRange(), cannonRange);
    }
    // The per-tower tables hold the sums of their perks.
    float sum0 = 0;
    for (const Perk& q : *all)
      if (q.type == p.type && q.towerID == p.towerID) sum0 += q.Value(0);
    if (p.type == _PerkType::SpecificTowerStun) {
      ASSERT_EQ(PerkManager::GetTowerStun(p.towerID).size(), 2u) << p.towerID;
      EXPECT_NEAR(PerkManager::GetTowerStun(p.towerID)[0], sum0, 1e-4f);
    }
    if (p.type == _PerkType::SpecificTowerSlow) {
      ASSERT_EQ(PerkManager::GetTowerSlow(p.towerID).size(), 2u) << p.towerID;
      EXPECT_NEAR(PerkManager::GetTowerSlow(p.towerID)[0], sum0, 1e-4f);
    }
    if (p.type == _PerkType::SpecificTowerCriticalChance || p.type == _PerkType::SpecificTowerCritical) {
      float chance = 0;
      for (const Perk& q : *all)
        if ((q.type == _PerkType::SpecificTowerCriticalChance || q.type == _PerkType::SpecificTowerCritical) &&
            q.towerID == p.towerID)
          chance += q.Value(0);
      EXPECT_NEAR(PerkManager::GetTowerCritChance(p.towerID), chance, 1e-4f) << p.towerID;
    }
    if (p.type == _PerkType::SpecificTowerLevelBonus) {
      EXPECT_EQ(PerkManager::GetTowerLevelBonus(p.towerID), static_cast<int>(sum0)) << p.towerID;
    }
    if (p.type == _PerkType::SpecificTowerBuffAttack && p.modTypeVal == _ModifierType::value) {
      EXPECT_GT(PerkManager::GetTowerBuffAttVal(p.towerID), 0) << p.towerID;
    }
    if (p.type == _PerkType::SpecificTowerBuffHP && p.modTypeVal == _ModifierType::percentage) {
      EXPECT_GT(PerkManager::GetTowerBuffHPMod(p.towerID), 0) << p.towerID;
    }
  }
  // The regeneration perks run on after their purchase; a life regeneration
  // whose least draw is a whole life gains at every tick.
  StepSeconds(30);
  if (typeSeen[static_cast<int>(_PerkType::ResourceGeneration)]) {
    EXPECT_GT(regenResource, 0);
  }
  bool lifeTicks = false;
  for (const Perk& p : *all) lifeTicks = lifeTicks || (p.type == _PerkType::LifeRegen && p.Value(0) >= 1);
  if (lifeTicks) {
    EXPECT_GT(regenLife, 0);
  }
}

// ---- the dump
// ------------------------------------------------------------------------

const Value* FindComponent(const Value& dump, const std::string& type) {
  for (const Value& o : dump.Find("objects")->items())
    if (const Value* c = o.Find("components")->Find(type)) return c;
  return nullptr;
}

// The perk manager's statics in a dump, by name.
std::map<std::string, Value> PerkStatics(const Value& dump) {
  std::map<std::string, Value> out;
  if (const Value* statics = dump.Find("statics"))
    for (const auto& [k, v] : statics->members())
      if (k.rfind("PerkManager::", 0) == 0) out[k] = v;
  return out;
}

TEST_F(AbilityPerkTrial, TheDumpShowsTheCatalogueByFieldAndTheChangedStatics) {
  const std::vector<Perk>* all = PerkManager::GetAllPerks();
  ASSERT_TRUE(all && !all->empty());
  const std::map<std::string, Value> before = PerkStatics(engine_->Dump(false));
  ASSERT_FALSE(before.empty()) << "no perk statics in the dump";
  const Perk first = (*all)[0];
  ASSERT_TRUE(PerkManager::Unlock(0)) << first.name;
  const Value dump = engine_->Dump();
  const Value* pm = FindComponent(dump, "PerkManager");
  ASSERT_NE(pm, nullptr);
  const Value* list = pm->Find("allPerkList");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->items().size(), all->size());
  for (size_t i = 0; i < all->size(); ++i) {
    const Value& v = list->items()[i];
    const Perk& p = (*all)[i];
    SCOPED_TRACE("perk " + std::to_string(i));
    for (const char* field :
         {"ID", "name", "type", "value", "prereq", "costs", "waveMin", "perkMin", "modTypeVal", "modTypeRsc", "rsc",
          "towerID", "abilityID", "abilitySID", "abilityGroup", "repeatable", "unlocked", "enableInlvl"}) {
      EXPECT_NE(v.Find(field), nullptr) << "no " << field;
    }
    if (!v.Find("ID") || !v.Find("type") || !v.Find("value") || !v.Find("costs") || !v.Find("prereq")) continue;
    EXPECT_EQ(v.Find("ID")->AsInt(), p.ID);
    // The kind by its name, as a designer writes it in a scene.
    EXPECT_EQ(v.Find("type")->AsString(), EnumNames<_PerkType>::names.at(p.TypeNumber()));
    ASSERT_EQ(v.Find("value")->items().size(), p.value.size());
    for (size_t k = 0; k < p.value.size(); ++k) EXPECT_FLOAT_EQ(v.Find("value")->items()[k].AsDouble(), p.value[k]);
    ASSERT_EQ(v.Find("costs")->items().size(), p.costs.size());
    for (size_t k = 0; k < p.costs.size(); ++k) EXPECT_EQ(v.Find("costs")->items()[k].AsInt(), p.costs[k]);
    EXPECT_EQ(v.Find("prereq")->items().size(), p.prereq.size());
  }
  EXPECT_EQ(list->items()[0].Find("unlocked")->AsBool(), !first.repeatable);

  // The purchase shows under statics: the perk count, and the total it raised.
  const std::map<std::string, Value> after = PerkStatics(dump);
  ASSERT_TRUE(after.count("PerkManager::perkPoint"));
  EXPECT_EQ(after.at("PerkManager::perkPoint").AsInt(), before.at("PerkManager::perkPoint").AsInt() + 1);
  std::vector<std::string> changed;
  for (const auto& [k, v] : after)
    if (k != "PerkManager::perkPoint" && before.count(k) && !(before.at(k) == v)) changed.push_back(k);
  EXPECT_FALSE(changed.empty()) << first.name << " changed no perk total in the dump";
}

}  // namespace
}  // namespace rd
