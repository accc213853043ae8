/*
 * Damage is sent into creeps, towers and plain units through their public calls, and the outcome
 * is read back as HP, shield, death state, events and overlay texts. The fixture's helpers build a
 * unit with given default HP and shield; tests then adjust its fields or the static damage table,
 * perk totals and global factors that scale a hit. Where HP itself is scaled, those statics are
 * set before the unit is built, because its full HP is already scaled when the helper returns.
 * Frames are run only where a test needs a delayed effect, such as a creep's return to the pool.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/services/object_pool_manager.h"
#include "units/shoot_object.h"
#include "units/unit_test_support.h"

namespace rd {
namespace {

using test::MakeUnit;
using test::OverlayRecorder;

class UnitDamageTest : public ::testing::Test {
 protected:
  // Declared before the engine, so it is constructed first and destroyed last, outliving every
  // unit the engine holds.
  test::NeutralWorld neutral;
  Engine engine{EngineOptions{}};

  UnitCreep* Creep(float hp, float shield = 0) {
    return MakeUnit<UnitCreep>(engine, [&](UnitCreep& c) {
      c.HPAttribute.fullHPDefault = hp;
      c.HPAttribute.fullShieldDefault = shield;
    });
  }
  UnitTower* Tower(float hp) {
    return MakeUnit<UnitTower>(engine, [&](UnitTower& t) { t.HPAttribute.fullHPDefault = hp; });
  }
};

TEST_F(UnitDamageTest, ShieldAbsorbsFirstUnlessPierced) {
  struct Case {
    float dmg;
    bool pierce;
    float shield, hp;
  };
  // Every case starts from 50 HP and 20 shield. A hit of 30 uses up the shield and passes 10 on,
  // leaving 40 HP; pierced, it skips the shield and leaves 20 HP. A hit of 100 exceeds the 70 in
  // total, and HP stops at 0.
  const Case cases[] = {
      {30, false, 0, 40}, {20, false, 0, 50}, {5, false, 15, 50}, {30, true, 20, 20}, {100, false, 0, 0},
  };
  for (const Case& c : cases) {
    UnitCreep* u = Creep(50, 20);
    ASSERT_EQ(u->GetCurrentShield(), 20);
    u->ApplyDamage(c.dmg, 0, c.pierce);
    EXPECT_EQ(u->GetCurrentShield(), c.shield) << c.dmg << (c.pierce ? " pierced" : "");
    EXPECT_EQ(u->GetCurrentHP(), c.hp) << c.dmg << (c.pierce ? " pierced" : "");
    EXPECT_EQ(u->IsDead(), c.hp == 0);
  }
}

// Towers lose fractions and flat amounts; creeps have damage scaled by
// (1 + mod) and a flat amount added, which is how abilities strip armor.
TEST_F(UnitDamageTest, ReductionsWorkOppositeWaysForTowersAndCreeps) {
  struct Case {
    bool tower;
    float mod, val, perkMod, perkVal, dmg, want;
  };
  // Tower fractions from unit and perks add up before the flat amounts come off: 8 x (1 - 0.5) - 2
  // = 2. Results stop at 0 on both sides, as with a tower's 4 - 5 or a creep's factor of 1 - 2. A
  // positive creep mod does not raise damage: with 0.5, a hit of 8 stays 8.
  const Case cases[] = {
      {true, 0, 5, 0, 0, 4, 0},        {false, 0, 5, 0, 0, 4, 9},       {true, 0.25f, 0, 0, 0, 8, 6},
      {false, -0.25f, 0, 0, 0, 8, 6},  {false, 0.5f, 0, 0, 0, 8, 8},    {true, 1.5f, 0, 0, 0, 8, 0},
      {true, 0.25f, 1, 0.25f, 1, 8, 2}, {false, 0, 0, 0.5f, 3, 8, 8},  // tower perks never reach creeps
      {false, -2, 0, 0, 0, 8, 0},
  };
  for (const Case& c : cases) {
    // The perk totals are static, so they are written in every round, zeros included, to keep one
    // case from leaking into the next.
    PerkManager::allTowerDefBuffModifier = c.perkMod;
    PerkManager::allTowerDefBuffValue = c.perkVal;
    Unit* u = c.tower ? static_cast<Unit*>(Tower(100)) : static_cast<Unit*>(Creep(100));
    u->dmgReducMod = c.mod;
    u->dmgReducVal = c.val;
    u->ApplyDamage(c.dmg);
    EXPECT_FLOAT_EQ(100 - u->GetCurrentHP(), c.want)
        << (c.tower ? "tower" : "creep") << " mod " << c.mod << " val " << c.val << " perks " << c.perkMod << "/"
        << c.perkVal;
  }
}

TEST_F(UnitDamageTest, ArmorFactorAndGlobalFactorScaleDamageButNotPercentageDamage) {
  // The factor is looked up by the unit's armor type, then by the damage type's index. Soft
  // against type 1 gives 0.5, and Odd against type 0 gives -1.
  DamageTable::armorTypes = {ArmorType(0, "Soft", "", {1, 0.5f}), ArmorType(1, "Odd", "", {-1, 2})};
  DamageTable::dmgTypes = {DamageType{0, "A", ""}, DamageType{1, "B", ""}};
  GlobalStatsModifier::TowerToCreepDmg = 2;
  GlobalStatsModifier::CreepToTowerDmg = 3;

  UnitCreep* c = Creep(100);
  c->ApplyDamage(10, 1);  // 0.5 x 10 x 2
  EXPECT_FLOAT_EQ(c->GetCurrentHP(), 90);
  c->armorType = 1;
  c->ApplyDamage(10, 0);  // a negative factor floors at 0
  EXPECT_FLOAT_EQ(c->GetCurrentHP(), 90);
  c->ApplyDamagePercentage(0.25f);  // of full HP, no factor of either kind
  // A quarter of the full 100 takes 25 from the 90 left; a quarter of current HP would have left
  // 67.5.
  EXPECT_FLOAT_EQ(c->GetCurrentHP(), 65);

  UnitTower* t = Tower(100);
  t->ApplyDamage(10, 1);
  // 0.5 x 10 x 3 = 15, using the creep-to-tower factor.
  EXPECT_FLOAT_EQ(t->GetCurrentHP(), 85);
  t->ApplyShieldDamage(1, 0);  // no shield: HP untouched
  EXPECT_FLOAT_EQ(t->GetCurrentHP(), 85);

  Unit* plain = MakeUnit<Unit>(engine, [](Unit& u) { u.HPAttribute.fullHPDefault = 100; });
  plain->ApplyDamage(10, 1);  // no global factor for a unit of no kind
  EXPECT_FLOAT_EQ(plain->GetCurrentHP(), 95);
}

TEST_F(UnitDamageTest, GlobalHPAndShieldFactorsApplyPerKind) {
  GlobalStatsModifier::CreepHP = 2;
  GlobalStatsModifier::CreepShield = 3;
  GlobalStatsModifier::TowerHP = 0.5f;
  UnitCreep* c = Creep(10, 4);
  EXPECT_EQ(c->GetFullHP(), 20);
  // Current HP starts at the scaled maximum, 10 x 2, not at the default.
  EXPECT_EQ(c->GetCurrentHP(), 20);
  EXPECT_EQ(c->GetFullShield(), 12);
  UnitTower* t = Tower(10);
  EXPECT_EQ(t->GetFullHP(), 5);
}

TEST_F(UnitDamageTest, TowerHPTakesThePerkTotals) {
  PerkManager::allTowerHPBuffValue = 5;
  PerkManager::allTowerHPBuffModifier = 0.5f;
  UnitTower* t = MakeUnit<UnitTower>(engine, [](UnitTower& u) {
    u.HPAttribute.fullHPDefault = 10;
    u.prefabID = 2;
  });
  // The flat bonus is added after the multiplication; scaling it too would give 22.5.
  EXPECT_FLOAT_EQ(t->GetFullHP(), 20);  // 5 + 1.5 x 10
  UnitCreep* c = Creep(10);
  EXPECT_FLOAT_EQ(c->GetFullHP(), 10);
}

TEST_F(UnitDamageTest, EachDamageShowsItsFigureAsText) {
  UnitCreep* c = Creep(100, 10);
  c->transform().SetPosition(glm::vec3(1, 2, 3));
  OverlayRecorder rec;
  // The shield takes 10 of this hit, yet the text shows the whole 30 rather than the 20 that
  // reaches HP.
  c->ApplyDamage(30);
  c->ApplyDamage(2.5f);
  c->ApplyDamage(1.0f / 3.0f);
  c->ApplyShieldDamage(4, 0);  // shield hits show nothing
  ASSERT_EQ(rec.seen.size(), 3u);
  EXPECT_EQ(rec.seen[0].msg, "30");
  EXPECT_EQ(rec.seen[1].msg, "2.5");
  EXPECT_EQ(rec.seen[2].msg, "0.3333333");
  for (const EffectOverlay& e : rec.seen) {
    EXPECT_EQ(e.type, 0);
    EXPECT_EQ(e.pos, glm::vec3(1, 2, 3));
  }
}

TEST_F(UnitDamageTest, ImmunityStopsDamageButNotKillOrBreakShield) {
  UnitCreep* c = Creep(50, 20);
  // This is what makes the creep immune. No frame runs in the test, so the immunity cannot run out
  // before the last check.
  c->ShieldUp(2);
  OverlayRecorder rec;
  c->ApplyDamage(30);
  c->ApplyDamagePercentage(0.5f);
  c->ApplyShieldDamage(10, 0);
  EXPECT_EQ(c->GetCurrentHP(), 50);
  EXPECT_EQ(c->GetCurrentShield(), 20);
  EXPECT_TRUE(rec.seen.empty());

  c->BreakShield();
  EXPECT_EQ(c->GetCurrentShield(), 0);
  // Breaking clears the full value along with the current one.
  EXPECT_EQ(c->GetFullShield(), 0);
  c->Kill();
  EXPECT_TRUE(c->IsDead());
}

TEST_F(UnitDamageTest, KillFailsAgainstAShieldAboveTenTimesHP) {
  UnitCreep* c = Creep(10, 1000);
  // Kill goes through the shield like an ordinary hit of ten times HP: 10 x 10 = 100, so 1000
  // drops to 900 and none of it reaches HP.
  c->Kill();
  EXPECT_FALSE(c->IsDead());
  EXPECT_EQ(c->GetCurrentShield(), 900);
  EXPECT_EQ(c->GetCurrentHP(), 10);
  c->Kill();  // 900 - 100
  EXPECT_EQ(c->GetCurrentShield(), 800);
}

TEST_F(UnitDamageTest, ACreepDiesOnceAnnouncingItsWave) {
  std::vector<int> deaths;
  Subscription dead = Unit::onDeadE.Subscribe([&](int wave) { deaths.push_back(wave); });
  UnitCreep* c = Creep(10);
  c->waveID = 4;
  c->ApplyDamage(20);
  c->ApplyDamage(20);
  c->Kill();
  c->ApplyDamagePercentage(1);
  EXPECT_TRUE(c->IsDead());
  EXPECT_EQ(c->GetCurrentHP(), 0);
  // Four calls could each have killed, but only the first fatal one is announced, with the creep's
  // wave as the value.
  EXPECT_EQ(deaths, std::vector<int>{4});
  // The pool takes it back once its death clip has played (none: one step).
  engine.RunFrame();
  EXPECT_FALSE(c->object().activeSelf());  // returned to the pool (untagged: only deactivated)

  // A new life may die again.
  c->object().SetActive(true);
  // Init clears the dead state and refills HP, so the next 10 points kill again. The object is
  // activated first because an inactive unit ignores damage.
  c->Init();
  c->waveID = 5;
  c->ApplyDamage(10);
  EXPECT_EQ(deaths, (std::vector<int>{4, 5}));
}

TEST_F(UnitDamageTest, ScoredAndPooledUnitsTakeNoFurtherDamage) {
  std::vector<int> deaths;
  Subscription dead = Unit::onDeadE.Subscribe([&](int wave) { deaths.push_back(wave); });
  OverlayRecorder rec;

  UnitCreep* scored = Creep(10, 5);
  scored->scored = true;
  scored->ApplyDamage(4);
  scored->Kill();
  scored->BreakShield();
  scored->ApplyDot(Dot{}, 0);
  EXPECT_EQ(scored->GetCurrentHP(), 10);
  EXPECT_EQ(scored->GetCurrentShield(), 5);
  EXPECT_FALSE(scored->IsDead());

  UnitCreep* pooled = Creep(10);
  // An inactive object is what the unit code sees of a pooled creep; neither damage nor Kill may
  // touch it.
  pooled->object().SetActive(false);
  pooled->ApplyDamage(50);
  pooled->Kill();
  EXPECT_EQ(pooled->GetCurrentHP(), 10);
  EXPECT_FALSE(pooled->IsDead());

  EXPECT_TRUE(deaths.empty());
  EXPECT_TRUE(rec.seen.empty());
}

TEST_F(UnitDamageTest, LifeUnitsAnnounceEveryHitBeforeDying) {
  std::vector<float> hpSeen;
  std::vector<bool> deadSeen;
  // The handler samples the unit during the event. HP is already reduced, 10 - 4 = 6 and then 0,
  // while the unit does not yet count as dead, even on the fatal hit.
  Subscription attacked = Unit::onLifeUnitAttackedE.Subscribe([&](Unit& u) {
    hpSeen.push_back(u.GetCurrentHP());
    deadSeen.push_back(u.IsDead());
  });
  UnitTower* t = MakeUnit<UnitTower>(engine, [](UnitTower& u) {
    u.HPAttribute.fullHPDefault = 10;
    u.tieToPlayerLife = true;
  });
  int destroyed = 0;
  bool deadWhenRemoved = false;
  Subscription gone = UnitTower::onDestroyE.Subscribe([&](UnitTower& d) {
    // Any other tower would add 100, so a total of 1 proves a single event for this very tower.
    destroyed += &d == t ? 1 : 100;
    deadWhenRemoved = d.IsDead();
  });
  // The Ref reads null once the tower is destroyed. The raw pointer must not be dereferenced after
  // the fatal hit.
  Ref<UnitTower> tower(t);
  t->ApplyDamage(4);
  t->ApplyDamage(20);
  EXPECT_EQ(hpSeen, (std::vector<float>{6, 0}));
  EXPECT_EQ(deadSeen, (std::vector<bool>{false, false}));
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(deadWhenRemoved);
  EXPECT_EQ(tower.get(), nullptr);  // a dead tower leaves the scene

  UnitCreep* c = Creep(10);
  c->ApplyDamage(1);
  EXPECT_EQ(hpSeen.size(), 2u);  // not a life unit
}

TEST_F(UnitDamageTest, ShotsInFlightTellWhetherTheUnitIsAsGoodAsDead) {
  UnitCreep* c = Creep(10);
  auto shot = [&](float dmg) {
    ShootObject* s = engine.CreateObject("Shot")->AddComponent<ShootObject>();
    s->SetAttackInfo(AttackInfo{.dmgHP = dmg});
    return s;
  };
  ShootObject* a = shot(4);
  ShootObject* b = shot(6);
  c->AddIncShootObject(a);
  EXPECT_FALSE(c->PotentialKilled());
  // 4 + 6 equals the creep's 10 HP, and an exact match already counts as killed.
  c->AddIncShootObject(b);
  EXPECT_TRUE(c->PotentialKilled());
  c->RemoveIncShootObject(a);
  EXPECT_FALSE(c->PotentialKilled());
  // With this shot back, the sum would be 10 again if the destroyed one still counted, so a false
  // result shows that it was dropped.
  c->AddIncShootObject(a);
  engine.Destroy(&b->object());
  engine.RunFrame();  // a destroyed shot carries nothing
  EXPECT_FALSE(c->PotentialKilled());
}

TEST_F(UnitDamageTest, DeadUnitOfNoKindReturnsToItsPool) {
  ObjectPoolManager::Init();
  Object tmpl("Dummy");
  tmpl.AddComponent<Unit>();
  Object* o = ObjectPoolManager::Spawn(&tmpl);
  engine.RunFrame();
  Unit* u = o->GetComponent<Unit>();
  u->ApplyDamage(100);
  // No frame runs between the hit and this check: a plain unit goes back at once, whereas a creep
  // takes a step first.
  EXPECT_FALSE(o->activeSelf());
  EXPECT_EQ(ObjectPoolManager::PoolList()[0].GetAvailableCount(), 2u);  // both spares again
  // The pools are emptied while the template, a local object, still exists.
  ObjectPoolManager::ClearAll();
}

}  // namespace
}  // namespace rd
