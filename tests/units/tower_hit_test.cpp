// What one tower hit does to a unit: the critical rule, the instant kill and
// its cooldown, the shield rules, the draws in their order, the worked-out
// hit, the splash and the experience it earns. Towers are made by hand
// (figures set directly), so none of this waits on the tower model.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "units/shoot_object.h"
#include "units/tower_attack_test_support.h"
#include "units/tower_level_hooks.h"
#include "units/tower_perk_lookup.h"
#include "units/unit_test_support.h"

namespace rd {
namespace {

using test::MakeUnit;

class CritPerks final : public TowerPerkLookup {
 public:
  float chance = 0, mod = 0, val = 0, attMod = 0, attVal = 0;
  float AllTowerCriticalChance() const override { return chance; }
  float AllTowerCriticalDmgModifier() const override { return mod; }
  float AllTowerCriticalDmgValue() const override { return val; }
  float AllTowerAttackBuffModifier() const override { return attMod; }
  float AllTowerAttackBuffValue() const override { return attVal; }
};

class TowerHitTest : public ::testing::Test {
 protected:
  TowerHitTest() { test::RunSeconds(engine, 0.3); }
  ~TowerHitTest() override {
    TowerPerkLookup::Install(previousPerks);
  }

  UnitCreep* Creep(float hp, float shield = 0, glm::vec3 pos = glm::vec3(0)) {
    UnitCreep* c = MakeUnit<UnitCreep>(engine, [&](UnitCreep& u) {
      u.HPAttribute.fullHPDefault = hp;
      u.HPAttribute.fullShieldDefault = shield;
      u.transform().SetPosition(pos);
    });
    c->object().SetLayer(31);
    return c;
  }
  // A single-target tower dealing exactly `dmg`, no effects, no shield rules.
  // Figures set once the tower stands (its creation derives them from its
  // stat records); made after the level's first moments, so it is not taken
  // for a pre-placed tower that builds and derives them again.
  UnitTower* Tower(float dmg) {
    UnitTower* t = MakeUnit<UnitTower>(engine);
    t->transform().SetPosition(glm::vec3(0, 0, -50));
    t->damageMin = t->damageMax = dmg;
    t->attBuffMod = 1;
    t->attBuffVal = 0;
    t->aoeRadius = 0;
    t->maskTarget = 1u << 31;
    t->crit = Critical{};
    t->stun = Stun{};
    t->slow.duration = 0;
    t->dot.interval = 0;
    t->instantKill.chance = 0;
    t->damageShieldOnly = false;
    t->shieldBreaker = 0;
    t->shieldPiercing = 1;  // no shot bypasses the shield unless a test says so
    return t;
  }
  float Lost(const Unit* u) const { return u->GetFullHP() - u->GetCurrentHP(); }

  test::NeutralWorld neutral;
  Engine engine{EngineOptions{}};
  test::FakeTowerLevel level;  // installed while the test runs; damage on arrival unless a case says
  CritPerks perks;
  // Whatever was installed before (the perk manager's, in a full run), put
  // back after the test.
  const TowerPerkLookup* previousPerks = &TowerPerkLookup::Current();
};

// The multiplier is the record's modifier on top of the plain hit, plus the
// all-tower perk; the bonus is added after it.
TEST_F(TowerHitTest, CriticalHitMultipliesByOnePlusTheModifierAndAddsTheBonus) {
  struct Case {
    const char* name;
    float dmgModifier, dmgBonus, perkChance, perkMod, perkVal;
    float want;
  };
  const Case cases[] = {
      {"half", 0.5f, 0, 0, 0, 0, 15},        {"double", 1, 0, 0, 0, 0, 20},
      {"bonus", 0.5f, 3, 0, 0, 0, 18},       {"perk mod", 0.5f, 0, 0, 0.5f, 0, 20},
      {"perk value", 0, 0, 0, 0, 4, 14},      {"perk chance only", 0.5f, 0, 1, 0, 0, 15},
  };
  TowerPerkLookup::Install(&perks);
  for (const Case& c : cases) {
    perks.chance = c.perkChance;
    perks.mod = c.perkMod;
    perks.val = c.perkVal;
    UnitTower* t = Tower(10);
    t->crit.chance = c.perkChance > 0 ? 0 : 1;
    t->crit.dmgModifier = c.dmgModifier;
    t->crit.dmgBonus = c.dmgBonus;
    UnitCreep* u = Creep(100);
    t->ApplyEffect(u, true, 0);
    EXPECT_FLOAT_EQ(Lost(u), c.want) << c.name;
  }
}

TEST_F(TowerHitTest, AUnitImmuneToCriticalsNeverTakesOne) {
  UnitTower* t = Tower(10);
  t->crit.chance = 1;
  t->crit.dmgModifier = 1;
  UnitCreep* u = Creep(1000);
  u->immuneToCrit = true;
  EXPECT_EQ(t->GetCriticalChance(u), 0);
  for (int i = 0; i < 20; ++i) t->ApplyEffect(u, true, 0);
  for (int i = 0; i < 20; ++i) t->ApplyEffect(u, 1.0f);
  EXPECT_FLOAT_EQ(Lost(u), 400);
}

// The draws of a shot hit, replayed on a copy of the stream: shield break,
// critical, damage, piercing. Any change of order shows on some seed.
TEST_F(TowerHitTest, AShotHitDrawsShieldBreakCriticalDamageAndPiercingInThatOrder) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    UnitTower* t = Tower(0);
    t->damageMin = 10;
    t->damageMax = 20;
    t->crit.chance = 0.5f;
    t->crit.dmgModifier = 0.5f;
    t->shieldBreaker = 0.3f;
    t->shieldPiercing = 0.5f;
    UnitCreep* u = Creep(100, 8);
    Random::Seed(seed);
    Rng mirror(seed);
    t->ApplyEffect(u, true, 0);

    float shield = 8, hp = 100;
    if (mirror.Value01() < 0.3f) shield = 0;
    const bool critical = mirror.Value01() <= 0.5f;
    float dmg = mirror.Range(10.0f, 20.0f);
    if (critical) dmg *= 1.5f;
    const bool pierce = mirror.Value01() > 0.5f;
    if (pierce || dmg > shield) {
      hp -= pierce ? dmg : dmg - shield;
      if (!pierce) shield = 0;
    } else {
      shield -= dmg;
    }
    EXPECT_FLOAT_EQ(u->GetCurrentHP(), hp) << "seed " << seed;
    EXPECT_FLOAT_EQ(u->GetCurrentShield(), shield) << "seed " << seed;
    EXPECT_EQ(Random::Stream().StateHash(), mirror.StateHash()) << "seed " << seed << ": draws left over";
  }
}

// The worked-out hit draws damage first, then the critical, then the
// shield break, replayed on a copy of the stream.
TEST_F(TowerHitTest, TheWorkedOutHitDrawsDamageCriticalAndShieldBreakInThatOrder) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    UnitTower* t = Tower(0);
    t->damageMin = 10;
    t->damageMax = 20;
    t->crit.chance = 0.5f;
    t->crit.dmgModifier = 1;  // x2
    t->crit.dmgBonus = 1;
    t->shieldBreaker = 0.5f;
    UnitCreep* u = Creep(100, 15);
    Random::Seed(seed);
    Rng mirror(seed);
    AttackInfo info;
    ASSERT_TRUE(t->GenAttackInfo(u, info));

    const float raw = mirror.Range(10.0f, 20.0f);
    const bool critical = mirror.Value01() <= 0.5f;
    const float d = critical ? 1 + 2 * raw : raw;
    EXPECT_FLOAT_EQ(info.dmgShield, std::min(d, 15.0f)) << "seed " << seed;
    EXPECT_FLOAT_EQ(info.dmgHP, std::max(0.0f, d - 15)) << "seed " << seed;
    EXPECT_EQ(info.breakShield, mirror.Value01() < 0.5f) << "seed " << seed;
    EXPECT_FALSE(info.critical);
    EXPECT_EQ(Random::Stream().StateHash(), mirror.StateHash()) << "seed " << seed << ": draws left over";
  }
}

// A beam tick deals its share of the whole hit, critical bonus included, and
// carries the effects only when asked to.
TEST_F(TowerHitTest, ADividedHitDealsItsShareAndEffectsOnlyWhenAsked) {
  UnitTower* t = Tower(10);
  t->crit.chance = 1;
  t->crit.dmgModifier = 0;  // x1
  t->crit.dmgBonus = 5;
  t->slow.duration = 2;
  t->slow.slowFactor = 0.5f;
  UnitCreep* u = Creep(100);
  t->ApplyEffect(u, false, 5);
  EXPECT_FLOAT_EQ(Lost(u), 3);
  EXPECT_TRUE(u->slowEffect.empty());
  t->ApplyEffect(u, true, 5);
  EXPECT_FLOAT_EQ(Lost(u), 6);
  EXPECT_EQ(u->slowEffect.size(), 1u);
}

TEST_F(TowerHitTest, AShotsInstantKillStartsTheCooldownWhichAreaHitsIgnore) {
  UnitTower* t = Tower(1);
  t->instantKill.chance = 1;
  t->instantKill.HPThreshold = 1;
  UnitCreep* first = Creep(50);
  t->ApplyEffect(first, true, 0);
  EXPECT_TRUE(first->IsDead());
  EXPECT_TRUE(t->instantKillOnCD);

  UnitCreep* second = Creep(50);
  t->ApplyEffect(second, true, 0);
  EXPECT_FALSE(second->IsDead()) << "no outright kill while the cooldown runs";
  EXPECT_FLOAT_EQ(Lost(second), 1);
  AttackInfo info;
  ASSERT_TRUE(t->GenAttackInfo(second, info));
  EXPECT_FALSE(info.instantKill);

  UnitCreep* area = Creep(50);
  t->ApplyEffect(area, 1.0f);
  EXPECT_TRUE(area->IsDead()) << "area hits kill outright regardless";

  test::RunSeconds(engine, 2.9);
  EXPECT_TRUE(t->instantKillOnCD);
  test::RunSeconds(engine, 0.2);
  EXPECT_FALSE(t->instantKillOnCD) << "the default cooldown is 3 s";
  t->ApplyEffect(second, true, 0);
  EXPECT_TRUE(second->IsDead());
}

TEST_F(TowerHitTest, AShieldOnlyTowerNeverLowersHP) {
  UnitTower* t = Tower(20);
  t->damageShieldOnly = true;
  t->shieldPiercing = 0;  // would bypass the shield on almost every ordinary hit
  UnitCreep* u = Creep(50, 5);
  t->ApplyEffect(u, true, 0);
  t->ApplyEffect(u, 1.0f);
  EXPECT_EQ(u->GetCurrentHP(), 50);
  EXPECT_EQ(u->GetCurrentShield(), 0);
  AttackInfo info;
  ASSERT_TRUE(t->GenAttackInfo(Creep(50, 5), info));
  EXPECT_EQ(info.dmgHP, 0);
  EXPECT_FLOAT_EQ(info.dmgShield, 20);
}

TEST_F(TowerHitTest, TheWorkedOutHitSplitsDamageBetweenShieldAndHP) {
  DamageTable::armorTypes = {ArmorType(0, "Plain", "", {1, 0.5f})};
  DamageTable::dmgTypes = {DamageType{0, "A", ""}, DamageType{1, "B", ""}};
  struct Case {
    const char* name;
    float shield, reducMod, reducVal;
    int dmgType;
    float wantShield, wantHP;
  };
  const Case cases[] = {
      {"through the shield", 5, 0, 0, 0, 5, 7}, {"held by the shield", 20, 0, 0, 0, 12, 0},
      {"armour table", 0, 0, 0, 1, 0, 6},        {"reductions", 0, -0.5f, 1, 0, 0, 7},
  };
  for (const Case& c : cases) {
    UnitTower* t = Tower(12);
    t->damageType = c.dmgType;
    UnitCreep* u = Creep(100, c.shield);
    u->dmgReducMod = c.reducMod;
    u->dmgReducVal = c.reducVal;
    AttackInfo info;
    ASSERT_TRUE(t->GenAttackInfo(u, info));
    EXPECT_FLOAT_EQ(info.dmgShield, c.wantShield) << c.name;
    EXPECT_FLOAT_EQ(info.dmgHP, c.wantHP) << c.name;
    EXPECT_EQ(info.damageType, c.dmgType) << c.name;
  }
  UnitTower* killer = Tower(1);
  killer->instantKill.chance = 1;
  killer->instantKill.HPThreshold = 1;
  AttackInfo info;
  ASSERT_TRUE(killer->GenAttackInfo(Creep(40), info));
  EXPECT_TRUE(info.instantKill);
  EXPECT_EQ(info.dmgHP, 50);
  EXPECT_FALSE(killer->GenAttackInfo(nullptr, info));
}

// The record names the tower's own effect records; a unit applies copies,
// so what it does with its slow or dot never reaches the tower, and a later
// change of the tower's record never reaches a slow already applied.
TEST_F(TowerHitTest, EachHitAppliesItsOwnCopyOfTheEffectRecords) {
  UnitTower* t = Tower(1);
  t->slow.duration = 2;
  t->slow.slowFactor = 0.4f;
  t->dot.duration = 1;
  t->dot.interval = 0.5f;
  t->dot.modifier1 = 1;
  UnitCreep* byShot = Creep(100);
  t->ApplyEffect(byShot, true, 0);

  AttackInfo info;
  UnitCreep* byRecord = Creep(100);
  ASSERT_TRUE(t->GenAttackInfo(byRecord, info));
  EXPECT_EQ(info.slow, &t->slow);
  EXPECT_EQ(info.dot, &t->dot);
  ShootObject* shot = engine.CreateObject("Shot")->AddComponent<ShootObject>();
  shot->target = byRecord;
  shot->ApplyEffect(info);

  EXPECT_EQ(t->slow.timeEnd, 0) << "the tower's record got a unit's end time";
  t->slow.slowFactor = 0.9f;
  t->dot.modifier1 = 50;
  for (UnitCreep* u : {byShot, byRecord}) {
    ASSERT_EQ(u->slowEffect.size(), 1u);
    EXPECT_FLOAT_EQ(u->slowEffect[0].slowFactor, 0.4f);
    EXPECT_GT(u->slowEffect[0].timeEnd, 0);
    ASSERT_TRUE(u->currentDot.has_value());
    EXPECT_FLOAT_EQ(u->currentDot->modifier1, 1);
  }
}

TEST_F(TowerHitTest, ASplashOnEmptyGroundEarnsNothingAndASingleHitOnePoint) {
  level.dmgBeforeHit = true;
  auto experienced = [&](float radius) {
    UnitTower* t = Tower(1);
    t->aoeRadius = radius;
    t->gainExp = true;
    t->level = 1;
    t->levelCap = 3;
    t->baseStat.costs = {100};
    for (TowerStat& s : t->upgradeStat) s.costs = {100};
    return t;
  };
  UnitCreep* u = Creep(10, 0, glm::vec3(5, 0, 0));

  UnitTower* splash = experienced(2);
  splash->HitTarget(glm::vec3(20, 0, 0), nullptr);
  EXPECT_EQ(splash->GetExperience(), 0);
  splash->HitTarget(glm::vec3(6, 0, 0), u);
  EXPECT_EQ(splash->GetExperience(), 1);
  EXPECT_EQ(u->GetCurrentHP(), 10) << "the shot's own target got the worked-out hit instead";

  UnitTower* single = experienced(0);
  single->HitTarget(glm::vec3(5, 0, 0), u);
  EXPECT_EQ(single->GetExperience(), 1) << "the damage came with the shot, the point still counts";
  EXPECT_EQ(u->GetCurrentHP(), 10);
  level.dmgBeforeHit = false;
  single->HitTarget(glm::vec3(5, 0, 0), u);
  EXPECT_EQ(single->GetExperience(), 2);
  EXPECT_EQ(u->GetCurrentHP(), 9);

  // At the next upgrade's price the points pay for it (a refusal, here
  // because nothing is built, drops the request, not the payment).
  single->baseStat.costs = {3};
  for (TowerStat& st : single->upgradeStat) st.costs = {3};
  single->HitTarget(glm::vec3(5, 0, 0), u);
  EXPECT_EQ(single->GetExperience(), 0);

  single->levelCap = 1;
  single->HitTarget(glm::vec3(5, 0, 0), u);
  EXPECT_EQ(single->GetExperience(), 0) << "a capped tower learns nothing";
}

TEST_F(TowerHitTest, ASplashHitsEveryUnitInItsRadiusAtFullDamage) {
  UnitTower* t = Tower(3);
  t->aoeRadius = 2;
  UnitCreep* near = Creep(10, 0, glm::vec3(0.5f, 0, 0));
  UnitCreep* edge = Creep(10, 0, glm::vec3(1.9f, 0, 0));
  UnitCreep* far = Creep(10, 0, glm::vec3(4, 0, 0));
  UnitCreep* otherLayer = Creep(10, 0, glm::vec3(1, 0, 0));
  otherLayer->object().SetLayer(30);
  engine.RunFrame();
  t->HitTarget(glm::vec3(0), near);
  EXPECT_EQ(Lost(near), 3);
  EXPECT_EQ(Lost(edge), 3);
  EXPECT_EQ(Lost(far), 0);
  EXPECT_EQ(Lost(otherLayer), 0);
}

TEST_F(TowerHitTest, AUnitWhoseIncomingShotsCarryItsHPIsAsGoodAsDead) {
  level.dmgBeforeHit = true;
  UnitTower* t = Tower(1);
  UnitCreep* u = Creep(10, 0, glm::vec3(0, 0, -40));
  auto shot = [&](float dmgHP) {
    ShootObject* s = engine.CreateObject("Shot")->AddComponent<ShootObject>();
    s->Shoot(u, t);
    AttackInfo info;
    info.dmgHP = dmgHP;
    s->SetAttackInfo(info);
    return s;
  };
  shot(4);
  EXPECT_FALSE(t->KillUponPotentialHit(u));
  shot(6);
  EXPECT_TRUE(t->KillUponPotentialHit(u));
  level.dmgBeforeHit = false;
  EXPECT_FALSE(t->KillUponPotentialHit(u)) << "only when damage is worked out before the hit";
  EXPECT_FALSE(t->KillUponPotentialHit(nullptr));
}

}  // namespace
}  // namespace rd
