// The attack routines: turret volleys with delay, cooldown, clip and
// reload; area pulses; mines; resource income; support buffing.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "level/services/resource_gain_perks.h"
#include "paths/build_grid.h"
#include "platform/animation/animation.h"
#include "platform/physics/collider.h"
#include "units/shoot_object.h"
#include "units/tower_attack_test_support.h"
#include "units/tower_targeting.h"

namespace rd {
namespace {

using test::RunSeconds;
using Type = UnitTower::_TowerType;

// Volleys show as the clip counting down; an unlimited clip (-1) keeps
// counting, so every volley is one step of it whatever the shot does.
double Clip(const UnitTower* t) { return t->currentClip; }

// ---- turret ----------------------------------------------------------------------------

struct CadenceCase {
  const char* name;
  float shootDelay;
  float cooldown;
  double gap;  // game seconds between volleys
};

class TurretCadenceTest : public test::TowerTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(TurretCadenceTest, FiresAfterTheDelayThenWaitsTheRestOfTheCooldown) {
  const CadenceCase& c = GetParam();
  UnitTower* t = Tower([&](UnitTower& u) {
    u.shootDelay = c.shootDelay;
    u.cooldown = c.cooldown;
  });
  // The first volley leaves one delay after the step that found the target.
  CreepAt({2, 0, 0});
  const std::vector<double> at = ChangeTimes([&] { return Clip(t); }, 4 * c.gap + c.shootDelay + 0.05);
  ASSERT_GE(at.size(), 4u);
  EXPECT_NEAR(at[0], c.shootDelay + 1.0 / 60, 1.01 / 60);
  for (size_t i = 1; i < at.size(); ++i) EXPECT_NEAR(at[i] - at[i - 1], c.gap, 1.01 / 60) << i;
}

INSTANTIATE_TEST_SUITE_P(Cadence, TurretCadenceTest,
                         ::testing::Values(CadenceCase{"DelayInsideCooldown", 0.3f, 1.0f, 1.0},
                                           CadenceCase{"NoDelay", 0.0f, 0.5f, 0.5},
                                           CadenceCase{"DelayEqualsCooldown", 1.0f, 1.0f, 1.05},
                                           CadenceCase{"DelayPastCooldown", 0.5f, 0.2f, 0.55}),
                         [](const ::testing::TestParamInfo<CadenceCase>& info) { return std::string(info.param.name); });

class TowerRoutineTest : public test::TowerTest {
 protected:
  // Active instances of a pooled template: a plain object never returns
  // itself, so this counts every spawn.
  static int Spawned(const Object* tmpl) {
    int n = 0;
    for (const Ref<Object>& r : ObjectPoolManager::GetList(tmpl))
      if (r.get() && r->activeInHierarchy()) ++n;
    return n;
  }
  // A shoot point at `pos` facing `rot`.
  Ref<Object> Point(glm::vec3 pos, glm::quat rot = glm::quat(1, 0, 0, 0)) {
    Object* o = engine.CreateObject("ShootPoint");
    o->transform().SetPositionAndRotation(pos, rot);
    return Ref<Object>(o);
  }
  // An Animation with a "fire" clip, as a tower's fire animation body.
  Animation* FireBody() {
    Object* o = engine.CreateObject("FireBody");
    auto* ani = o->AddComponent<Animation>();
    ani->AddClip("fire", 0.5f);
    return ani;
  }
  static AnimationClipPtr FireClip() {
    auto clip = std::make_shared<AnimationClip>();
    clip->name = "fire";
    clip->length = 0.5f;
    return clip;
  }
  // A tower a support tower can find (every tower has its collider on the
  // tower layer).
  UnitTower* Neighbour(glm::vec3 pos) { return Tower({}, pos, Type::Block); }
};

TEST_F(TowerRoutineTest, ATurretFiresOnlyAtATargetStrictlyInsideItsRange) {
  UnitCreep* c = CreepAt({5, 0, 0});
  UnitTower* t = Tower();
  ASSERT_EQ(t->target.get(), c);
  RunSeconds(engine, 1);
  EXPECT_EQ(t->currentClip, -1);
  c->transform().SetPosition({4.9f, 0, 0});
  RunSeconds(engine, 0.1);
  EXPECT_EQ(t->currentClip, -2);
}

TEST_F(TowerRoutineTest, ATurretTakesItsBarrelLimitsFromAProjectileShotOnly) {
  for (auto kind : {ShootObject::_ShootObjectType::Projectile, ShootObject::_ShootObjectType::Missile}) {
    Object* shell = Template("Shell");
    auto* so = shell->AddComponent<ShootObject>();
    so->type = kind;
    so->maxShootAngle = 35;
    so->maxShootRange = 12;
    UnitTower* t = Tower([&](UnitTower& u) { u.shootObject = shell; });
    const bool projectile = kind == ShootObject::_ShootObjectType::Projectile;
    EXPECT_EQ(t->turretMaxAngle, projectile ? 35 : 0);
    EXPECT_EQ(t->turretMaxRange, projectile ? 12 : 0);
  }
}

TEST_F(TowerRoutineTest, AClipOfThreeWaitsForItsReloadTwoSecondsAfterTheThirdVolley) {
  UnitTower* t = Tower([](UnitTower& u) {
    u.cooldown = 0.5f;
    u.clipSize = 3;
    u.currentClip = 3;
    u.reloadDuration = 2;
  });
  const double t0 = Time::time();
  CreepAt({2, 0, 0});
  const std::vector<double> at = ChangeTimes([&] { return Clip(t); }, 3.5);
  ASSERT_GE(at.size(), 4u);
  EXPECT_NEAR(at[1] - at[0], 0.5, 1.01 / 60);
  EXPECT_NEAR(at[2] - at[1], 0.5, 1.01 / 60);
  // Read inside the step, a frame on from the time read after it.
  EXPECT_NEAR(t->lastReloadTime - t0, at[2], 1.01 / 60);
  // The clip leaves 0 when the reload ends, and the fourth volley goes at
  // once (the cooldown after the third ran out long before).
  EXPECT_NEAR(at[3] - at[2], 2.0, 1.01 / 60);
  EXPECT_EQ(t->currentClip, 2);
}

TEST_F(TowerRoutineTest, AVolleySpawnsAShotAtEveryShootPointAndPlaysTheFireAnimation) {
  Object* shot = Template("Shot");
  shot->AddComponent<ShootObject>()->type = ShootObject::_ShootObjectType::Effect;
  Animation* body = FireBody();
  const glm::quat side = QuatFromEuler({0, 90, 0});
  UnitTower* t = Tower([&](UnitTower& u) {
    u.shootObject = shot;
    u.shootPoint = {Point({0, 1, 0.5f}), Point({0, 1, -0.5f}, side)};
    u.turretFireAnimationBody = body;
    u.turretFireAnimation = FireClip();
    u.cooldown = 10;
  });
  CreepAt({2, 0, 0});
  engine.RunFrame();
  EXPECT_TRUE(body->IsPlaying("fire"));
  engine.RunFrame();
  const std::vector<Ref<Object>> shots = ObjectPoolManager::GetList(shot);
  ASSERT_GE(shots.size(), 2u);
  EXPECT_EQ(t->currentClip, -2);
  EXPECT_EQ(shots[0]->transform().position(), glm::vec3(0, 1, 0.5f));
  EXPECT_EQ(shots[1]->transform().position(), glm::vec3(0, 1, -0.5f));
  EXPECT_LT(RotationAngle(shots[1]->transform().rotation(), side), 1e-3f);
}

TEST_F(TowerRoutineTest, AnAreaTowerPulsesEveryCooldownWithOrWithoutCreeps) {
  Object* ring = Template("Ring");
  Animation* body = FireBody();
  UnitTower* t = Tower([&](UnitTower& u) {
    u.shootObject = ring;
    u.shootPoint = {Point({0, 0.5f, 0}, QuatFromEuler({0, 45, 0}))};
    u.baseFireAnimationBody = body;
    u.baseFireAnimation = FireClip();
    u.cooldown = 1;
  }, glm::vec3(0), Type::AOETower);
  EXPECT_TRUE(body->IsPlaying("fire"));
  RunSeconds(engine, 2.5);
  EXPECT_EQ(Spawned(ring), 3);
  // An area pulse takes the tower's rotation, not the shoot point's.
  for (const Ref<Object>& r : ObjectPoolManager::GetList(ring))
    EXPECT_LT(RotationAngle(r->transform().rotation(), t->transform().rotation()), 1e-3f);
  t->stunned = true;
  RunSeconds(engine, 2);
  EXPECT_EQ(Spawned(ring), 3);
}

TEST_F(TowerRoutineTest, AConeTowerFiresEveryCooldownAtATargetInRange) {
  Object* blast = Template("Blast");
  UnitTower* t = Tower([&](UnitTower& u) {
    u.shootObject = blast;
    u.shootPoint = {Point({0, 1, 0})};
    u.cooldown = 0.5f;
    u.clipSize = 2;
    u.currentClip = 2;
    u.reloadDuration = 1;
  }, glm::vec3(0), Type::DirectionalAOETower);
  // Recorded from the first volley (2 -> 1) on.
  CreepAt({3, 0, 0}, 1e6f);
  ASSERT_TRUE(RunUntil([&] { return t->currentClip == 1; }, 10));
  const std::vector<double> at = ChangeTimes([&] { return Clip(t); }, 2.2);
  // 1 -> 0 after the cooldown, the reload of 1 s, then 2 -> 1 at once and
  // 1 -> 0 a cooldown later.
  ASSERT_EQ(at.size(), 3u);
  EXPECT_NEAR(at[0], 0.5, 1.01 / 60);
  EXPECT_NEAR(at[1] - at[0], 1.0, 1.01 / 60);
  EXPECT_NEAR(at[2] - at[1], 0.5, 1.01 / 60);
  EXPECT_EQ(Spawned(blast), 4);
}

// ---- what the attacks do to creeps ----------------------------------------------------

// Hits of a fixed figure: no roll spread, no criticals.
void FixedDamage(UnitTower& u, float dmg) {
  u.damageMin = u.damageMax = dmg;
  u.attBuffMod = 1;
  u.attBuffVal = 0;
  u.crit = Critical{};
  u.aoeRadius = 0;
}

TEST_F(TowerRoutineTest, AnAreaPulseHitsEveryCreepInRangeOncePerCooldown) {
  UnitCreep* a = CreepAt({2, 0, 0}, 100);
  UnitCreep* b = CreepAt({0, 0, 4}, 100);
  UnitCreep* out = CreepAt({7, 0, 0}, 100);
  Tower([](UnitTower& u) {
    FixedDamage(u, 3);
    u.cooldown = 1;
  }, glm::vec3(0), Type::AOETower);
  // What one hit takes is the unit core's figure; the pulse's part is who
  // takes it and how often.
  const float hit = 100 - a->GetCurrentHP();
  ASSERT_GT(hit, 0);
  EXPECT_FLOAT_EQ(b->GetCurrentHP(), 100 - hit);
  EXPECT_FLOAT_EQ(out->GetCurrentHP(), 100);
  RunSeconds(engine, 1);
  EXPECT_LT(a->GetCurrentHP(), 100 - hit);
  EXPECT_FLOAT_EQ(out->GetCurrentHP(), 100);
}

TEST_F(TowerRoutineTest, AConeBlastHitsOnlyTheCreepsInsideItsOpening) {
  UnitCreep* aimed = CreepAt({3, 0, 0}, 100);
  UnitCreep* beside = CreepAt({3, 0, 0.5f}, 100);  // 9.5 degrees off the aim
  UnitCreep* wide = CreepAt({3, 0, 2}, 100);       // 33.7 degrees off
  UnitCreep* behind = CreepAt({-3, 0, 0}, 100);
  Tower([](UnitTower& u) {
    FixedDamage(u, 5);
    u.aoeConeAngle = 40;
    u.cooldown = 10;
  }, glm::vec3(0), Type::DirectionalAOETower);
  RunSeconds(engine, 0.1);
  ASSERT_LT(aimed->GetCurrentHP(), 100);
  EXPECT_FLOAT_EQ(beside->GetCurrentHP(), aimed->GetCurrentHP());
  EXPECT_FLOAT_EQ(wide->GetCurrentHP(), 100);
  EXPECT_FLOAT_EQ(behind->GetCurrentHP(), 100);
}

TEST_F(TowerRoutineTest, AVolleyThatDoomsItsTargetLetsItGoAndTheScanWaitsForTheKill) {
  level.dmgBeforeHit = true;
  Object* shell = Template("Shell");
  shell->AddComponent<ShootObject>()->speed = 5;
  UnitCreep* doomed = CreepAt({2, 0, 0}, 10);
  UnitCreep* next = CreepAt({4, 0, 0}, 12);
  UnitTower* t = Tower([&](UnitTower& u) {
    FixedDamage(u, 20);
    u.shootObject = shell;
    u.shootPoint = {Point({0, 1, 0})};
    u.targetPriority = UnitTower::_TargetPriority::Weakest;
    u.cooldown = 0.2f;
  });
  ASSERT_TRUE(RunUntil([&] { return t->currentClip == -2; }, 10));
  ASSERT_EQ(doomed->incShootObj.size(), 1u);
  ASSERT_NE(doomed->incShootObj[0]->GetAttackInfo(), nullptr);
  EXPECT_TRUE(doomed->PotentialKilled());
  EXPECT_EQ(t->target.get(), nullptr);
  // The doomed creep is still the weakest, so nothing is chosen and nothing
  // fired until the shell lands; then the next creep is taken.
  engine.RunFrame();
  EXPECT_EQ(t->target.get(), nullptr);
  EXPECT_EQ(t->currentClip, -2);
  ASSERT_TRUE(RunUntil([&] { return t->target.get() == next; }, 120));
  EXPECT_TRUE(doomed->IsDead());
}

// ---- mines -----------------------------------------------------------------------------

class MineTest : public TowerRoutineTest {
 protected:
  MineTest() { BuildGrid::Publish(1); }
  UnitTower* Mine(bool oneOff) {
    return Tower([&](UnitTower& u) {
      u.mineOneOff = oneOff;
      u.mineEffect = blast;
      u.effRange = 2;
      u.cooldown = 1;
    }, glm::vec3(0), Type::Mine);
  }
  Object* blast = Template("MineBlast");
};

TEST_F(MineTest, AOneOffMineFiresOnceAndIsGone) {
  int destroyed = 0;
  Subscription s = UnitTower::onDestroyE.Subscribe([&](UnitTower&) { ++destroyed; });
  UnitTower* m = Mine(true);
  EXPECT_EQ(ObjectPoolManager::GetList(blast).size(), 2u);
  RunSeconds(engine, 0.5);
  EXPECT_EQ(Spawned(blast), 0);
  // Half a cell: 0.5 around the mine, the creep's collider reaching in.
  CreepAt({0.7f, 0, 0});
  RunSeconds(engine, 0.2);
  EXPECT_EQ(Spawned(blast), 1);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(m->object().activeInHierarchy());
  RunSeconds(engine, 2);
  EXPECT_EQ(Spawned(blast), 1);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(MineTest, AMineHitsEveryCreepWithinItsRange) {
  UnitCreep* on = CreepAt({0.3f, 0, 0}, 100);
  UnitCreep* near = CreepAt({1.5f, 0, 0}, 100);
  UnitCreep* far = CreepAt({3, 0, 0}, 100);
  Tower([&](UnitTower& u) {
    FixedDamage(u, 4);
    u.mineOneOff = true;
    u.mineEffect = blast;
    u.effRange = 2;
  }, glm::vec3(0), Type::Mine);
  RunSeconds(engine, 0.2);
  ASSERT_LT(on->GetCurrentHP(), 100);
  EXPECT_FLOAT_EQ(near->GetCurrentHP(), on->GetCurrentHP());
  EXPECT_FLOAT_EQ(far->GetCurrentHP(), 100);
}

TEST_F(MineTest, ARearmingMineFiresAgainAfterItsCooldownAndAProbe) {
  CreepAt({0.3f, 0, 0}, 1e6f);
  UnitTower* m = Mine(false);
  const std::vector<double> at = ChangeTimes([&] { return Spawned(blast); }, 3.5);
  ASSERT_GE(at.size(), 3u);
  EXPECT_NEAR(at[1] - at[0], 1.1, 1.01 / 60);
  EXPECT_NEAR(at[2] - at[1], 1.1, 1.01 / 60);
  EXPECT_TRUE(m->object().activeInHierarchy());
}

// ---- resources -------------------------------------------------------------------------

TEST_F(TowerRoutineTest, AResourceTowerPaysOnlyWhileTheLevelRunsButAlwaysAnimates) {
  Object* coin = Template("Coin");
  Animation* body = FireBody();
  std::vector<GainResourcePos> announced;
  Subscription s = UnitTower::onGainResourceE.Subscribe([&](const GainResourcePos& g) { announced.push_back(g); });
  UnitTower* t = Tower([&](UnitTower& u) {
    u.incomes = {5, 3};
    u.cooldown = 1;
    u.shootObject = coin;
    u.shootPoint = {Point({0, 1, 0})};
    u.turretFireAnimationBody = body;
    u.turretFireAnimation = FireClip();
  }, {1, 0, 2}, Type::ResourceTower);
  EXPECT_TRUE(body->IsPlaying("fire"));
  RunSeconds(engine, 1.5);
  EXPECT_TRUE(level.gains.empty());
  EXPECT_TRUE(announced.empty());
  EXPECT_EQ(Spawned(coin), 2);

  level.started = true;
  RunSeconds(engine, 1);
  ASSERT_EQ(level.gains.size(), 1u);
  EXPECT_EQ(level.gains[0], (std::vector<int>{5, 3}));
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].pos, glm::vec3(1, 0, 2));
  EXPECT_EQ(announced[0].value, (std::vector<int>{5, 3}));

  // With a sure tower perk: 1 + 1.5 x income, halves to even.
  ResourceGainPerks::rscGainTower = {1, {0.5f, 0.5f}, {1, 1}};
  RunSeconds(engine, 1);
  ASSERT_EQ(level.gains.size(), 2u);
  EXPECT_EQ(level.gains[1], (std::vector<int>{8, 6}));
  EXPECT_EQ(announced.back().value, (std::vector<int>{8, 6}));
  EXPECT_EQ(t->incomes, (std::vector<int>{5, 3}));
}

// ---- support ---------------------------------------------------------------------------

TEST_F(TowerRoutineTest, ASupportTowerListsTheTowersAroundItInOrderAndForgetsTheGone) {
  UnitTower* a = Neighbour({2, 0, 0});
  Neighbour({9, 0, 0});
  UnitTower* b = Neighbour({0, 0, 3});
  Object* glow = Template("Glow");
  UnitTower* s = Tower([&](UnitTower& u) {
    u.towerID = 4;
    u.shootObject = glow;
    u.shootPoint = {Point({0, 1, 0})};
    u.cooldown = 1;
  }, glm::vec3(0), Type::SupportTower);
  EXPECT_EQ(s->buff.buffID, 4);
  // The support tower finds itself too (its buff leaves it unchanged).
  using List = std::vector<Ref<UnitTower>>;
  EXPECT_EQ(s->buffList, (List{Ref<UnitTower>(a), Ref<UnitTower>(b), Ref<UnitTower>(s)}));

  engine.Destroy(&a->object());
  RunSeconds(engine, 0.3);
  EXPECT_EQ(s->buffList, (List{Ref<UnitTower>(b), Ref<UnitTower>(s)}));

  UnitTower* c = Neighbour({-1, 0, -1});
  RunSeconds(engine, 0.3);
  EXPECT_EQ(s->buffList, (List{Ref<UnitTower>(b), Ref<UnitTower>(s), Ref<UnitTower>(c)}));

  // The glow shows every cooldown while built, and not while rebuilt.
  const int glows = Spawned(glow);
  EXPECT_GE(glows, 1);
  s->built = false;
  RunSeconds(engine, 2);
  EXPECT_EQ(Spawned(glow), glows);
  s->built = true;
  RunSeconds(engine, 0.1);
  EXPECT_EQ(Spawned(glow), glows + 1);
}

TEST_F(TowerRoutineTest, ASupportBuffIsWithdrawnWhileTheSupportTowerIsRebuiltAndGivenBackAfter) {
  UnitTower* gun = Tower({}, {2, 0, 0});
  gun->damageMin = gun->damageMax = 10;
  UnitTower* s = Tower([](UnitTower& u) {
    u.towerID = 7;
    u.buff.damageBuff = 0.5f;
  }, glm::vec3(0), Type::SupportTower);
  ASSERT_EQ(gun->activeBuffList, (std::vector<const BuffStat*>{&s->buff}));
  EXPECT_FLOAT_EQ(gun->damageMin, 15);

  // Noticed at the next rescan, within 0.2 s.
  s->built = false;
  RunSeconds(engine, 0.25);
  EXPECT_TRUE(gun->activeBuffList.empty());
  EXPECT_FLOAT_EQ(gun->damageMin, 10);
  RunSeconds(engine, 1);
  EXPECT_TRUE(gun->activeBuffList.empty());

  // An upgrade that ends gives the (new) buff at once.
  s->buff.damageBuff = 1;
  s->built = true;
  engine.RunFrame();
  ASSERT_EQ(gun->activeBuffList, (std::vector<const BuffStat*>{&s->buff}));
  EXPECT_FLOAT_EQ(gun->damageMin, 20);
}

}  // namespace
}  // namespace rd
