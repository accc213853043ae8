// A creep's life from spawn to pool: the reward it pays (drawn, then the
// perks' rule), dying or scoring once, a pooled instance that starts its next
// life from the template, splitting, buffs and armor reduction, and the clips
// it plays.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "level/services/resource_gain_perks.h"
#include "paths/build_grid.h"
#include "platform/animation/animation.h"
#include "units/creep_test_support.h"
#include "units/shoot_object.h"

namespace rd {
namespace {

// The fixture adds nothing of its own; the tests differ only in how they set up a creep through
// the helpers of the base.
class CreepLifeTest : public test::CreepTest {};

TEST_F(CreepLifeTest, TheRewardIsDrawnFromItsHalfOpenRange) {
  struct Case {
    const char* name;
    int lo, hi;
    std::set<int> want;  // every amount that must be seen, and nothing else
  };
  // The upper bound is left out, so 10 to 12 pays 10 or 11. Equal bounds pay that amount, and an
  // upper bound below the lower one pays the lower.
  const Case cases[] = {
      {"fixed", 10, 10, {10}},
      {"range", 10, 12, {10, 11}},
      {"upper below lower", 5, 3, {5}},
  };
  for (const Case& k : cases) {
    UnitCreep* c = Creep([&](UnitCreep& u) {
      u.valueMin = {k.lo};
      u.valueMax = {k.hi};
    });
    std::set<int> seen;
    // Init starts a new life on the same creep, so one object can die 200 times. That many draws
    // make it all but impossible to miss one of two amounts.
    for (int i = 0; i < 200; ++i) {
      // Gold adds up over lives and cases, so each reward is read as a difference.
      const int before = Gold();
      c->Kill();
      seen.insert(Gold() - before);
      c->Init(nullptr, 0, 0);
    }
    EXPECT_EQ(seen, k.want) << k.name;
  }
}

TEST_F(CreepLifeTest, PerksChangeTheRewardWithHalvesToEven) {
  struct Case {
    const char* name;
    int base;
    std::vector<float> modifier;
    std::vector<int> value;
    int want;
  };
  // The modifier is a share added to the drawn amount, and the flat value comes on top: 10 * 1.5 +
  // 2 = 17. The other two land on a half, 5 * 1.5 = 7.5 and 3 * 1.5 = 4.5, and go to the even
  // neighbours 8 and 4.
  const Case cases[] = {
      {"fraction and flat", 10, {0.5f}, {2}, 17},
      {"7.5 rounds up", 5, {0.5f}, {0}, 8},
      {"4.5 rounds down", 3, {0.5f}, {0}, 4},
  };
  for (const Case& k : cases) {
    ResourceGainPerks::rscGain = {1, k.modifier, k.value};
    UnitCreep* c = Creep([&](UnitCreep& u) {
      // Equal bounds take the chance out of the draw, so only the perks can move the result.
      u.valueMin = {k.base};
      u.valueMax = {k.base};
    });
    // A fresh recorder for each case, made before the kill, so that the indices below count this
    // death's texts alone.
    test::OverlayRecorder texts;
    const int before = Gold();
    c->Kill();
    EXPECT_EQ(Gold() - before, k.want) << k.name;
    ASSERT_EQ(texts.seen.size(), 2u) << k.name;  // the damage number, then the gain
    EXPECT_EQ(texts.seen[1].type, EffectOverlay::kResourceGain) << k.name;
    EXPECT_EQ(texts.seen[1].msg, std::to_string(k.want)) << k.name;
  }
}

TEST_F(CreepLifeTest, DeathPaysScoreAndAnnouncesTheNominalReward) {
  std::vector<int> scores;
  std::vector<GainResourcePos> gains;
  // The handlers write to the vectors by reference. The subscriptions are declared after the
  // vectors and so are destroyed before them.
  Subscription s = UnitCreep::onPlayerScoreE.Subscribe([&](int v) { scores.push_back(v); });
  Subscription g = UnitCreep::onGainResourceE.Subscribe([&](const GainResourcePos& p) { gains.push_back(p); });
  test::OverlayRecorder texts;
  UnitCreep* c = Creep([](UnitCreep& u) {
    u.scoreValue = 7;
    u.value = {4, 0};
    u.valueMin = {4, 0};
    u.valueMax = {4, 0};
  });
  c->transform().SetPosition({1, 2, 3});
  c->Kill();
  EXPECT_EQ(scores, std::vector<int>{7});
  ASSERT_EQ(gains.size(), 1u);
  EXPECT_EQ(gains[0].pos, glm::vec3(1, 2, 3));
  // The event carries the whole list with its zero entry, while the overlay below shows a text
  // only for the kind that paid.
  EXPECT_EQ(gains[0].value, (std::vector<int>{4, 0}));
  // One text for the one kind that paid anything, after the damage number.
  ASSERT_EQ(texts.seen.size(), 2u);
  EXPECT_EQ(texts.seen[1].msg, "4");
}

// Once it has reached the end, the creep's score clip plays out and nothing
// may kill it: a kill would pay a reward for a creep that cost a life.
TEST_F(CreepLifeTest, AScoredCreepCannotDieAndIsUnspawnedOnce) {
  Object tmpl("Creep");
  auto* proto = tmpl.AddComponent<UnitCreep>();
  // A reward above zero, so that the check for no gold further down would catch a kill that pays.
  proto->valueMin = proto->valueMax = {5};
  ObjectPoolManager::New(&tmpl, 1);
  Object* o = ObjectPoolManager::Spawn(&tmpl);
  engine.RunFrame();
  auto* c = o->GetComponent<UnitCreep>();
  c->Init(nullptr, 0, 2);

  test::EventCounter<int> deaths(Unit::onDeadE);
  test::EventCounter<int> ends(UnitCreep::onScoreE);
  // Scoring comes first; then each other way to end the life is tried once, followed by a second
  // score. None of them may raise an event, pay gold or count again.
  c->Score();
  c->Kill();
  c->ApplyDamage(100);
  c->Dead();
  c->Score();
  EXPECT_EQ(deaths.count, 0);
  EXPECT_EQ(ends.count, 1);
  EXPECT_EQ(Gold(), 0);
  // No score clip is set here, so a single frame is enough for the creep to go back.
  engine.RunFrame();
  EXPECT_FALSE(o->activeSelf());
  // The pool was made with one instance, so a count of 1 means it came back, and came back once.
  EXPECT_EQ(ObjectPoolManager::PoolList()[0].GetAvailableCount(), 1u);
}

// A death whose clip is still playing when the creep is given a new life
// must not send the new life back to the pool.
TEST_F(CreepLifeTest, ALateUnspawnNeverEndsTheNextLife) {
  Object* body = engine.CreateObject("Body");
  body->AddComponent<Animation>()->AddClip("die", 1.0f);
  UnitCreep* c = Creep([&](UnitCreep& u) {
    u.animationBody = body;
    u.animationDead = {"die"};
  });
  test::EventCounter<int> deaths(Unit::onDeadE);
  // Three calls that could each announce a death; only the first may count, even though the clip
  // is still running.
  c->Kill();
  c->Kill();
  c->Dead();
  EXPECT_EQ(deaths.count, 1);
  c->Init(nullptr, 0, 0);
  // The first death's clip lasts 1 second. Running 1.5 passes the moment at which its unspawn
  // would have fallen due.
  test::RunSeconds(engine, 1.5);
  EXPECT_TRUE(c->object().activeSelf());
  c->Kill();
  EXPECT_EQ(deaths.count, 2);
  // The new life's own death must still unspawn the creep, once its 1 second clip is over.
  test::RunSeconds(engine, 1.1);
  EXPECT_FALSE(c->object().activeSelf());
}

// Everything a life changed goes back to the template when the pool hands
// the instance out again, before the spawn manager applies its overrides.
TEST_F(CreepLifeTest, APooledCreepStartsEachLifeFromItsTemplate) {
  PathTD* p = PointPath({{0, 0, 0}, {30, 0, 0}});
  Object tmpl("Creep");
  auto* proto = tmpl.AddComponent<UnitCreep>();
  proto->HPAttribute.fullHPDefault = 50;
  proto->HPAttribute.fullShieldDefault = 5;
  proto->moveSpeed = 2;
  proto->lifeCost = 1;
  proto->scoreCost = 3;
  proto->value = {3};
  proto->valueMin = {1};
  proto->valueMax = {2};
  ObjectPoolManager::New(&tmpl, 1);

  Object* o = ObjectPoolManager::Spawn(&tmpl);
  auto* c = o->GetComponent<UnitCreep>();
  // Each override differs from the template's figure, so a value left over from this life shows up
  // in the checks below.
  c->SetFullHP(500);
  c->SetFullShield(40);
  c->SetMoveSpeed(9);
  c->SetLifeCost(4);
  c->SetScoreCost(8);
  c->SetValue({9, 9});
  c->InitValue(2);
  c->Init(p, 1, 1);
  test::RunSeconds(engine, 1);
  c->Buff(BuffStat{3, 0.5f, 0, 0, 1});
  // A duration of 100 seconds far outlasts the test, so the reductions can be gone later only
  // because they were reset, not because they ran out.
  c->AbilityArmorReduc(-0.5f, _ModifierType::percentage, 100);
  c->AbilityArmorReduc(4, _ModifierType::value, 100);
  ShootObject* shot = engine.CreateObject("Shot")->AddComponent<ShootObject>();
  c->AddIncShootObject(shot);
  // At the template's speed of 2 this second would cover about 2 units. More than 5 shows that the
  // speed of 9 set before Init was still in force after it.
  ASSERT_GT(c->GetDistanceMoved(), 5);
  ObjectPoolManager::Unspawn(o);

  // With one instance in the pool the same object has to come back; a fresh one would pass the
  // checks below without proving anything.
  ASSERT_EQ(ObjectPoolManager::Spawn(&tmpl), o);
  c->Init(p, 2, 2);
  EXPECT_EQ(c->HPAttribute.fullHP, 50);
  EXPECT_EQ(c->HPAttribute.fullShield, 5);
  EXPECT_EQ(c->moveSpeed, 2);
  EXPECT_EQ(c->lifeCost, 1);
  EXPECT_EQ(c->scoreCost, 3);
  EXPECT_EQ(c->value, std::vector<int>{3});
  EXPECT_EQ(c->valueMin, std::vector<int>{1});
  EXPECT_EQ(c->valueMax, std::vector<int>{2});
  EXPECT_TRUE(c->activeBuffList.empty());
  EXPECT_EQ(c->dmgReducMod, 0);
  EXPECT_EQ(c->dmgReducVal, 0);
  EXPECT_TRUE(c->incShootObj.empty());
  EXPECT_EQ(c->GetDistanceMoved(), 0);
  test::RunSeconds(engine, 1);
  EXPECT_NEAR(c->GetDistanceMoved(), 2, 0.1f);  // the template's speed, for one second less a step
}

TEST_F(CreepLifeTest, ASplitterLeavesChildrenThatContinueItsRoute) {
  Object child("Child");
  child.AddComponent<UnitCreep>()->valueMin = {0};
  PathTD* p = PointPath({{0, 0, 0}, {6, 0, 0}, {6, 0, 6}});
  UnitCreep* c = CreepOn(p, [&](UnitCreep& u) {
    u.spawnUponDestroyed = &child;
    u.spawnNumber = 3;
  });
  // The creep falls in the second half of the first leg, between x = 3 and the corner at x = 6, so
  // children that started the route over would stand far from it.
  ASSERT_TRUE(RunUntil([&] { return c->wpCounter == 1 && c->transform().position().x > 3; }));
  // Position, section and point are noted before the kill, to measure the children against
  // afterwards.
  const glm::vec3 fell = c->transform().position();
  const PathSection* section = c->currentPS;
  const int point = c->subWPCounter;
  c->Kill();

  std::vector<UnitCreep*> kids;
  // The pool's list may also hold empty references and inactive instances; the children are the
  // active ones.
  for (const Ref<Object>& r : ObjectPoolManager::GetList(&child))
    if (r && r->activeSelf()) kids.push_back(r->GetComponent<UnitCreep>());
  ASSERT_EQ(kids.size(), 3u);
  // Children are scattered over a square one grid cell wide around the spot, at most half a cell
  // off along x and z, and at the same height.
  const float half = BuildGrid::GetGridSize() / 2;
  std::set<int> ids;
  for (UnitCreep* k : kids) {
    const glm::vec3 d = k->transform().position() - fell;
    EXPECT_LE(std::abs(d.x), half);
    EXPECT_LE(std::abs(d.z), half);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(k->waveID, 3);
    ids.insert(k->unitID);
  }
  EXPECT_EQ(ids.size(), 3u);

  engine.RunFrame();
  engine.RunFrame();
  for (UnitCreep* k : kids) {
    EXPECT_EQ(k->path.get(), p);
    EXPECT_EQ(k->wpCounter, 1);
    EXPECT_EQ(k->currentPS, section);
    // The children have moved for two frames by now and may have passed a further point, so the
    // point may be higher, but never lower, than the parent's.
    EXPECT_GE(k->subWPCounter, point);
  }
  EXPECT_TRUE(RunUntil([&] { return kids[0]->scored && kids[1]->scored && kids[2]->scored; }));
}

TEST_F(CreepLifeTest, ARegenBuffHealsWhileItStaysAndCountsOnce) {
  UnitCreep* c = Creep([](UnitCreep& u) { u.HPAttribute.fullHPDefault = 100; });
  c->ApplyDamage(50);
  // The first figure is the id that UnBuff takes below, the last the HP healed per second.
  const BuffStat regen{7, 0, 0, 0, 6};
  c->Buff(regen);
  c->Buff(regen);
  EXPECT_EQ(c->activeBuffList.size(), 1u);
  test::RunSeconds(engine, 1);
  // 50 HP left plus 6 for one second gives 56. Had the second Buff call stacked, it would be about
  // 62.
  EXPECT_NEAR(c->GetCurrentHP(), 56, 0.2f);
  c->UnBuff(7);
  EXPECT_TRUE(c->activeBuffList.empty());
  const float after = c->GetCurrentHP();
  test::RunSeconds(engine, 1);
  EXPECT_EQ(c->GetCurrentHP(), after);
}

TEST_F(CreepLifeTest, ArmorReductionLastsItsDuration) {
  struct Case {
    _ModifierType type;
    float val;
    float dmg;  // taken from a hit of 10 while it lasts
  };
  // A value is added to the hit, 10 + 4 = 14, and a percentage scales it, 10 * (1 - 0.5) = 5. A
  // negative figure therefore protects the creep.
  const Case cases[] = {{_ModifierType::value, 4, 14}, {_ModifierType::percentage, -0.5f, 5}};
  for (const Case& k : cases) {
    UnitCreep* c = Creep([](UnitCreep& u) { u.HPAttribute.fullHPDefault = 100; });
    c->AbilityArmorReduc(k.val, k.type, 0.5f);
    c->ApplyDamage(10);
    EXPECT_FLOAT_EQ(c->GetCurrentHP(), 100 - k.dmg);
    // Just past the 0.5 second duration, when both figures must be back at zero.
    test::RunSeconds(engine, 0.6);
    EXPECT_EQ(c->dmgReducVal, 0);
    EXPECT_EQ(c->dmgReducMod, 0);
  }
}

class CreepAnimationTest : public test::CreepTest {
 protected:
  // Set by Animated to the clips of the body it made last; null until then.
  Animation* ani = nullptr;
  UnitCreep* Animated(const std::function<void(UnitCreep&)>& setup = {}) {
    Object* body = engine.CreateObject("Body");
    ani = body->AddComponent<Animation>();
    for (const char* n : {"rise", "walk", "run", "ouch", "fall2", "cheer"}) ani->AddClip(n, 0.5f);
    // "fall" is longer than the other clips, so the length PlayDead returns tells which death clip
    // it chose.
    ani->AddClip("fall", 0.8f);
    // The clips are on the body before the creep is created, and the caller's setup runs last so
    // that it can replace any list. An empty setup is skipped, as calling an empty std::function
    // throws.
    return Creep([&](UnitCreep& u) {
      u.animationBody = body;
      u.animationSpawn = {"rise"};
      u.animationMove = {"walk", "run"};
      u.animationHit = {"ouch"};
      u.animationDead = {"fall", "fall2"};
      u.animationScore = {"cheer"};
      if (setup) setup(u);
    });
  }
};

TEST_F(CreepAnimationTest, ClipsAreSetUpOnTheirLayers) {
  Animated();
  struct Case {
    const char* clip;
    int layer;
    WrapMode wrap;
  };
  const Case cases[] = {{"rise", 1, WrapMode::Once},  {"walk", 0, WrapMode::Loop}, {"ouch", 3, WrapMode::Once},
                        {"fall", 3, WrapMode::Once}, {"cheer", 3, WrapMode::Once}};
  for (const Case& k : cases) {
    EXPECT_EQ(ani->GetState(k.clip)->layer, k.layer) << k.clip;
    EXPECT_EQ(ani->GetState(k.clip)->wrapMode, k.wrap) << k.clip;
  }
}

// The last clip of a list is a rare variant, played only when alone.
TEST_F(CreepAnimationTest, TheLastClipOfSeveralIsNeverChosen) {
  UnitCreep* c = Animated();
  for (int i = 0; i < 50; ++i) {
    c->PlayMove();
    EXPECT_TRUE(ani->IsPlaying("walk"));
    EXPECT_FALSE(ani->IsPlaying("run"));
    EXPECT_FLOAT_EQ(c->PlayDead(), 0.8f);
  }
}

TEST_F(CreepAnimationTest, ADesignatedDeathClipOutOfRangePlaysNothing) {
  struct Case {
    int designated;
    float length;
  };
  // Index 1 is the last clip, which a free choice passes over but a designated one may name. Index
  // 2 is one past the end of the two clips.
  const Case cases[] = {{1, 0.5f}, {0, 0.8f}, {2, 0}, {7, 0}};
  UnitCreep* c = Animated();
  for (const Case& k : cases) {
    c->designatedDeathAni = k.designated;
    EXPECT_FLOAT_EQ(c->PlayDead(), k.length) << k.designated;
    // No time passes between cases, so "fall" from the second case would still be running in the
    // third. An index out of range must therefore also leave that earlier clip stopped.
    EXPECT_EQ(ani->isPlaying(), k.length > 0) << k.designated;
  }
}

// An attack and an idle clip come from the creep's attack after creation;
// a stun stops the walk and the end of it brings back idle, then the walk.
TEST_F(CreepAnimationTest, AttackIdleAndStunClips) {
  UnitCreep* c = Animated();
  ani->AddClip("bite", 0.4f);
  ani->AddClip("rest", 1.0f);
  c->SetAttackAnimation(std::vector<std::string>{"bite"});
  c->SetIdleAnimation("rest");
  EXPECT_EQ(ani->GetState("bite")->layer, 5);
  // Idle sits on a layer below the walk's layer 0, which is why both can be playing at once after
  // the stun.
  EXPECT_EQ(ani->GetState("rest")->layer, -1);
  EXPECT_EQ(ani->GetState("rest")->wrapMode, WrapMode::Loop);
  EXPECT_TRUE(c->PlayAttack());

  c->PlayMove();
  c->ApplyStun(0.2f);
  EXPECT_FALSE(ani->IsPlaying("walk"));
  test::RunSeconds(engine, 0.3);
  EXPECT_TRUE(ani->IsPlaying("rest"));
  EXPECT_TRUE(ani->IsPlaying("walk"));

  c->animationAttack.clear();
  EXPECT_FALSE(c->PlayAttack());
}

TEST_F(CreepAnimationTest, AHitStopsThePreviousHitClip) {
  UnitCreep* c = Animated([](UnitCreep& u) {
    u.HPAttribute.fullHPDefault = 100;
    // Two hit clips, of which the last is never chosen, so both hits play "ouch" and the second
    // has to restart a running clip.
    u.animationHit = {"ouch", "fall2"};
  });
  c->ApplyDamage(1);
  EXPECT_TRUE(ani->IsPlaying("ouch"));
  EXPECT_EQ(c->currentHitAnimationID, 0);
  // Moved on by hand, so that a restart shows as a time of 0 and a clip merely left running as
  // 0.3.
  ani->GetState("ouch")->time = 0.3f;
  c->ApplyDamage(1);
  EXPECT_TRUE(ani->IsPlaying("ouch"));
  EXPECT_FLOAT_EQ(ani->GetState("ouch")->time, 0);  // started over, not carried on
}

// With stopForSpawnAnimation the creep stands for the spawn clip's length.
TEST_F(CreepAnimationTest, TheSpawnClipHoldsTheCreepBackWhenAsked) {
  for (bool wait : {true, false}) {
    PathTD* p = PointPath({{0, 0, 0}, {10, 0, 0}});
    UnitCreep* c = Animated([&](UnitCreep& u) { u.stopForSpawnAnimation = wait; });
    c->Init(p, 0, 0);
    EXPECT_TRUE(ani->IsPlaying("rise"));
    // The spawn clip lasts 0.5 seconds: this looks halfway through it, and the next run ends at
    // 0.55, just after it.
    test::RunSeconds(engine, 0.25);
    EXPECT_EQ(c->currentMoveSpd > 0, !wait) << wait;
    test::RunSeconds(engine, 0.3);
    EXPECT_GT(c->currentMoveSpd, 0) << wait;
    EXPECT_TRUE(ani->IsPlaying("walk")) << wait;
  }
}

}  // namespace
}  // namespace rd
