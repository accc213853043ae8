/*
 * Checks the state of a unit after creation, after Init and in a second life from the pool, and
 * how its HP and shield bars follow that state. Units are assembled while inactive; activation
 * runs the creation step and the first frame runs Init. The tests then change HP or status through
 * the unit's methods or by writing fields, and advance time frame by frame. Damage tables, global
 * factors and perk values are process-wide, so the fixture resets them around each test.
 */
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "level/services/layer_manager.h"
#include "level/services/object_pool_manager.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/mesh_renderer.h"
#include "units/shoot_object.h"
#include "units/unit_test_support.h"

namespace rd {
namespace {

using test::MakeUnit;
using test::RunSeconds;

// Members are destroyed in reverse order, so the engine and its units go first and the shared
// state is reset after them.
class UnitLifecycleTest : public ::testing::Test {
 protected:
  test::NeutralWorld neutral;
  Engine engine{EngineOptions{}};

  // A bar as designers build them: a child object with a renderer.
  Object* Bar(Object* parent, const char* name, glm::vec3 localPos, glm::vec3 scale) {
    Object* b = engine.CreateObject(name);
    b->AddComponent<MeshRenderer>();
    b->transform().SetParent(&parent->transform(), false);
    b->transform().SetLocalPosition(localPos);
    b->transform().SetLocalScale(scale);
    return b;
  }
};

TEST_F(UnitLifecycleTest, CreationStripsCollidersBelowTheRootOnly) {
  Object* root = engine.CreateObject("Creep");
  // Held inactive until the tree is complete: the creation step runs on activation, so the
  // children and their colliders must already be attached by then.
  root->SetActive(false);
  root->AddComponent<SphereCollider>();
  Object* body = engine.CreateObject("Body");
  body->AddComponent<BoxCollider>();
  body->transform().SetParent(&root->transform());
  Object* head = engine.CreateObject("Head");
  head->AddComponent<SphereCollider>();
  head->AddComponent<MeshRenderer>();
  head->transform().SetParent(&body->transform());
  root->AddComponent<UnitCreep>();
  root->SetActive(true);
  engine.RunFrame();

  EXPECT_NE(root->GetComponent<Collider>(), nullptr);
  EXPECT_EQ(body->GetComponent<Collider>(), nullptr);
  // The head hangs two levels down, so the stripping has to reach past direct children; its
  // renderer stays.
  EXPECT_EQ(head->GetComponent<Collider>(), nullptr);
  EXPECT_NE(head->GetComponent<MeshRenderer>(), nullptr);
  UnitCreep* c = root->GetComponent<UnitCreep>();
  EXPECT_EQ(c->subClass, Unit::_UnitSubClass::Creep);
  EXPECT_EQ(c->unitC, c);
  EXPECT_EQ(c->GetTowerPrefabID(), -1);
  EXPECT_EQ(c->GetTargetT(), &root->transform());
}

// A pooled creep returned mid-fight comes back with its routines dead; every
// state they would have cleared must be clear in its next life, or it would
// never be stunned, never lose immunity, and carry shots and armor
// reductions that are not there.
TEST_F(UnitLifecycleTest, AReusedPooledCreepStartsItsLifeClean) {
  ObjectPoolManager::Init();
  Object tmpl("Creep");
  UnitCreep* proto = tmpl.AddComponent<UnitCreep>();
  proto->HPAttribute.fullHPDefault = 100;
  // One instance, so that the Spawn after Unspawn reuses the same object; the ASSERT below makes
  // sure of it.
  ObjectPoolManager::New(&tmpl, 1);
  Object* o = ObjectPoolManager::Spawn(&tmpl);
  engine.RunFrame();
  UnitCreep* c = o->GetComponent<UnitCreep>();
  ShootObject* shot = engine.CreateObject("Shot")->AddComponent<ShootObject>();
  // More than the creep's 100 HP, so a shot left in the incoming list would still count the creep
  // as potentially killed.
  shot->SetAttackInfo(AttackInfo{.dmgHP = 500});

  // The timed effects last 10 s and only half a second runs, so their routines are still under way
  // when the object goes back to the pool.
  c->ApplyStun(10);
  c->ShieldUp(10);
  c->immunity = false;  // let the dot land
  Dot dot;
  dot.duration = 10;
  c->ApplyDot(dot, 0);
  c->ApplySlow(Slow{10, 0.5f});
  c->AddIncShootObject(shot);
  c->dmgReducMod = -0.5f;
  c->dmgReducVal = 3;
  c->StopMoving();
  c->SetDeathAnimation(2);
  RunSeconds(engine, 0.5);
  ObjectPoolManager::Unspawn(o);

  ASSERT_EQ(ObjectPoolManager::Spawn(&tmpl), o);
  c->Init();  // as the spawn manager does for every spawn
  EXPECT_FALSE(c->IsStunned());
  EXPECT_FALSE(c->immunity);
  EXPECT_EQ(c->immunityDuration, 0);
  EXPECT_EQ(c->stunnedDuration, 0);
  EXPECT_FALSE(c->currentDot.has_value());
  EXPECT_EQ(c->dotTick, 0);
  EXPECT_EQ(c->dotTickMax, 0);
  EXPECT_EQ(c->GetSlowModifier(), 1);
  EXPECT_TRUE(c->incShootObj.empty());
  EXPECT_FALSE(c->PotentialKilled());
  EXPECT_EQ(c->dmgReducMod, 0);
  EXPECT_EQ(c->dmgReducVal, 0);
  EXPECT_FALSE(c->HasStoppedMoving());
  EXPECT_EQ(c->designatedDeathAni, -1);
  EXPECT_EQ(c->GetCurrentHP(), 100);

  // Effects take hold again and end again.
  c->ApplyStun(0.5f);
  c->ShieldUp(0.5f);
  EXPECT_TRUE(c->IsStunned());
  EXPECT_TRUE(c->immunity);
  RunSeconds(engine, 0.7);
  EXPECT_FALSE(c->IsStunned());
  EXPECT_FALSE(c->immunity);
  c->ApplyDamage(10);
  EXPECT_EQ(c->GetCurrentHP(), 90);
  // The first tick lands within the call. Had the old currentDot survived, the call would only
  // have reset the tick count and HP would stay at 90.
  c->ApplyDot(dot, 0);  // a new dot starts at once
  EXPECT_FLOAT_EQ(c->GetCurrentHP(), 89.5f);
  // The pools are static and would outlive tmpl, a local of this test.
  ObjectPoolManager::ClearAll();
}

TEST_F(UnitLifecycleTest, InitTwiceInOneLifeRunsOneShieldRecharge) {
  UnitCreep* c = MakeUnit<UnitCreep>(engine, [](UnitCreep& u) {
    u.HPAttribute.fullShieldDefault = 10;
    u.HPAttribute.shieldStagger = 0;
    u.HPAttribute.shieldRechargeRate = 1;
  });
  // The first frame has already run Init once. Each extra recharge routine would add another 1
  // shield per second: one routine gives 2 after 2 s, three would give 6.
  c->Init();
  c->Init();
  c->ApplyShieldDamage(10, 0);
  RunSeconds(engine, 2);
  EXPECT_NEAR(c->GetCurrentShield(), 2, 0.05);
}

TEST_F(UnitLifecycleTest, TowersTakeTheirDefenceFromPerksOnInit) {
  UnitTower* t = MakeUnit<UnitTower>(engine);
  // Written after the first Init, so the second has to overwrite them; NeutralWorld keeps the perk
  // defence at 0.
  t->dmgReducMod = 0.7f;
  t->dmgReducVal = 2;
  t->Init();
  EXPECT_EQ(t->dmgReducMod, 0);  // the neutral per-tower defence
  EXPECT_EQ(t->dmgReducVal, 0);
  EXPECT_EQ(t->subClass, Unit::_UnitSubClass::Tower);
  EXPECT_EQ(t->GetRange(), t->baseStat.range);
}

TEST_F(UnitLifecycleTest, AnHPBarWithoutAPlateGetsAHiddenPlateAndFollowsHP) {
  UnitCreep* c = MakeUnit<UnitCreep>(engine, [&](UnitCreep& u) {
    u.HPAttribute.overlayHP = Bar(&u.object(), "HPBar", glm::vec3(0, 2, 0), glm::vec3(2, 0.2f, 1));
  });
  UnitAttribute& a = c->HPAttribute;
  Object* bar = a.overlayHP.get();
  Object* plate = a.overlayBase.get();
  ASSERT_NE(plate, nullptr);
  // Set for a plate the unit made itself; it keeps that plate hidden even while the bar shows.
  EXPECT_TRUE(a.neverShowBase);
  EXPECT_EQ(plate->transform().parent(), &c->transform());
  EXPECT_EQ(plate->GetComponent<Collider>(), nullptr);
  ASSERT_NE(plate->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_FALSE(plate->GetComponent<MeshRenderer>()->enabled());
  EXPECT_EQ(bar->transform().parent(), &plate->transform());
  EXPECT_EQ(bar->layer(), LayerManager::LayerOverlay());
  EXPECT_FLOAT_EQ(a.scaleModifierH, 1);
  MeshRenderer* r = bar->GetComponent<MeshRenderer>();
  EXPECT_FALSE(r->enabled());  // full HP: hidden
  EXPECT_FALSE(a.overlayIsVisible);

  c->ApplyDamage(2.5f);
  EXPECT_TRUE(r->enabled());
  EXPECT_TRUE(a.overlayIsVisible);
  // 7.5 of 10 HP is 0.75 of the bar's own width of 2, so 1.5; the height stays as built.
  EXPECT_FLOAT_EQ(bar->transform().localScale().x, 0.75f * 2);
  EXPECT_FLOAT_EQ(bar->transform().localScale().y, 0.2f);
  EXPECT_FALSE(plate->GetComponent<MeshRenderer>()->enabled());  // the automatic plate stays hidden

  c->GainHP(100);
  EXPECT_FALSE(r->enabled());
  EXPECT_FALSE(a.overlayIsVisible);
}

TEST_F(UnitLifecycleTest, BarsShowByHPAndShieldState) {
  UnitCreep* c = MakeUnit<UnitCreep>(engine, [&](UnitCreep& u) {
    u.HPAttribute.fullShieldDefault = 10;
    Object* plate = Bar(&u.object(), "Plate", glm::vec3(0, 2, 0), glm::vec3(1));
    u.HPAttribute.overlayBase = plate;
    u.HPAttribute.overlayHP = Bar(plate, "HPBar", glm::vec3(0), glm::vec3(1));
    u.HPAttribute.overlayShield = Bar(plate, "ShieldBar", glm::vec3(0, 0.3f, 0), glm::vec3(1));
  });
  UnitAttribute& a = c->HPAttribute;
  auto shown = [](const Ref<Object>& o) { return o->GetComponent<MeshRenderer>()->enabled(); };
  // Each row follows the one before: a full shield over a hurt unit leaves
  // the shield bar as it was.
  struct Row {
    float hp, shield;
    bool hpBar, shieldBar, plate;
  };
  // At 10/5 the HP bar shows although HP is full, because a shield that is short is enough. The
  // two 5/10 rows differ only by history: the first follows an empty shield and keeps the shield
  // bar hidden, the second follows a shield of 4 and keeps it shown. Reordering the rows therefore
  // changes the expected values.
  const Row rows[] = {
      {10, 10, false, false, false}, {10, 5, true, true, true},  {10, 0, true, false, true},
      {5, 10, true, false, true},    {5, 4, true, true, true},   {5, 10, true, true, true},
      {10, 10, false, false, false},
  };
  for (const Row& row : rows) {
    // Written directly, so UpdateOverlay alone decides what shows.
    a.HP = row.hp;
    a.shield = row.shield;
    a.UpdateOverlay();
    EXPECT_EQ(shown(a.overlayHP), row.hpBar) << row.hp << "/" << row.shield;
    EXPECT_EQ(shown(a.overlayShield), row.shieldBar) << row.hp << "/" << row.shield;
    EXPECT_EQ(shown(a.overlayBase), row.plate) << row.hp << "/" << row.shield;
    EXPECT_EQ(a.overlayIsVisible, row.hpBar || row.shieldBar) << row.hp << "/" << row.shield;
  }
}

// A cube spans 1 unit, the built-in plane the creep templates use 10: the
// left end must hold for either, or a hurt bar shrinks about its centre.
TEST_F(UnitLifecycleTest, ShownBarsFaceTheCameraAndKeepTheirLeftEnd) {
  Object* camObj = engine.CreateObject("Main Camera");
  camObj->AddComponent<Camera>()->main = true;
  // Tilted on two axes, so a plate that is not turned to the camera cannot pass.
  camObj->transform().SetEulerAngles(glm::vec3(40, 30, 0));
  const struct {
    MeshKind mesh;
    float width;
  } kinds[] = {{MeshKind::Cube, 1}, {MeshKind::Plane, 10}};
  for (const auto& kind : kinds) {
    UnitCreep* c = MakeUnit<UnitCreep>(engine, [&](UnitCreep& u) {
      u.HPAttribute.alwaysShowOverlay = true;
      u.HPAttribute.overlayHP = Bar(&u.object(), "HPBar", glm::vec3(0, 2, 0), glm::vec3(2, 0.2f, 1));
      u.HPAttribute.overlayHP->GetComponent<MeshRenderer>()->mesh = kind.mesh;
    });
    c->transform().SetPosition(glm::vec3(5, 0, -3));
    Object* bar = c->HPAttribute.overlayHP.get();
    Object* plate = c->HPAttribute.overlayBase.get();
    // The bar's centre minus half its world width along the plate's right. For a cube under an
    // unscaled plate the width falls from 2 to 0.5, so the centre must move 1 - 0.25 = 0.75 to the
    // left to hold this point; for the plane, ten times as much.
    auto leftEnd = [&] {
      return bar->transform().position() -
             plate->transform().right() * (0.5f * kind.width * bar->transform().lossyScale().x);
    };
    engine.RunFrame();
    const glm::quat facing = camObj->transform().rotation() * QuatFromEuler(glm::vec3(-90, 0, 0));
    // A quaternion and its negative are the same rotation, so the dot product may come out as 1 or
    // -1.
    EXPECT_NEAR(std::abs(glm::dot(plate->transform().rotation(), facing)), 1, 1e-5);
    const glm::vec3 full = leftEnd();
    // Leaves 2.5 of 10 HP, so the bar's x scale becomes 0.25 * 2 = 0.5.
    c->ApplyDamage(7.5f);
    engine.RunFrame();
    EXPECT_FLOAT_EQ(bar->transform().localScale().x, 0.5f);
    const glm::vec3 hurt = leftEnd();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(hurt[i], full[i], 1e-4) << "mesh width " << kind.width << ", axis " << i;
  }
}

TEST_F(UnitLifecycleTest, TheStateHashSeesUnitState) {
  UnitCreep* c = MakeUnit<UnitCreep>(engine);
  const uint64_t before = engine.StateHash();
  c->ApplyStun(0.5f);
  // No frame runs between the hashes, so elapsed time cannot explain a difference.
  const uint64_t stunned = engine.StateHash();
  EXPECT_NE(before, stunned);
  c->stunned = false;
  c->stunnedDuration = 0;
  c->ApplyDamage(1);
  EXPECT_NE(engine.StateHash(), stunned);
}

}  // namespace
}  // namespace rd
