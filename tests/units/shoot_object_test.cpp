// Shots as towers fire them: launch angles, flight, beams and their ticks,
// landing (on the target, on terrain, by timing out), the hit effects, the
// manual shot and effect objects, and the bookkeeping every ending must do
// (off the target's incoming list, back to the pool once, no worked-out hit
// carried into the next flight). Shots come from a pooled template, as in
// play; towers are made by hand.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/services/object_pool_manager.h"
#include "platform/audio/audio_headless.h"
#include "platform/core/field_document.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/collider.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/trail_renderer.h"
#include "units/shoot_object.h"
#include "units/tower_attack_test_support.h"
#include "units/tower_level_hooks.h"
#include "units/unit_test_support.h"

namespace rd {
namespace {

using test::MakeUnit;
using Type = ShootObject::_ShootObjectType;

float Degrees(float radians) { return radians * 180.0f / 3.14159265f; }
// How far above the horizontal a transform points, in degrees.
float Elevation(const Transform& t) { return Degrees(std::asin(std::clamp(t.forward().y, -1.0f, 1.0f))); }

class ShootObjectTest : public ::testing::Test {
 protected:
  ShootObjectTest() {
    test::RunSeconds(engine, 0.3);
    ObjectPoolManager::Init();
    shotTemplate = templateObj.AddComponent<ShootObject>();
    shotTemplate->hitEffect = &hitFx;
    shotTemplate->hitEffectX = &hitFxX;
    auto* trigger = templateObj.AddComponent<SphereCollider>();
    trigger->isTrigger = true;
    trigger->radius = 0.1f;
  }
  ~ShootObjectTest() override {
    ObjectPoolManager::ClearAll();
  }

  UnitCreep* Creep(float hp, glm::vec3 pos) {
    UnitCreep* c = MakeUnit<UnitCreep>(engine, [&](UnitCreep& u) {
      u.HPAttribute.fullHPDefault = hp;
      u.transform().SetPosition(pos);
    });
    c->object().SetLayer(31);
    return c;
  }
  // Figures set once the tower stands, as in tower_hit_test.cpp.
  UnitTower* Tower(float dmg) {
    UnitTower* t = MakeUnit<UnitTower>(engine);
    t->transform().SetPosition(glm::vec3(0, 0, -30));
    t->damageMin = t->damageMax = dmg;
    t->attBuffMod = 1;
    t->attBuffVal = 0;
    t->cooldown = 1;
    t->aoeRadius = 0;
    t->maskTarget = 1u << 31;
    t->crit = Critical{};
    t->stun = Stun{};
    t->slow.duration = 0;
    t->dot.interval = 0;
    t->instantKill.chance = 0;
    t->shieldPiercing = 1;
    t->gainExp = true;
    t->level = 1;
    t->levelCap = 3;
    t->baseStat.costs = {100};
    for (TowerStat& s : t->upgradeStat) s.costs = {100};
    return t;
  }
  ShootObject* Spawn(glm::vec3 pos = glm::vec3(0)) {
    Object* o = ObjectPoolManager::Spawn(&templateObj, pos, glm::quat(1, 0, 0, 0));
    return o->GetComponent<ShootObject>();
  }
  // Active instances of an effect template, with where they stand.
  std::vector<glm::vec3> Shown(const Object& fx) const {
    std::vector<glm::vec3> at;
    for (const Ref<Object>& r : ObjectPoolManager::GetList(&fx))
      if (r && r->activeSelf()) at.push_back(r->transform().position());
    return at;
  }
  void RunUntilInactive(ShootObject* s, double maxSeconds) {
    for (int i = 0; i < maxSeconds * 60 && s->object().activeSelf(); ++i) engine.RunFrame();
  }
  static bool Listed(const Unit* u, const ShootObject* s) {
    for (const Ref<ShootObject>& r : u->incShootObj)
      if (r.get() == s) return true;
    return false;
  }

  test::NeutralWorld neutral;
  Engine engine{EngineOptions{}};
  HeadlessAudio* audio = dynamic_cast<HeadlessAudio*>(&engine.audio());
  test::FakeTowerLevel level;  // installed while the test runs; damage on arrival unless a case says
  // Dormant templates, as the resource cache holds them.
  Object hitFx{"HitFx"};
  Object hitFxX{"HitFxX"};
  Object templateObj{"Shot"};
  ShootObject* shotTemplate = nullptr;
};

TEST_F(ShootObjectTest, ShotTemplatesReadEveryDesignerFieldAndNoEffectRecordOfAWorkedOutHit) {
  Object* o = engine.CreateObject("Read");
  ShootObject* s = o->AddComponent<ShootObject>();
  const char* text = R"({"type": "Beam", "speed": 14, "maxShootRange": 12, "maxShootAngle": 30,
    "continousDamage": true, "beamLength": 6, "duration": 0.4, "sizeThForHitEffectX": 2,
    "FPSMode": true, "missileInitialBoost": false, "pType": 2, "damage": 3, "dmgType": 1,
    "attInfo": {"dmgHP": 3, "breakShield": true}})";
  Value doc;
  std::string error;
  ASSERT_TRUE(ParseJson(text, doc, error)) << error;
  DocumentContext ctx("shot.json");
  ASSERT_TRUE(ShootObject::StaticType().ReadAll(s, doc, ctx)) << ctx.Message();
  EXPECT_EQ(s->type, Type::Beam);
  EXPECT_EQ(s->speed, 14);
  EXPECT_EQ(s->maxShootRange, 12);
  EXPECT_EQ(s->maxShootAngle, 30);
  EXPECT_TRUE(s->continousDamage);
  EXPECT_EQ(s->beamLength, 6);
  EXPECT_FLOAT_EQ(s->duration, 0.4f);
  EXPECT_EQ(s->sizeThForHitEffectX, 2);
  EXPECT_TRUE(s->FPSMode);
  EXPECT_FALSE(s->missileInitialBoost);
  EXPECT_EQ(s->pType, 2);
  EXPECT_EQ(s->damage, 3);
  EXPECT_EQ(s->dmgType, 1);
  EXPECT_EQ(s->attInfo.dmgHP, 3);
  EXPECT_TRUE(s->attInfo.breakShield);

  ASSERT_TRUE(ParseJson(R"({"attInfo": {"slow": {"duration": 1}}})", doc, error));
  DocumentContext bad("shot.json");
  EXPECT_FALSE(ShootObject::StaticType().ReadAll(s, doc, bad));
  EXPECT_NE(bad.Message().find("shot.json: attInfo.slow: expected null (the effect records of a worked-out hit are "
                               "its tower's)"),
            std::string::npos)
      << bad.Message();

  // Dumps show the records a hit would apply, so the state hash sees them.
  Slow slow;
  slow.slowFactor = 0.25f;
  s->attInfo.slow = &slow;
  const Value written = ShootObject::StaticType().WriteAll(s, WriteContext{});
  const Value* info = written.Find("attInfo");
  ASSERT_TRUE(info && info->Find("slow") && info->Find("slow")->Find("slowFactor"));
  EXPECT_FLOAT_EQ(static_cast<float>(info->Find("slow")->Find("slowFactor")->AsDouble()), 0.25f);
  EXPECT_TRUE(info->Find("stun")->IsNull());
}

// Pitched up by the share of maxShootRange the target stands at, capped at
// maxShootAngle and never above 42 degrees.
TEST_F(ShootObjectTest, AProjectileLeavesPitchedUpByItsDistanceShare) {
  struct Case {
    float distance, range, angle, want;
  };
  const Case cases[] = {{5, 10, 20, 10}, {20, 10, 20, 20}, {35, 10, 20, 20}, {2.5f, 10, 20, 5}, {30, 10, 60, 42}};
  for (const Case& c : cases) {
    UnitCreep* u = Creep(100, glm::vec3(c.distance, 0, 0));
    ShootObject* s = Spawn();
    s->maxShootRange = c.range;
    s->maxShootAngle = c.angle;
    s->Shoot(u);
    EXPECT_NEAR(Elevation(s->transform()), c.want, 0.01f) << c.distance << " units, angle " << c.angle;
    EXPECT_GT(s->transform().forward().x, 0) << "it still heads for the target";
  }
}

TEST_F(ShootObjectTest, AMissileNeverLeavesPitchedUpMoreThanFortyDegrees) {
  shotTemplate->type = Type::Missile;
  shotTemplate->maxShootAngle = 80;
  float highest = 0;
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    Random::Seed(seed);
    UnitCreep* u = Creep(100, glm::vec3(0, 0, 30));
    ShootObject* s = Spawn();
    s->Shoot(u);
    const float e = Elevation(s->transform());
    EXPECT_LE(e, 40.01f) << "seed " << seed;
    EXPECT_GE(e, 5) << "seed " << seed << ": launched upwards";
    highest = std::max(highest, e);
  }
  EXPECT_GT(highest, 39.9f) << "far targets reach the cap";
}

TEST_F(ShootObjectTest, AProjectileLandsOnItsTargetOnceAndTheTowerResolvesTheHit) {
  UnitTower* t = Tower(3);
  UnitCreep* u = Creep(10, glm::vec3(4, 0, 0));
  ShootObject* s = Spawn();
  s->Shoot(u, t);
  EXPECT_FALSE(s->hit);
  RunUntilInactive(s, 2);
  EXPECT_FALSE(s->object().activeSelf()) << "back in the pool";
  EXPECT_EQ(u->GetCurrentHP(), 7);
  EXPECT_EQ(t->GetExperience(), 1);
  EXPECT_EQ(Shown(hitFx), std::vector<glm::vec3>{u->transform().position()});

  // Asked again by the other paths, it resolves and returns nothing more.
  s->Hit();
  s->Unspawn();
  engine.RunFrame();
  EXPECT_EQ(u->GetCurrentHP(), 7) << "a late Hit resolves nothing";
  EXPECT_EQ(t->GetExperience(), 1);
  const ObjectPoolManager::Pool& pool =
      ObjectPoolManager::PoolList().at(static_cast<size_t>(ObjectPoolManager::CheckIfObjectExist(&templateObj)));
  EXPECT_EQ(pool.GetAvailableCount(), static_cast<size_t>(pool.GetTotalCount()));
}

// The trail's fade time, read when the shot is created, holds it out of the
// pool after it lands; its effects are in the pool before the first hit.
TEST_F(ShootObjectTest, ALandedShotWaitsForItsTrailToFadeBeforeItGoesBack) {
  templateObj.AddComponent<TrailRenderer>()->time = 0.5f;
  UnitCreep* u = Creep(10, glm::vec3(0.1f, 0, 0));
  ShootObject* s = Spawn();
  EXPECT_FLOAT_EQ(s->trailDuration, 0.5f);
  EXPECT_GE(ObjectPoolManager::CheckIfObjectExist(&hitFx), 0);
  EXPECT_GE(ObjectPoolManager::CheckIfObjectExist(&hitFxX), 0);
  s->Shoot(u);
  EXPECT_TRUE(s->hit) << "point-blank: landed at once";
  test::RunSeconds(engine, 0.45);
  EXPECT_TRUE(s->object().activeSelf());
  test::RunSeconds(engine, 0.1);
  EXPECT_FALSE(s->object().activeSelf());
}

// The line runs from the shoot point, which the beam follows, towards the
// target, cut at beamLength.
TEST_F(ShootObjectTest, ABeamIsDrawnFromItsShootPointAndNoLongerThanBeamLength) {
  shotTemplate->type = Type::Beam;
  shotTemplate->duration = 2;
  shotTemplate->beamLength = 2;
  templateObj.AddComponent<LineRenderer>();
  UnitTower* t = Tower(1);
  UnitCreep* u = Creep(10, glm::vec3(5, 0, 0));
  Object* muzzle = engine.CreateObject("Muzzle");
  ShootObject* s = Spawn();
  s->Shoot(u, t, muzzle);
  muzzle->transform().SetPosition(glm::vec3(0, 1, 0));
  engine.RunFrame();
  const LineRenderer* line = s->lineRenderer.get();
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->positionCount(), 2);
  EXPECT_EQ(line->points[0], glm::vec3(0, 1, 0));
  const glm::vec3 toward = glm::normalize(glm::vec3(5, -1, 0));
  EXPECT_NEAR(glm::distance(line->points[1], glm::vec3(0, 1, 0) + 2.0f * toward), 0, 1e-4f);
  RunUntilInactive(s, 1);
  EXPECT_EQ(u->GetCurrentHP(), 9) << "a single hit when the beam ends";
}

// A target that goes back to its pool mid-flight is no longer followed: the
// shell lands where it was last seen and splashes whoever stands there.
TEST_F(ShootObjectTest, AShotWhoseTargetLeavesPlayLandsWhereItWasLastSeen) {
  UnitTower* t = Tower(3);
  t->aoeRadius = 1;
  UnitCreep* gone = Creep(10, glm::vec3(6, 0, 0));
  UnitCreep* bystander = Creep(10, glm::vec3(6.5f, 0, 0));
  ShootObject* s = Spawn();
  s->Shoot(gone, t);
  test::RunSeconds(engine, 0.1);
  gone->object().SetActive(false);
  gone->transform().SetPosition(glm::vec3(50, 0, 0));
  RunUntilInactive(s, 2);
  EXPECT_FALSE(s->object().activeSelf());
  EXPECT_EQ(bystander->GetCurrentHP(), 7);
  const std::vector<glm::vec3> fx = Shown(hitFx);
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_LT(glm::distance(fx[0], glm::vec3(6, 0, 0)), 0.3f);
}

TEST_F(ShootObjectTest, AMissileBoostsFromThreeTimesItsSpeedForAQuarterSecond) {
  shotTemplate->type = Type::Missile;
  shotTemplate->speed = 1;
  UnitCreep* u = Creep(100, glm::vec3(0, 0, 50));
  ShootObject* s = Spawn();
  s->Shoot(u);
  EXPECT_FLOAT_EQ(s->missileSpeedModifier, 3);
  test::RunSeconds(engine, 0.125);
  EXPECT_NEAR(s->missileSpeedModifier, 2, 0.1f);
  test::RunSeconds(engine, 0.15);
  EXPECT_EQ(s->missileSpeedModifier, 1);
}

// A creep that warps back to its spawn, farther from the missile than the
// launch point was, is still reached: the missile turns to it rather than
// holding its launch heading off the field.
TEST_F(ShootObjectTest, AMissileWhoseTargetWarpsFarAwayStillLands) {
  shotTemplate->type = Type::Missile;
  shotTemplate->speed = 10;
  UnitCreep* u = Creep(100, glm::vec3(0, 0, 12));
  ShootObject* s = Spawn();
  s->Shoot(u);
  test::RunSeconds(engine, 0.5);
  ASSERT_FALSE(s->hit);
  u->transform().SetPosition(glm::vec3(0, 0, -40));
  RunUntilInactive(s, 20);
  EXPECT_TRUE(s->hit);
  EXPECT_FALSE(s->object().activeSelf());
}

// Cooldown 1 s and duration 2 s: a 0.5 s beam, five ticks 0.1 s apart, each
// a fifth of the hit with a critical roll of its own (replayed on a copy of
// the stream), the slow with the last tick only.
TEST_F(ShootObjectTest, AContinuousBeamTicksFiveTimesEachAFifthWithItsOwnCritical) {
  shotTemplate->type = Type::Beam;
  shotTemplate->continousDamage = true;
  shotTemplate->duration = 2;
  UnitTower* t = Tower(10);
  t->cooldown = 1;
  t->crit.chance = 0.5f;
  t->crit.dmgModifier = 1;  // x2
  t->slow.duration = 3;
  t->slow.slowFactor = 0.5f;
  UnitCreep* u = Creep(1000, glm::vec3(3, 0, 0));
  Random::Seed(21);
  Rng mirror(21);
  ShootObject* s = Spawn();
  std::vector<float> ticks;
  std::vector<size_t> slowsAtTick;
  std::vector<int> tickFrames;  // frames run before the tick was seen
  float last = u->GetCurrentHP();
  s->Shoot(u, t);
  for (int frame = 0; frame < 60; ++frame) {
    if (u->GetCurrentHP() != last) {
      ticks.push_back(last - u->GetCurrentHP());
      slowsAtTick.push_back(u->slowEffect.size());
      tickFrames.push_back(frame);
      last = u->GetCurrentHP();
    }
    engine.RunFrame();
  }
  ASSERT_EQ(ticks.size(), 5u);
  EXPECT_EQ(tickFrames, (std::vector<int>{0, 6, 12, 18, 24})) << "0.1 s apart from the moment it fires";
  for (size_t i = 0; i < ticks.size(); ++i) {
    const bool critical = mirror.Value01() <= 0.5f;
    mirror.Value01();  // shield piercing
    EXPECT_FLOAT_EQ(ticks[i], critical ? 4 : 2) << "tick " << i;
    EXPECT_EQ(slowsAtTick[i], i + 1 == ticks.size() ? 1u : 0u) << "tick " << i;
  }
  EXPECT_FALSE(s->object().activeSelf());
  EXPECT_EQ(t->GetExperience(), 5);
}

TEST_F(ShootObjectTest, ABeamWhoseTargetDiesStopsAtOnceAndStillLandsItsSingleHit) {
  shotTemplate->type = Type::Beam;
  shotTemplate->duration = 2;
  UnitTower* t = Tower(1);
  t->cooldown = 1;
  UnitCreep* u = Creep(10, glm::vec3(3, 0, 0));
  ShootObject* s = Spawn();
  s->Shoot(u, t);
  test::RunSeconds(engine, 0.1);
  EXPECT_TRUE(Shown(hitFx).empty());
  u->Kill();
  engine.RunFrame();
  EXPECT_FALSE(s->object().activeSelf());
  EXPECT_EQ(Shown(hitFx).size(), 1u);
}

TEST_F(ShootObjectTest, AShotThatMeetsTerrainIsSeenAndHeardButHurtsNobody) {
  level.dmgBeforeHit = true;
  shotTemplate->hitAudio = audio->AddClip("thud", 0.5);
  shotTemplate->maxShootAngle = 0;
  Object* wall = engine.CreateObject("Wall");
  wall->SetLayer(8);
  wall->transform().SetPosition(glm::vec3(3, 0, 0));
  wall->AddComponent<BoxCollider>()->size = glm::vec3(0.5f, 10, 10);
  UnitTower* t = Tower(10);
  UnitCreep* u = Creep(10, glm::vec3(6, 0, 0));
  ShootObject* s = Spawn();
  s->Shoot(u, t);
  AttackInfo info;
  ASSERT_TRUE(t->GenAttackInfo(u, info));
  s->SetAttackInfo(info);
  EXPECT_TRUE(u->PotentialKilled());
  RunUntilInactive(s, 2);

  EXPECT_FALSE(s->object().activeSelf());
  EXPECT_EQ(u->GetCurrentHP(), 10);
  EXPECT_EQ(t->GetExperience(), 0);
  EXPECT_FALSE(Listed(u, s));
  EXPECT_FALSE(u->PotentialKilled());
  const std::vector<glm::vec3> fx = Shown(hitFx);
  ASSERT_EQ(fx.size(), 1u);
  EXPECT_LT(fx[0].x, 3) << "where the shot met the wall, not at the target";
  const auto plays = audio->EventsOf(HeadlessAudio::EventKind::Play);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0].clip, "thud");
}

// A tower with two shoot points attaches its worked-out hit to the last
// shot only: the other lands with no damage of its own but still counts for
// the splash step and experience.
TEST_F(ShootObjectTest, WithTwoShootPointsOnlyTheLastShotCarriesTheWorkedOutHit) {
  level.dmgBeforeHit = true;
  UnitTower* t = Tower(4);
  UnitCreep* u = Creep(10, glm::vec3(4, 0, 0));
  ShootObject* first = Spawn(glm::vec3(0, 0, 0.5f));
  ShootObject* last = Spawn(glm::vec3(0, 0, -0.5f));
  first->Shoot(u, t);
  last->Shoot(u, t);
  AttackInfo info;
  ASSERT_TRUE(t->GenAttackInfo(u, info));
  last->SetAttackInfo(info);
  EXPECT_EQ(first->GetAttackInfo(), nullptr);
  ASSERT_NE(last->GetAttackInfo(), nullptr);
  RunUntilInactive(last, 2);
  RunUntilInactive(first, 2);
  EXPECT_EQ(u->GetCurrentHP(), 6) << "one worked-out hit, nothing from the other shot";
  EXPECT_EQ(t->GetExperience(), 2);
  EXPECT_TRUE(u->incShootObj.empty());
}

// Fired from within a quarter unit, the shot has landed before the tower
// attaches its worked-out hit: the hit is dealt then, and nothing is left
// counting on the target, whichever way round the routine lists the shot.
TEST_F(ShootObjectTest, APointBlankShotStillDealsTheWorkedOutHitAttachedAfterItLanded) {
  level.dmgBeforeHit = true;
  UnitTower* t = Tower(4);
  UnitCreep* u = Creep(10, glm::vec3(0.1f, 0, 0));
  ShootObject* s = Spawn();
  s->Shoot(u, t);
  ASSERT_TRUE(s->hit);
  AttackInfo info;
  ASSERT_TRUE(t->GenAttackInfo(u, info));
  s->SetAttackInfo(info);
  u->AddIncShootObject(s);
  EXPECT_EQ(u->GetCurrentHP(), 6);
  EXPECT_EQ(s->GetAttackInfo(), nullptr);
  u->SetFullHP(4);
  EXPECT_FALSE(u->PotentialKilled());
}

TEST_F(ShootObjectTest, LargeUnitsGetTheLargeHitEffect) {
  struct Case {
    float size;
    bool large;
  };
  for (const Case c : {Case{1, false}, Case{1.49f, false}, Case{1.5f, true}, Case{3, true}}) {
    ObjectPoolManager::Init();
    UnitCreep* u = Creep(10, glm::vec3(2, 0, 0));
    u->size = c.size;
    ShootObject* s = Spawn();
    s->target = u;
    s->Hit();
    EXPECT_EQ(Shown(hitFxX).size(), c.large ? 1u : 0u) << "size " << c.size;
    EXPECT_EQ(Shown(hitFx).size(), c.large ? 0u : 1u) << "size " << c.size;
  }
}

// Every way a flight ends takes the shot off its target's incoming list,
// or the target would count its worked-out damage for ever.
TEST_F(ShootObjectTest, NoEndingLeavesAShotOnItsTargetsIncomingList) {
  level.dmgBeforeHit = true;
  enum class End { Refired, BeamEnds, TargetDies, Lands };
  struct Case {
    const char* name;
    End end;
    Type type;
  };
  const Case cases[] = {{"re-fired", End::Refired, Type::Projectile},
                        {"beam ends", End::BeamEnds, Type::Beam},
                        {"target dies under a beam", End::TargetDies, Type::Beam},
                        {"lands", End::Lands, Type::Missile}};
  for (const Case& c : cases) {
    shotTemplate->type = c.type;
    shotTemplate->duration = 2;
    UnitTower* t = Tower(50);
    UnitCreep* u = Creep(100, glm::vec3(5, 0, 0));
    ShootObject* s = Spawn();
    s->Shoot(u, t);
    AttackInfo info;
    info.dmgHP = 200;
    u->AddIncShootObject(s);  // a firing routine may list it before attaching the hit
    s->SetAttackInfo(info);
    ASSERT_EQ(u->incShootObj.size(), 1u) << c.name << ": listed once";
    ASSERT_TRUE(u->PotentialKilled()) << c.name;
    UnitCreep* next = Creep(100, glm::vec3(-5, 0, 0));
    switch (c.end) {
      case End::Refired:
        s->Shoot(next, t);
        EXPECT_EQ(s->GetAttackInfo(), nullptr) << c.name << ": the worked-out hit belonged to the last flight";
        break;
      case End::TargetDies:
        u->Kill();
        [[fallthrough]];
      case End::BeamEnds:
      case End::Lands:
        RunUntilInactive(s, 3);
        EXPECT_FALSE(s->object().activeSelf()) << c.name;
        break;
    }
    EXPECT_FALSE(Listed(u, s)) << c.name;
    EXPECT_FALSE(u->PotentialKilled() && !u->IsDead()) << c.name;
  }
}

TEST_F(ShootObjectTest, AManualShotHurtsWhatItTouchesAndOtherwiseDestroysItselfAfterTwoSeconds) {
  shotTemplate->FPSMode = true;
  shotTemplate->type = Type::FPS;
  UnitCreep* u = Creep(10, glm::vec3(0, 0, 2));
  ShootObject* s = Spawn();
  s->Shoot(4.0f, 0);
  RunUntilInactive(s, 1);
  EXPECT_FALSE(s->object().activeSelf());
  EXPECT_EQ(u->GetCurrentHP(), 6);

  ShootObject* stray = Spawn();
  stray->transform().SetRotation(QuatFromEuler(glm::vec3(0, 180, 0)));
  stray->Shoot(4.0f, 0);
  test::RunSeconds(engine, 1.9);
  EXPECT_TRUE(stray->object().activeSelf());
  EXPECT_LT(stray->transform().position().z, -15) << "flying straight ahead at its speed";
  test::RunSeconds(engine, 0.2);
  EXPECT_FALSE(stray->object().activeSelf());
  EXPECT_EQ(Shown(hitFx).size(), 2u);
  EXPECT_EQ(u->GetCurrentHP(), 6);
}

TEST_F(ShootObjectTest, AnEffectPointsUpAfterAFrameAndGoesBackWhenItsParticlesEnd) {
  Object effectTemplate{"Pulse"};
  ShootObject* fx = effectTemplate.AddComponent<ShootObject>();
  fx->type = Type::Effect;
  auto* p = effectTemplate.AddComponent<ParticleEmitter>();
  p->loop = false;
  p->duration = 0.5f;
  p->startLifetime = 0.25f;
  Object* o = ObjectPoolManager::Spawn(&effectTemplate, glm::vec3(0), glm::quat(1, 0, 0, 0));
  ShootObject* s = o->GetComponent<ShootObject>();
  EXPECT_FLOAT_EQ(s->particleDuration, 0.75f);
  EXPECT_FALSE(s->looping);
  EXPECT_NEAR(Elevation(o->transform()), 0, 1e-3f);
  engine.RunFrame();
  EXPECT_NEAR(Elevation(o->transform()), 90, 1e-3f);
  test::RunSeconds(engine, 0.7);
  EXPECT_TRUE(o->activeSelf());
  test::RunSeconds(engine, 0.1);
  EXPECT_FALSE(o->activeSelf());

  Log::Clear();
  Object bare{"BarePulse"};
  bare.AddComponent<ShootObject>()->type = Type::Effect;
  ObjectPoolManager::Spawn(&bare, glm::vec3(0), glm::quat(1, 0, 0, 0));
  ASSERT_GE(Log::Lines().size(), 1u);
  EXPECT_EQ(Log::Lines().back(), "1  error");
}

}  // namespace
}  // namespace rd
