// The lifecycle hooks the engine drives on components: their order through an
// object's life, the enabled flag, the first-frame order between types, and
// what a hook may safely do to the world it runs in (destroy its own object,
// destroy others mid-pass, add components).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/test_components.h"

namespace rd::test {

// Process lifetime: the journal and script are reset by EngineTest per test.
std::vector<std::string>& Journal() {
  static std::vector<std::string> journal;
  return journal;
}
HookRecorder::Script& HookRecorder::OnHook() {
  static Script script;
  return script;
}

RD_REGISTER_COMPONENT(HookRecorder)
RD_REGISTER_COMPONENT_ORDERED(EarlyRecorder, -10)
RD_REGISTER_COMPONENT_ORDERED(LateRecorder, 10)

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using LifecycleTest = EngineTest;

TEST_F(LifecycleTest, HooksFollowAnObjectThroughItsLife) {
  Load("s", R"({"objects": [{"name": "A", "components": {"HookRecorder": {}}}]})");
  EXPECT_THAT(Journal(), ElementsAre("A.OnCreate", "A.OnActivate"));

  Journal().clear();
  engine.RunFrame();
  EXPECT_THAT(Journal(), ElementsAre("A.OnFirstFrame", "A.OnFrame", "A.OnLateFrame", "A.OnGui"));

  Object* a = engine.Find("A");
  Journal().clear();
  a->SetActive(false);
  engine.RunFrame();
  a->SetActive(true);
  engine.RunFrame();
  // Reactivation repeats neither the creation nor the first-frame hook.
  EXPECT_THAT(Journal(), ElementsAre("A.OnDeactivate", "A.OnActivate", "A.OnFrame", "A.OnLateFrame", "A.OnGui"));

  Journal().clear();
  engine.Destroy(a);
  EXPECT_THAT(Journal(), ElementsAre("A.OnDeactivate", "A.OnDestroyed"));
  EXPECT_EQ(engine.Find("A"), nullptr);
}

TEST_F(LifecycleTest, EnabledFlagSwitchesOneComponentOnly) {
  Load("s", R"({"objects": [{"name": "A", "components": {"HookRecorder": {}, "LateRecorder": {}}}]})");
  Object* a = engine.Find("A");
  auto* first = a->GetComponent<HookRecorder>();
  auto* late = a->GetComponent<LateRecorder>();
  ASSERT_NE(first, late);
  engine.RunFrame();

  Journal().clear();
  late->SetEnabled(false);
  engine.RunFrame();
  EXPECT_THAT(Journal(), ElementsAre("A.OnDeactivate", "A.OnFrame", "A.OnLateFrame", "A.OnGui"));
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_TRUE(first->IsActiveAndEnabled());
  EXPECT_FALSE(late->IsActiveAndEnabled());

  // A component disabled before its first frame gets that hook once enabled.
  Object* b = engine.CreateObject("B");
  auto* rec = b->AddComponent<HookRecorder>();
  rec->SetEnabled(false);
  engine.RunFrame();
  Journal().clear();
  rec->SetEnabled(true);
  engine.RunFrame();
  EXPECT_THAT(Entries("OnFirstFrame"), ElementsAre("B.OnFirstFrame"));
}

TEST_F(LifecycleTest, DisabledInContentStaysQuietUntilEnabled) {
  Load("s", R"({"objects": [{"name": "A", "components": {"HookRecorder": {"enabled": false}}}]})");
  engine.RunFrame();
  // Creation belongs to the object; activation and frames to the enabled flag.
  EXPECT_THAT(Journal(), ElementsAre("A.OnCreate"));
}

TEST_F(LifecycleTest, FirstFrameRunsByTypeOrderThenCreationOrder) {
  Load("s", R"({"objects": [
      {"name": "L", "components": {"LateRecorder": {}}},
      {"name": "D1", "components": {"HookRecorder": {}}},
      {"name": "E", "components": {"EarlyRecorder": {}}},
      {"name": "D2", "components": {"HookRecorder": {}}}]})");
  Journal().clear();
  engine.RunFrame();
  EXPECT_THAT(Entries("OnFirstFrame"), ElementsAre("E.OnFirstFrame", "D1.OnFirstFrame", "D2.OnFirstFrame",
                                                   "L.OnFirstFrame"));
  // Every first-frame hook of the step runs before any per-frame hook.
  std::vector<std::string> j = Journal();
  EXPECT_EQ(j[3], "L.OnFirstFrame");
  EXPECT_EQ(j[4], "L.OnFrame");
}

TEST_F(LifecycleTest, InactiveParentKeepsChildrenQuietAndCascadesBack) {
  Load("s", R"({"objects": [{"name": "P", "components": {"HookRecorder": {}}, "children": [
      {"name": "C", "components": {"HookRecorder": {}}},
      {"name": "Off", "active": false, "components": {"HookRecorder": {}}}]}]})");
  EXPECT_THAT(Journal(), ElementsAre("P.OnCreate", "P.OnActivate", "C.OnCreate", "C.OnActivate"));
  Object* p = engine.Find("P");
  Object* c = engine.Find("P/C");
  ASSERT_NE(c, nullptr);

  Journal().clear();
  p->SetActive(false);
  EXPECT_THAT(Journal(), ElementsAre("P.OnDeactivate", "C.OnDeactivate"));
  EXPECT_TRUE(c->activeSelf());
  EXPECT_FALSE(c->activeInHierarchy());
  engine.RunFrame();
  EXPECT_THAT(Entries("OnFrame"), IsEmpty());

  // A child switched off by itself stays off when the parent comes back.
  c->SetActive(false);
  Journal().clear();
  p->SetActive(true);
  EXPECT_THAT(Journal(), ElementsAre("P.OnActivate"));
  EXPECT_FALSE(c->activeInHierarchy());

  // An object inactive from the start is created when it first becomes active.
  Object* off = p->transform().Find("Off") ? &p->transform().Find("Off")->object() : nullptr;
  ASSERT_NE(off, nullptr);
  Journal().clear();
  off->SetActive(true);
  EXPECT_THAT(Journal(), ElementsAre("Off.OnCreate", "Off.OnActivate"));
}

TEST_F(LifecycleTest, CreationHooksSeeTheWholeTreeActive) {
  // A manager looking for its parts, or for another manager, in its creation
  // hook finds them even when they come later in the file.
  bool sawLaterRoot = false, sawChild = false, childActive = false;
  HookRecorder::OnHook() = [&](HookRecorder& self, std::string_view hook) {
    if (hook != "OnCreate" || self.name() != "A") return;
    sawLaterRoot = Engine::Current().Find("B") != nullptr;
    Transform* child = self.transform().Find("Part");
    childActive = child && child->object().activeInHierarchy();
    sawChild = child && child->object().GetComponentInChildren<HookRecorder>() != nullptr;
  };
  Load("s", R"({"objects": [
      {"name": "A", "components": {"HookRecorder": {}}, "children": [{"name": "Part", "components": {"HookRecorder": {}}}]},
      {"name": "B", "components": {"HookRecorder": {}}}]})");
  EXPECT_TRUE(sawLaterRoot);
  EXPECT_TRUE(childActive);
  EXPECT_TRUE(sawChild);
  // Hooks still run object by object, in file order.
  EXPECT_THAT(Entries("OnCreate"), ElementsAre("A.OnCreate", "Part.OnCreate", "B.OnCreate"));
}

TEST_F(LifecycleTest, DestroyedHookOnlyFollowsCreation) {
  Load("s", R"({"objects": [
      {"name": "Off", "active": false, "components": {"HookRecorder": {}, "LateRecorder": {}}},
      {"name": "On", "components": {"HookRecorder": {}, "LateRecorder": {}}}]})");
  Object* off = nullptr;
  for (Object* r : engine.Roots())
    if (r->name() == "Off") off = r;
  ASSERT_NE(off, nullptr);
  Object* on = engine.Find("On");
  Journal().clear();
  off->DestroyComponent(off->GetComponent<LateRecorder>());
  engine.Destroy(off);
  EXPECT_THAT(Journal(), IsEmpty());

  on->DestroyComponent(on->GetComponent<LateRecorder>());
  EXPECT_THAT(Journal(), ElementsAre("On.OnDeactivate", "On.OnDestroyed"));
  EXPECT_EQ(on->GetComponent<LateRecorder>(), nullptr);
  EXPECT_NE(on->GetComponent<HookRecorder>(), nullptr);
}

TEST_F(LifecycleTest, DestroyedHookMayDestroyPartsOfAnotherDyingObject) {
  // Both go in one step; the first one's destroyed hook reaches into the
  // second, whose components are about to go with it anyway.
  Object* a = engine.CreateObject("A");
  Object* b = engine.CreateObject("B");
  a->AddComponent<HookRecorder>();
  b->AddComponent<LateRecorder>();
  Object* killer = engine.CreateObject("Killer");
  killer->AddComponent<HookRecorder>();
  engine.RunFrame();
  HookRecorder::OnHook() = [a, b, killer](HookRecorder& self, std::string_view hook) {
    if (&self.object() == killer && hook == "OnFrame") {
      Engine::Current().Destroy(a);
      Engine::Current().Destroy(b);
    }
    if (&self.object() == a && hook == "OnDestroyed") b->DestroyComponent(b->GetComponent<LateRecorder>());
  };
  Journal().clear();
  engine.RunFrame();
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "B.OnDestroyed"), 1);
  EXPECT_EQ(engine.Roots().size(), 1u);
}

TEST_F(LifecycleTest, ComponentAddedDuringAStepStartsBeforeItsFirstFrameHook) {
  Load("s", R"({"objects": [{"name": "A", "components": {"HookRecorder": {}}}]})");
  engine.RunFrame();
  Object* b = engine.CreateObject("B");
  HookRecorder::OnHook() = [b](HookRecorder& self, std::string_view hook) {
    if (self.name() == "A" && hook == "OnFrame" && !b->GetComponent<LateRecorder>()) b->AddComponent<LateRecorder>();
  };
  Journal().clear();
  engine.RunFrame();
  engine.RunFrame();
  std::vector<std::string> bHooks;
  for (const std::string& e : Journal())
    if (e.rfind("B.", 0) == 0) bHooks.push_back(e);
  EXPECT_THAT(bHooks, ElementsAre("B.OnCreate", "B.OnActivate", "B.OnFirstFrame", "B.OnLateFrame", "B.OnGui",
                                  "B.OnFrame", "B.OnLateFrame", "B.OnGui"));
}

// Where a hook destroys its own object: the object stays readable until the
// hook has returned, then goes with its destroyed hook.
class SelfDestroyTest : public EngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SelfDestroyTest, HookMayDestroyItsOwnObject) {
  const std::string when = GetParam();
  bool stillThere = false;
  HookRecorder::OnHook() = [&](HookRecorder& self, std::string_view hook) {
    if (hook != when || self.name() != "A") return;
    Ref<Object> me(&self.object());
    Engine::Current().Destroy(&self.object());
    stillThere = me && self.object().IsPendingDestroy();
    Journal().push_back("A.returned");
  };
  Load("s", R"({"objects": [{"name": "A", "components": {"HookRecorder": {}}}, {"name": "B",
      "components": {"HookRecorder": {}}}]})");
  engine.RunFrame();
  engine.RunFrame();
  EXPECT_TRUE(stillThere);
  const std::vector<std::string>& j = Journal();
  auto returned = std::find(j.begin(), j.end(), "A.returned");
  auto destroyed = std::find(j.begin(), j.end(), "A.OnDestroyed");
  ASSERT_NE(returned, j.end());
  ASSERT_NE(destroyed, j.end());
  EXPECT_LT(returned - j.begin(), destroyed - j.begin());
  EXPECT_EQ(std::count(j.begin(), j.end(), "A.OnDestroyed"), 1);
  EXPECT_EQ(engine.Find("A"), nullptr);
  EXPECT_NE(engine.Find("B"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Hooks, SelfDestroyTest,
                         ::testing::Values("OnCreate", "OnActivate", "OnFirstFrame", "OnFrame", "OnLateFrame",
                                           "OnGui"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(LifecycleTest, DestroyingOthersMidPassSkipsThemAndKeepsTheRest) {
  for (const char* pass : {"OnFrame", "OnGui"}) {
    SCOPED_TRACE(pass);
    HookRecorder::OnHook() = nullptr;
    for (Object* r : engine.Roots()) engine.Destroy(r);
    // Enough victims that the engine's component list compacts mid-pass.
    Object* killer = engine.CreateObject("Killer");
    killer->AddComponent<HookRecorder>();
    for (int i = 0; i < 100; ++i) engine.CreateObject(std::string("V").append(std::to_string(i)))->AddComponent<HookRecorder>();
    engine.CreateObject("Survivor")->AddComponent<HookRecorder>();
    engine.RunFrame();

    HookRecorder::OnHook() = [pass, killer](HookRecorder& self, std::string_view hook) {
      if (&self.object() != killer || hook != pass) return;
      for (Object* r : Engine::Current().Roots())
        if (r->name()[0] == 'V') Engine::Current().Destroy(r);
      Engine::Current().Destroy(killer);
    };
    Journal().clear();
    engine.RunFrame();
    std::vector<std::string> j = Journal();
    EXPECT_EQ(std::count(j.begin(), j.end(), std::string("Survivor.") + pass), 1);
    // The victims come after the killer in the pass and are skipped.
    for (const std::string& e : j) {
      if (e.rfind("V", 0) == 0) {
        EXPECT_THAT(e, ::testing::Not(::testing::EndsWith(std::string(".") + pass)));
      }
    }
    ASSERT_EQ(engine.Roots().size(), 1u);
    EXPECT_EQ(engine.Roots()[0]->name(), "Survivor");
  }
}

}  // namespace
}  // namespace rd::test
