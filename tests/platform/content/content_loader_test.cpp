// Scenes and templates from content files: what an entry builds, how
// template instances copy and override, how references resolve, and that a
// broken file fails with one error naming the file, the place in it and what
// was expected, leaving the running scene alone.
#include "platform/content/content_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/test_components.h"

namespace rd::test {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Shared by several tests. Layer 29 and number 1 are the values an instance keeps unless its entry
// overrides them. The target path leaves out the root's name, so it still fits when an instance is
// renamed.
constexpr const char* kTower = R"({
  "name": "Tower", "layer": 29,
  "components": {"HookRecorder": {"number": 1, "target": "Turret/Barrel"}},
  "children": [{"name": "Turret", "position": [0, 1, 0], "children": [{"name": "Barrel"}]}]
})";

using ContentLoaderTest = EngineTest;

TEST_F(ContentLoaderTest, EntryBuildsNameLayerPoseActivityAndChildren) {
  Load("s", R"({"comment": "two objects", "objects": [
      {"name": "Camp", "layer": 8, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
       "children": [{"name": "Fire", "position": [0, 0, 1], "active": false}]},
      {"components": {"HookRecorder": {"number": 4}}}]})");
  Object* camp = engine.Find("Camp");
  ASSERT_NE(camp, nullptr);
  EXPECT_EQ(camp->layer(), 8);
  EXPECT_EQ(camp->transform().localPosition(), glm::vec3(1, 2, 3));
  EXPECT_NEAR(camp->transform().localEulerAngles().y, 90, 1e-3);
  EXPECT_EQ(camp->transform().localScale(), glm::vec3(2));
  ASSERT_EQ(camp->transform().childCount(), 1u);
  Object& fire = camp->transform().GetChild(0)->object();
  EXPECT_FALSE(fire.activeSelf());
  // The child's position goes through the parent's scale, rotation and position: (0, 0, 1) doubles
  // to (0, 0, 2), a quarter turn about y makes it (2, 0, 0), and adding (1, 2, 3) gives (3, 2, 3).
  EXPECT_NEAR(glm::length(fire.transform().position() - glm::vec3(3, 2, 3)), 0, 1e-4);
  // An unnamed entry gets the default name.
  Object* unnamed = engine.Find("Object");
  ASSERT_NE(unnamed, nullptr);
  EXPECT_EQ(unnamed->GetComponent<HookRecorder>()->number, 4);
  EXPECT_EQ(engine.sceneName(), "s");
}

TEST_F(ContentLoaderTest, TemplateInstancesAreDeepCopiesWithOverrides) {
  content.Template("Prefabs/Tower", kTower);
  // T1 overrides a field and adds a component; T2 overrides no component and adds a child.
  // Checking both copies and then the template shows that a change to one reaches neither the
  // other copy nor the source.
  Load("s", R"({"objects": [
      {"template": "Prefabs/Tower", "name": "T1", "position": [5, 0, 0],
       "components": {"HookRecorder": {"number": 5}, "LateRecorder": {"number": 6}}},
      {"template": "Prefabs/Tower", "name": "T2", "children": [{"name": "Flag"}]}]})");
  Object* t1 = engine.Find("T1");
  Object* t2 = engine.Find("T2");
  ASSERT_NE(t1, nullptr);
  ASSERT_NE(t2, nullptr);
  EXPECT_EQ(t1->layer(), 29);
  EXPECT_EQ(t1->transform().position(), glm::vec3(5, 0, 0));
  // HookRecorder is found exactly, not through LateRecorder deriving from it.
  ASSERT_EQ(t1->components().size(), 2u);
  EXPECT_EQ(t1->GetComponents<HookRecorder>()[0]->number, 5);
  EXPECT_EQ(t1->GetComponent<LateRecorder>()->number, 6);
  EXPECT_EQ(t2->GetComponent<HookRecorder>()->number, 1);
  // Each copy has its own children, and its reference points into itself.
  Object* barrel1 = engine.Find("T1/Turret/Barrel");
  Object* barrel2 = engine.Find("T2/Turret/Barrel");
  ASSERT_NE(barrel1, nullptr);
  ASSERT_NE(barrel2, nullptr);
  EXPECT_NE(barrel1, barrel2);
  // Both copies come from the same target text, so a reference left pointing at the template's
  // barrel, or at the other copy's, would fail here.
  EXPECT_EQ(t1->GetComponent<HookRecorder>()->target.get(), barrel1);
  EXPECT_EQ(t2->GetComponent<HookRecorder>()->target.get(), barrel2);
  EXPECT_NE(engine.Find("T2/Flag"), nullptr);
  // The template itself stays dormant and unchanged.
  Object* tpl = engine.resources().LoadTemplate("Prefabs/Tower", nullptr);
  ASSERT_NE(tpl, nullptr);
  EXPECT_TRUE(tpl->IsTemplate());
  EXPECT_FALSE(tpl->IsLive());
  EXPECT_EQ(tpl->GetComponent<HookRecorder>()->number, 1);
  EXPECT_EQ(tpl->GetComponent<LateRecorder>(), nullptr);
  // T1 appears twice because it has two recorders, the copied one and the added one. The list is
  // exact, so a creation hook run on the template itself would break it.
  EXPECT_THAT(Entries("OnCreate"), ElementsAre("T1.OnCreate", "T1.OnCreate", "T2.OnCreate"));
}

TEST_F(ContentLoaderTest, ReferencesResolveByPathByNameAndToTemplates) {
  content.Template("Prefabs/Tower", kTower);
  // A and C refer to B's child before B appears in the file, so references can be resolved only
  // once the entries are built. A gives a full path, C a bare name found below the top level, D a
  // template, marked by "@", and E null.
  Load("s", R"({"objects": [
      {"name": "A", "components": {"HookRecorder": {"target": "B/Child"}}},
      {"name": "C", "components": {"HookRecorder": {"target": "Child"}}},
      {"name": "D", "components": {"HookRecorder": {"target": "@Prefabs/Tower"}}},
      {"name": "E", "components": {"HookRecorder": {"target": null}}},
      {"name": "B", "children": [{"name": "Child"}]}]})");
  Object* child = engine.Find("B/Child");
  EXPECT_EQ(engine.Find("A")->GetComponent<HookRecorder>()->target.get(), child);
  EXPECT_EQ(engine.Find("C")->GetComponent<HookRecorder>()->target.get(), child);
  Object* tpl = engine.Find("D")->GetComponent<HookRecorder>()->target.get();
  ASSERT_NE(tpl, nullptr);
  EXPECT_TRUE(tpl->IsTemplate());
  EXPECT_EQ(tpl, engine.resources().LoadTemplate("Prefabs/Tower", nullptr));
  EXPECT_FALSE(engine.Find("E")->GetComponent<HookRecorder>()->target);
  // A template written back names its resource path.
  WriteContext ctx;
  EXPECT_EQ(ctx.ObjectName(tpl).AsString(), "@Prefabs/Tower");
}

TEST_F(ContentLoaderTest, SceneMayReferToAnObjectKeptFromTheLastScene) {
  Load("shell", R"({"objects": [{"name": "Engine"}]})");
  // Has to come before the next load. The level file does not declare Engine, so the reference in
  // it resolves only because this object survives.
  engine.KeepAcrossLoads(engine.Find("Engine"));
  Load("level", R"({"objects": [{"name": "Ui", "components": {"HookRecorder": {"target": "Engine"}}}]})");
  EXPECT_EQ(engine.Find("Ui")->GetComponent<HookRecorder>()->target.get(), engine.Find("Engine"));
}

TEST_F(ContentLoaderTest, InstanceFromCodeSeesItsFieldsInItsCreationHook) {
  content.Template("Prefabs/Tower", kTower);
  std::string error;
  Object* tpl = engine.resources().LoadTemplate("Prefabs/Tower", &error);
  ASSERT_NE(tpl, nullptr) << error;
  // Starting values that a correct run cannot leave behind, so a hook that never fires is noticed.
  int numberAtCreate = -1;
  bool targetAtCreate = false;
  // Runs inside Instantiate. The fields, the reference and the target's live state must be ready
  // before OnCreate is called, so that a component may use them there. Calls for other hooks
  // return before touching the captured locals.
  HookRecorder::OnHook() = [&](HookRecorder& self, std::string_view hook) {
    if (hook != "OnCreate") return;
    numberAtCreate = self.number;
    targetAtCreate = self.target && self.target->IsLive();
  };
  Object* copy = engine.Instantiate(*tpl);
  EXPECT_EQ(numberAtCreate, 1);
  EXPECT_TRUE(targetAtCreate);
  EXPECT_FALSE(copy->IsTemplate());
  // Loaded once: the same template object every time.
  EXPECT_EQ(engine.resources().LoadTemplate("Prefabs/Tower", &error), tpl);
}

// A chain of `depth` entries, each the only child of the one above.
std::string NestedScene(int depth) {
  // The first loop opens the entries and the second closes them from the inside out. Depth 2 gives
  // {"objects": [{"name": "N", "children": [{"name": "N"}]}]}; the outermost entry gets no "]" in
  // the loop because the return line adds it.
  std::string text = R"({"objects": [)";
  for (int i = 0; i < depth; ++i) text += i ? R"(, "children": [{"name": "N")" : R"({"name": "N")";
  for (int i = 0; i < depth; ++i) text += i + 1 < depth ? "}]" : "}";
  return text + "]}";
}

// 15,000 nested children once crashed the loader on its way down; both the
// value reader's nesting cap and the loader's own depth cap must answer with
// a message naming the file instead.
TEST_F(ContentLoaderTest, DeeplyNestedChildrenFailWithAMessage) {
  struct Case {
    int depth;
    const char* expected;  // empty: loads
  };
  const Case cases[] = {
      {64, ""},
      {65, "expected children nested at most 64 levels deep"},
      {15000, "not valid JSON at line 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    content.Scene("deep", NestedScene(c.depth));
    LogCapture log;
    std::string error;
    const bool ok = engine.LoadSceneNow("deep", &error);
    EXPECT_EQ(ok, *c.expected == '\0') << error;
    if (ok) continue;
    EXPECT_THAT(error, StartsWith((content.root() / "scenes" / "deep.json").string() + ": ")) << error;
    EXPECT_THAT(error, HasSubstr(c.expected));
  }
}

// One broken scene and the error it must produce. The defaults suit a fault in the scene file
// itself. A row whose fault lies in a template sets file, and also namedAt if the scene reached
// that template by another way than the first entry's template field.
struct BadFile {
  const char* label;
  const char* scene;     // scenes/bad.json
  const char* expected;  // the error after "<file>: ", or a part of it
  const char* file = "scenes/bad.json";  // the file the error names
  const char* namedAt = "objects[0].template";  // where the scene named another file at fault
};

class BadFileTest : public EngineTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, FailsWithOneErrorAndKeepsTheRunningScene) {
  const BadFile c = GetParam();
  // These are set up for each case but matter only to rows that name them. Broken has a field of
  // the wrong type, Loop refers to itself through a component field, and Inner reaches Broken
  // through its own template, so that fault lies two files away from the scene.
  content.Template("Prefabs/Broken", R"({"name": "B", "components": {"HookRecorder": {"number": "x"}}})");
  content.Template("Prefabs/Loop", R"({"name": "L", "components": {"HookRecorder": {"target": "@Prefabs/Loop"}}})");
  content.Template("Prefabs/Inner", R"({"name": "I", "template": "Prefabs/Broken"})");
  Load("good", R"({"objects": [{"name": "Alive", "components": {"HookRecorder": {}}}]})");
  // Takes Alive through its first frame, so that hooks which run once at the start cannot turn up
  // in the journal check at the end.
  engine.RunFrame();

  content.Scene("bad", c.scene);
  LogCapture log;
  std::string error;
  EXPECT_FALSE(engine.LoadSceneNow("bad", &error));
  // A broken template's own fault leads, then where the scene named it.
  const std::string file = (content.root() / c.file).string();
  const std::string scene = (content.root() / "scenes" / "bad.json").string();
  EXPECT_THAT(error, StartsWith(file + ": " + c.expected)) << error;
  if (file != scene) {
    // With a chain of templates only the two ends are checked, the file at fault first and the
    // scene last. For Inner that means Broken.json at the start and objects[0].template at the
    // end.
    EXPECT_THAT(error, EndsWith("(named at " + scene + ": " + c.namedAt + ")")) << error;
  }
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0], "Scene bad could not be loaded: " + error);

  EXPECT_EQ(engine.sceneName(), "good");
  EXPECT_NE(engine.Find("Alive"), nullptr);
  // Drops what was recorded up to here, leaving one frame of the old scene. The exact list shows
  // that Alive still gets its frame hooks, once each and in order.
  Journal().clear();
  engine.RunFrame();
  EXPECT_THAT(Journal(), ElementsAre("Alive.OnFrame", "Alive.OnLateFrame", "Alive.OnGui"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadFileTest,
    ::testing::Values(
        BadFile{"syntax", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "not valid JSON at line 2"},
        BadFile{"overflow", "{\"objects\": [\n  {\"layer\": 1e999}\n]}", "not valid JSON at line 2"},
        BadFile{"empty", "", "not valid JSON at line 1"},
        BadFile{"no objects", R"({"things": []})", "things: expected a field of a scene (objects), found 'things'"},
        BadFile{"objects missing", R"({"comment": "empty"})",
                "objects: expected an array of object entries, found nothing"},
        BadFile{"not an object", R"([])", "expected an object with an \"objects\" array, found an array"},
        BadFile{"objects not array", R"({"objects": {}})",
                "objects: expected an array of object entries, found an object"},
        BadFile{"extra top key", R"({"objects": [], "extra": 1})",
                "extra: expected a field of a scene (objects), found 'extra'"},
        BadFile{"entry not object", R"({"objects": [{}, 3]})", "objects[1]: expected an object entry"},
        BadFile{"unknown entry key", R"({"objects": [{"nmae": "A"}]})",
                "objects[0].nmae: expected a field of an object entry (name, active, layer, position, rotation, scale, "
                "components, children, template), found 'nmae'"},
        BadFile{"name type", R"({"objects": [{"name": 3}]})", "objects[0].name: expected a string"},
        BadFile{"active type", R"({"objects": [{"active": "yes"}]})", "objects[0].active: expected true or false"},
        BadFile{"layer range", R"({"objects": [{"layer": 32}]})",
                "objects[0].layer: expected a layer number from 0 to 31"},
        BadFile{"position arity", R"({"objects": [{"position": [1, 2]}]})",
                "objects[0].position: expected an array of 3 numbers"},
        BadFile{"children type", R"({"objects": [{"children": {}}]})",
                "objects[0].children: expected an array of object entries"},
        BadFile{"deep child", R"({"objects": [{"children": [{"children": [{"scale": "big"}]}]}]})",
                "objects[0].children[0].children[0].scale: expected an array of 3 numbers"},
        BadFile{"components type", R"({"objects": [{"components": []}]})",
                "objects[0].components: expected an object of component types and their fields"},
        BadFile{"unknown component", R"({"objects": [{"components": {"UnitCreeep": {}}}]})",
                "objects[0].components.UnitCreeep: expected a known component type, found 'UnitCreeep'"},
        BadFile{"component fields type", R"({"objects": [{"components": {"HookRecorder": 1}}]})",
                "objects[0].components.HookRecorder: expected an object of fields"},
        BadFile{"field type", R"({"objects": [{}, {}, {}, {"components": {"HookRecorder": {"number": 0.5}}}]})",
                "objects[3].components.HookRecorder.number: expected an integer"},
        BadFile{"template missing", R"({"objects": [{"template": "Prefabs/Nope"}]})",
                "objects[0].template: expected a template path (no resource 'Prefabs/Nope'"},
        BadFile{"template path unsafe", R"({"objects": [{"template": "../secret"}]})",
                "objects[0].template: expected a template path ('../secret' is not a resource path"},
        BadFile{"template type", R"({"objects": [{"template": 5}]})", "objects[0].template: expected a template path"},
        BadFile{"broken template", R"({"objects": [{"template": "Prefabs/Broken"}]})",
                "components.HookRecorder.number: expected an integer", "Prefabs/Broken.json"},
        BadFile{"broken template reference",
                R"({"objects": [{"components": {"HookRecorder": {"target": "@Prefabs/Broken"}}}]})",
                "components.HookRecorder.number: expected an integer", "Prefabs/Broken.json",
                "objects[0].components.HookRecorder.target"},
        BadFile{"broken nested template", R"({"objects": [{"template": "Prefabs/Inner"}]})",
                "components.HookRecorder.number: expected an integer", "Prefabs/Broken.json"},
        BadFile{"self-referring template", R"({"objects": [{"template": "Prefabs/Loop"}]})",
                "components.HookRecorder.target: expected a template path (template 'Prefabs/Loop' refers to itself)",
                "Prefabs/Loop.json"},
        BadFile{"reference not found", R"({"objects": [{"components": {"HookRecorder": {"target": "Alive"}}}]})",
                "objects[0].components.HookRecorder.target: expected the path or name of an object of this scene, "
                "found 'Alive'"}),
    [](const ::testing::TestParamInfo<BadFile>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names and needs them
      // unique, so labels must still differ after the replacement: "no objects" becomes
      // no_objects. The cast is needed because isalnum is undefined for negative char values.
      std::string n;
      for (char ch : std::string(info.param.label)) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST_F(ContentLoaderTest, MissingOrUnsafeSceneNamesFail) {
  std::string error;
  // A well-formed name without a scene and a name with a path in it get different messages.
  // "../scenes/x" is refused for its form, although it would lead back into the scenes directory.
  EXPECT_FALSE(engine.LoadSceneNow("Nowhere", &error));
  EXPECT_THAT(error, HasSubstr("no scene 'Nowhere'"));
  EXPECT_FALSE(engine.LoadSceneNow("../scenes/x", &error));
  EXPECT_THAT(error, HasSubstr("is not a scene name"));
  // Asked for during a frame: the failure is logged and play goes on.
  Load("good", R"({"objects": [{"name": "Alive"}]})");
  LogCapture log;
  // Unlike LoadSceneNow, this only asks for the load. The attempt is made when the frame runs, and
  // its failure is read from the log.
  engine.LoadScene("Nowhere");
  engine.RunFrame();
  EXPECT_EQ(engine.sceneName(), "good");
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0], StartsWith("Scene Nowhere could not be loaded: no scene 'Nowhere'"));
}

}  // namespace
}  // namespace rd::test
