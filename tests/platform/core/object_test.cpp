// Scene objects in a live world: names and lookup, layers, components,
// primitives, destruction (with children, and what Refs see afterwards), and
// objects kept across scene loads.
#include "platform/core/object.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh_renderer.h"
#include "platform/test_components.h"

namespace rd::test {
namespace {

using ::testing::ElementsAre;

using ObjectTest = EngineTest;

// Builds small trees in the fixture's engine, from JSON scenes or by direct calls, and checks them
// through name lookup, component lookup, the root list, Refs and the journal of component hooks.
// Destroying from test code shows its effects as soon as the call returns, while a scene load
// waits for RunFrame. Refs are taken before an object goes, because afterwards they are the one
// valid way to ask about it; raw pointers are compared only for objects that should still live.
TEST_F(ObjectTest, FindsActiveObjectsByNameAndByPath) {
  Load("s", R"({"objects": [
      {"name": "Tower", "children": [{"name": "Turret", "children": [{"name": "Barrel"}]}]},
      {"name": "Hidden", "active": false, "children": [{"name": "Inside"}]},
      {"name": "Barrel"}]})");
  Object* tower = engine.Find("Tower");
  ASSERT_NE(tower, nullptr);
  Object* barrel = engine.Find("Tower/Turret/Barrel");
  ASSERT_NE(barrel, nullptr);
  EXPECT_EQ(barrel->transform().parent()->object().name(), "Turret");
  // A bare name finds the first active object of that name in creation order.
  EXPECT_EQ(engine.Find("Barrel"), barrel);
  EXPECT_EQ(engine.Find("Turret/Barrel"), nullptr);  // paths start at a root
  EXPECT_EQ(engine.Find("Hidden"), nullptr);
  // "Inside" is not switched off itself; its inactive parent is enough to hide it.
  EXPECT_EQ(engine.Find("Hidden/Inside"), nullptr);
  EXPECT_EQ(engine.Find("Nowhere"), nullptr);
  // This search starts below the tower, so the path leaves out "Tower" and the result is a
  // Transform.
  EXPECT_EQ(tower->transform().Find("Turret/Barrel"), &barrel->transform());
  // Lookup has to follow a rename at once, so anything that caches names or paths must be updated
  // here.
  barrel->SetName("Muzzle");
  EXPECT_EQ(engine.Find("Tower/Turret/Muzzle"), barrel);
}

TEST_F(ObjectTest, LayersStayInZeroToThirtyOne) {
  Object* o = engine.CreateObject("Creep");
  Object* child = engine.CreateObject("Model");
  child->transform().SetParent(&o->transform());
  o->SetLayer(31);
  EXPECT_EQ(o->layer(), 31);
  // Values out of range are ignored, not clamped. The -1 below proves it: clamping would give 0,
  // yet the layer stays 31.
  o->SetLayer(32);
  EXPECT_EQ(o->layer(), 31);
  o->SetLayer(-1);
  EXPECT_EQ(o->layer(), 31);
  o->SetLayerRecursive(30);
  EXPECT_EQ(child->layer(), 30);
}

TEST_F(ObjectTest, ComponentsAreAddedFoundAndDestroyed) {
  Object* o = engine.CreateObject("A");
  auto* early = o->AddComponent<EarlyRecorder>();
  // A type can also be named by its registered string. An unknown name returns null and adds
  // nothing, which the later counts confirm.
  Component* byName = o->AddComponent("HookRecorder");
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(o->AddComponent("NoSuchType"), nullptr);
  // Lookup by base type sees derived types too, in the order added.
  EXPECT_EQ(o->GetComponent<HookRecorder>(), early);
  EXPECT_THAT(o->GetComponents<HookRecorder>(), ElementsAre(early, byName));
  EXPECT_EQ(o->GetComponent<LateRecorder>(), nullptr);
  Ref<HookRecorder> ref(early);
  // The Ref turns null within this call, and the lookup by type falls through to the next match,
  // byName.
  o->DestroyComponent(early);
  EXPECT_FALSE(ref);
  EXPECT_EQ(o->GetComponent<HookRecorder>(), byName);
  // Not this object's component: ignored.
  Object* other = engine.CreateObject("B");
  other->DestroyComponent(byName);
  // One component is left on A: early is gone, and the call through B did not remove byName.
  EXPECT_EQ(o->components().size(), 1u);

  // Found from a child, and from the world.
  Object* child = engine.CreateObject("Child");
  child->transform().SetParent(&other->transform());
  auto* late = child->AddComponent<LateRecorder>();
  EXPECT_EQ(other->GetComponentInChildren<LateRecorder>(), late);
  child->SetActive(false);
  // Inactive objects are skipped unless the argument is true; the engine-wide search below follows
  // the same rule.
  EXPECT_EQ(other->GetComponentInChildren<LateRecorder>(), nullptr);
  EXPECT_EQ(other->GetComponentInChildren<LateRecorder>(true), late);
  EXPECT_EQ(engine.FindComponent<LateRecorder>(), nullptr);
  EXPECT_EQ(engine.FindComponent<LateRecorder>(true), late);
}

TEST_F(ObjectTest, DestroyTakesChildrenAndLeavesRefsNull) {
  Object* parent = engine.CreateObject("Parent");
  Object* child = engine.CreateObject("Child");
  Object* keep = engine.CreateObject("Keep");
  child->transform().SetParent(&parent->transform());
  keep->transform().SetParent(&parent->transform());
  // Keep was a child for a moment. Destroying Parent must go by the children it has now, so Keep
  // survives as the only root.
  keep->transform().SetParent(nullptr);
  Ref<Object> rp(parent), rc(child), rk(keep);
  auto* rec = child->AddComponent<HookRecorder>();
  Ref<HookRecorder> rrec(rec);
  engine.Destroy(parent);
  EXPECT_FALSE(rp);
  EXPECT_FALSE(rc);
  EXPECT_FALSE(rrec);
  EXPECT_TRUE(rk);
  // Only Child carries a recorder. The full list also fixes the order: a component is deactivated
  // before it is told of its destruction.
  EXPECT_THAT(Journal(), ElementsAre("Child.OnCreate", "Child.OnActivate", "Child.OnDeactivate",
                                     "Child.OnDestroyed"));
  EXPECT_EQ(engine.Roots().size(), 1u);
  // Null is accepted and does nothing.
  engine.Destroy(nullptr);
  // Asking twice within a step destroys once.
  HookRecorder::OnHook() = [keep](HookRecorder& self, std::string_view hook) {
    // The recorder reports its other hooks here too, so anything but OnFrame has to be passed
    // over.
    if (hook != "OnFrame") return;
    Engine::Current().Destroy(keep);
    Engine::Current().Destroy(keep);
    Engine::Current().Destroy(&self.object());
  };
  engine.CreateObject("Killer")->AddComponent<HookRecorder>();
  keep->AddComponent<LateRecorder>();
  // Setup hooks are cleared out so that the count covers this frame alone.
  Journal().clear();
  engine.RunFrame();
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "Keep.OnDestroyed"), 1);
  EXPECT_TRUE(engine.Roots().empty());
}

TEST_F(ObjectTest, DestroyingAChildDetachesItFromTheSurvivingParent) {
  Object* parent = engine.CreateObject("Parent");
  Object* child = engine.CreateObject("Child");
  child->transform().SetParent(&parent->transform());
  engine.Destroy(child);
  // The parent must let go of the child's transform, or its child list would hold a dangling
  // pointer.
  EXPECT_EQ(parent->transform().childCount(), 0u);
  EXPECT_EQ(engine.Find("Parent/Child"), nullptr);
}

TEST_F(ObjectTest, PrimitivesCarryAMeshAndAMatchingCollider) {
  struct Case {
    PrimitiveKind kind;
    const char* name;
    MeshKind mesh;
  } cases[] = {{PrimitiveKind::Cube, "Cube", MeshKind::Cube},
               {PrimitiveKind::Plane, "Plane", MeshKind::Plane},
               {PrimitiveKind::Sphere, "Sphere", MeshKind::Sphere},
               {PrimitiveKind::Cylinder, "Cylinder", MeshKind::Cylinder}};
  for (const Case& c : cases) {
    Object* o = engine.CreatePrimitive(c.kind);
    EXPECT_EQ(o->name(), c.name);
    ASSERT_NE(o->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_EQ(o->GetComponent<MeshRenderer>()->mesh, c.mesh);
    EXPECT_NE(o->GetComponent<Collider>(), nullptr) << c.name;
    EXPECT_TRUE(o->activeInHierarchy());
  }
  // A given name replaces the default one, which is the name of the kind.
  EXPECT_NE(engine.CreatePrimitive(PrimitiveKind::Sphere, "Ball")->GetComponent<SphereCollider>(), nullptr);
  auto* plane = engine.Find("Plane")->GetComponent<BoxCollider>();
  ASSERT_NE(plane, nullptr);
  // The plane's collider is a flat box, 10 by 10 with no height.
  EXPECT_EQ(plane->size, glm::vec3(10, 0, 10));
}

TEST_F(ObjectTest, KeptObjectsSurviveSceneLoadsAndSceneRefsGoNull) {
  content.Scene("next", R"({"objects": [{"name": "Menu"}]})");
  Load("first", R"({"objects": [{"name": "Shell", "children": [{"name": "Part"}]}, {"name": "Level"}]})");
  Object* shell = engine.Find("Shell");
  Object* part = engine.Find("Shell/Part");
  engine.KeepAcrossLoads(part);  // marks its root
  EXPECT_TRUE(shell->keepAcrossLoads());
  Ref<Object> level(engine.Find("Level"));
  auto* rec = shell->AddComponent<HookRecorder>();
  // The kept object now refers to one that the load will remove, so this field must read as null
  // afterwards.
  rec->target = level.get();

  engine.LoadScene("next");
  EXPECT_TRUE(level);  // not before the end of the frame
  engine.RunFrame();
  EXPECT_EQ(engine.sceneName(), "next");
  EXPECT_FALSE(level);
  EXPECT_FALSE(rec->target);
  // The same pointers come back: kept objects stay in place and are not rebuilt.
  EXPECT_EQ(engine.Find("Shell"), shell);
  EXPECT_EQ(engine.Find("Shell/Part"), part);
  EXPECT_NE(engine.Find("Menu"), nullptr);

  // Reloading repeats the scene without duplicating the kept object.
  engine.ReloadScene();
  engine.RunFrame();
  // The two roots are the kept Shell and a new Menu; the earlier Menu went with its scene.
  EXPECT_EQ(engine.Roots().size(), 2u);
  EXPECT_EQ(engine.Find("Shell"), shell);
}

TEST_F(ObjectTest, InstantiatedCopyIsIndependentOfItsOriginal) {
  Object* original = engine.CreateObject("Orb");
  Object* part = engine.CreateObject("Glow");
  part->transform().SetParent(&original->transform());
  auto* rec = original->AddComponent<HookRecorder>();
  rec->number = 7;
  // The target lies inside the tree to be copied, so the copy has to point at its own Glow and not
  // at this one.
  rec->target = part;
  original->SetLayer(12);
  Object* parent = engine.CreateObject("Holder");
  // The offset tells world from local placement: if the position were taken as local, the copy
  // would land at (101, 2, 3).
  parent->transform().SetPosition({100, 0, 0});

  Object* copy = engine.Instantiate(*original, {1, 2, 3}, QuatFromEuler({0, 90, 0}), &parent->transform());
  EXPECT_EQ(copy->name(), "Orb");
  EXPECT_EQ(copy->layer(), 12);
  EXPECT_EQ(copy->transform().parent(), &parent->transform());
  // The tolerance allows for float error from going through the parent's space.
  EXPECT_NEAR(glm::length(copy->transform().position() - glm::vec3(1, 2, 3)), 0, 1e-4f);
  auto* copied = copy->GetComponent<HookRecorder>();
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(copied, rec);
  EXPECT_EQ(copied->number, 7);
  // A reference inside the copied tree points into the copy.
  ASSERT_TRUE(copied->target);
  EXPECT_EQ(copied->target.get(), &copy->transform().GetChild(0)->object());
  // Writing to the copy leaves the original at 7, so the two share no field storage.
  copied->number = 8;
  EXPECT_EQ(rec->number, 7);
}

}  // namespace
}  // namespace rd::test
