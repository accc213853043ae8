// The field registry: one Describe list per type drives reading from content,
// dumping, hashing and copying. A probe component with one field of every
// supported kind (inherited, nested record, lists, enum, references) checks
// each of those uses.
#include "platform/core/field.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/test_components.h"

namespace rd::test {

// The enumerators' values matter as well as their names: content may give the number, so 2 reads
// as Fortified, while 7 and -1 are refused. Reordering them changes what numeric content means.
enum class Armor { Light, Heavy, Fortified };

// A plain record with no component type, used both as a single field and as a list element. Its
// initial values show through wherever content leaves a member out: an entry holding just a cost
// of 7 dumps with damage 1.0 and an empty costs list.
struct Stats {
  float damage = 1;
  int cost = 0;
  std::vector<int> costs;
  // The order of these calls is visible outside: the dump follows it, and the unknown-field error
  // lists the names as (damage, cost, costs).
  static void Describe(Fields<Stats>& f) {
    f.Add("damage", &Stats::damage);
    f.Add("cost", &Stats::cost);
    f.Add("costs", &Stats::costs);
  }
};

// A described base that is not a component type of its own.
class ProbeBase : public Component {
 public:
  // A whole number in content, such as 250, is accepted for this float and dumped as 250.0.
  float hp = 10;
  static void Describe(Fields<ProbeBase>& f) { f.Add("hp", &ProbeBase::hp); }
};

// The initial values are what a scene gets for fields it omits. A new kind of field needs a line
// in Describe, a value in kProbeScene, and a place in the exact dump text the tests compare.
class FieldProbe final : public ProbeBase {
  RD_COMPONENT(FieldProbe)
 public:
  Stats stats;
  std::vector<Stats> levels;
  Armor armor = Armor::Light;
  glm::vec3 offset{0};
  // GLM's constructor takes w first, so this is the identity rotation. Content and dumps use three
  // Euler angles in degrees instead, as in [0, 90, 0].
  glm::quat facing{1, 0, 0, 0};
  bool flag = false;
  std::string label;
  // Covers the full unsigned 32-bit range: 4294967295 must be read without passing through a
  // signed int, and both -1 and 4294967296 must be refused rather than wrapped.
  uint32_t mask = 0;
  float range = 5;
  // std::vector<bool> packs its elements and hands out proxies, not bool references, so list
  // handling written for ordinary vectors does not fit it unchanged.
  std::vector<bool> flags;
  Ref<Object> target;
  // Content names an object here, and the reference ends up at that object's HookRecorder. An
  // object that exists but lacks the component is an error of its own.
  Ref<HookRecorder> recorder;
  std::vector<Ref<Object>> waypoints;
  std::string description;  // presentation only: not hashed

  static void Describe(Fields<FieldProbe>& f) {
    // Called first so that hp leads the dump, ahead of the fields declared here.
    f.Inherit<ProbeBase>();
    f.Add("stats", &FieldProbe::stats);
    f.Add("levels", &FieldProbe::levels);
    f.Add("armor", &FieldProbe::armor);
    f.Add("offset", &FieldProbe::offset);
    f.Add("facing", &FieldProbe::facing);
    f.Add("flag", &FieldProbe::flag);
    f.Add("label", &FieldProbe::label);
    f.Add("mask", &FieldProbe::mask);
    f.Add("range", &FieldProbe::range);
    f.Add("flags", &FieldProbe::flags);
    f.Add("target", &FieldProbe::target);
    f.Add("recorder", &FieldProbe::recorder);
    f.Add("waypoints", &FieldProbe::waypoints);
    // The false keeps this field out when WriteAll is called with true as its last argument; the
    // full dump still has it, and content still reads it.
    f.Add("description", &FieldProbe::description, false);
  }
};
RD_REGISTER_COMPONENT(FieldProbe)

}  // namespace rd::test

// Names go in enumerator order, since a value and its name are matched by position: the second
// name stands for Heavy, value 1. Errors list them in this same order.
RD_ENUM_NAMES(rd::test::Armor, "Light", "Heavy", "Fortified")

namespace rd::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Probe comes first and refers to objects declared after it, so references can be resolved only
// once the whole scene has been built. One waypoint is the bare name Wp1, the others are paths,
// which exercises both forms.
constexpr const char* kProbeScene = R"({"objects": [
  {"name": "Probe", "components": {"FieldProbe": {
    "hp": 250,
    "stats": {"damage": 0.1, "cost": 3, "costs": [1, 2]},
    "levels": [{"damage": 2}, {"cost": 7}],
    "armor": "Heavy",
    "offset": [1, 2.5, -3],
    "facing": [0, 90, 0],
    "flag": true,
    "label": "Cannon",
    "mask": 4294967295,
    "range": "inf",
    "flags": [true, false],
    "target": "Path/Wp1",
    "recorder": "Watcher",
    "waypoints": ["Path/Wp0", "Wp1", "Path"],
    "description": "fires at the nearest creep"
  }}},
  {"name": "Path", "children": [{"name": "Wp0"}, {"name": "Wp1"}]},
  {"name": "Watcher", "components": {"HookRecorder": {}}}]})";

using FieldTest = EngineTest;

TEST_F(FieldTest, ReadsEveryKindOfFieldFromContent) {
  Load("s", kProbeScene);
  auto* p = engine.Find("Probe")->GetComponent<FieldProbe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->hp, 250);
  // 0.1 has no exact binary form, hence the tolerant comparison; values such as 2.5 are exact and
  // are compared directly.
  EXPECT_FLOAT_EQ(p->stats.damage, 0.1f);
  EXPECT_EQ(p->stats.cost, 3);
  EXPECT_THAT(p->stats.costs, ElementsAre(1, 2));
  ASSERT_EQ(p->levels.size(), 2u);
  EXPECT_EQ(p->levels[0].damage, 2);
  EXPECT_EQ(p->levels[0].cost, 0);  // unset members keep their defaults
  EXPECT_EQ(p->levels[1].cost, 7);
  EXPECT_EQ(p->armor, Armor::Heavy);
  EXPECT_EQ(p->offset, glm::vec3(1, 2.5f, -3));
  // The dot product of two unit quaternions is 1 when they are equal, so one check covers all four
  // components within rounding.
  EXPECT_NEAR(glm::dot(p->facing, QuatFromEuler({0, 90, 0})), 1, 1e-6);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->label, "Cannon");
  EXPECT_EQ(p->mask, 0xFFFFFFFFu);
  // JSON has no literal for infinity, so content spells it as the string "inf".
  EXPECT_TRUE(std::isinf(p->range));
  EXPECT_THAT(p->flags, ElementsAre(true, false));
  EXPECT_EQ(p->target.get(), engine.Find("Path/Wp1"));
  EXPECT_EQ(p->recorder.get(), engine.Find("Watcher")->GetComponent<HookRecorder>());
  EXPECT_THAT(p->waypoints, ElementsAre(Ref<Object>(engine.Find("Path/Wp0")), Ref<Object>(engine.Find("Path/Wp1")),
                                        Ref<Object>(engine.Find("Path"))));
  // An enumeration also reads from its number.
  Load("t", R"({"objects": [{"name": "P", "components": {"FieldProbe": {"armor": 2}}}]})");
  EXPECT_EQ(engine.Find("P")->GetComponent<FieldProbe>()->armor, Armor::Fortified);
}

TEST_F(FieldTest, DumpListsFieldsInDeclarationOrderWithShortFloats) {
  Load("s", kProbeScene);
  auto* p = engine.Find("Probe")->GetComponent<FieldProbe>();
  WriteContext ctx;
  Value all = FieldProbe::StaticType().WriteAll(p, ctx);
  // Exact text pins order and formatting together. The float nearest 0.1 must print as 0.1, not as
  // its longer double expansion, and the waypoint given as Wp1 comes back as the full path
  // Path/Wp1.
  EXPECT_EQ(ToJson(all, -1),
            R"({"hp":250.0,"stats":{"damage":0.1,"cost":3,"costs":[1,2]},)"
            R"("levels":[{"damage":2.0,"cost":0,"costs":[]},{"damage":1.0,"cost":7,"costs":[]}],)"
            R"("armor":"Heavy","offset":[1.0,2.5,-3.0],"facing":[0.0,90.0,0.0],"flag":true,"label":"Cannon",)"
            R"("mask":4294967295,"range":"inf","flags":[true,false],"target":"Path/Wp1","recorder":"Watcher",)"
            R"("waypoints":["Path/Wp0","Path/Wp1","Path"],"description":"fires at the nearest creep"})");
  Value hashed = FieldProbe::StaticType().WriteAll(p, ctx, true);
  EXPECT_EQ(hashed.Find("description"), nullptr);
  EXPECT_NE(hashed.Find("label"), nullptr);
}

TEST_F(FieldTest, DumpReadsBackToTheSameValues) {
  Load("s", kProbeScene);
  WriteContext ctx;
  auto* p = engine.Find("Probe")->GetComponent<FieldProbe>();
  Value dumped = FieldProbe::StaticType().WriteAll(p, ctx);
  std::string scene = R"({"objects": [{"name": "Probe", "components": {"FieldProbe": )" + ToJson(dumped) +
                      R"(}}, {"name": "Path", "children": [{"name": "Wp0"}, {"name": "Wp1"}]},
      {"name": "Watcher", "components": {"HookRecorder": {}}}]})";
  // The new scene repeats the Path and Watcher objects because the dumped references are paths
  // that must resolve again. The comparison uses text taken before this load, so p is not touched
  // afterwards.
  Load("again", scene);
  auto* q = engine.Find("Probe")->GetComponent<FieldProbe>();
  EXPECT_EQ(ToJson(FieldProbe::StaticType().WriteAll(q, ctx)), ToJson(dumped));
}

// Tower's references point both inside and outside its own tree, so one copy shows both outcomes,
// in single references and in a list.
TEST_F(FieldTest, CopyPointsReferencesIntoTheCopiedTreeAndKeepsOthers) {
  Load("s", R"({"objects": [
    {"name": "Tower", "components": {"FieldProbe": {"target": "Outside", "waypoints": ["Tower/Barrel", "Outside"],
        "recorder": "Tower/Barrel", "levels": [{"cost": 4}]}},
     "children": [{"name": "Barrel", "components": {"HookRecorder": {}}}]},
    {"name": "Outside", "components": {"HookRecorder": {}}}]})");
  Object* tower = engine.Find("Tower");
  Object* copy = engine.Instantiate(*tower);
  auto* p = copy->GetComponent<FieldProbe>();
  // Reached through the copy's own transform, because a search by path from the engine finds the
  // original Barrel.
  Object* barrel = &copy->transform().Find("Barrel")->object();
  ASSERT_NE(barrel, engine.Find("Tower/Barrel"));
  EXPECT_EQ(p->target.get(), engine.Find("Outside"));
  EXPECT_THAT(p->waypoints, ElementsAre(Ref<Object>(barrel), Ref<Object>(engine.Find("Outside"))));
  // A component reference inside the tree points at the copy's component.
  EXPECT_EQ(p->recorder.get(), barrel->GetComponent<HookRecorder>());
  ASSERT_EQ(p->levels.size(), 1u);
  EXPECT_EQ(p->levels[0].cost, 4);
  // Copies are deep: changing one leaves the other.
  p->levels[0].cost = 9;
  EXPECT_EQ(tower->GetComponent<FieldProbe>()->levels[0].cost, 4);
}

struct BadField {
  const char* fields;    // the FieldProbe object
  const char* message;   // after the file name
};

// EngineTest already supplies the test base class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second one.
class FieldErrorTest : public EngineTest, public ::testing::WithParamInterface<BadField> {};

TEST_P(FieldErrorTest, NamesThePathAndWhatWasExpected) {
  const BadField c = GetParam();
  // Plain comes first, so the probe's errors start at objects[1]. It has no components, which lets
  // a case name an object that exists but cannot satisfy a component reference.
  content.Scene("bad", std::string(R"({"objects": [{"name": "Plain"}, {"name": "P", "components": {"FieldProbe": )") +
                           c.fields + "}}]}");
  std::string error;
  EXPECT_FALSE(engine.LoadSceneNow("bad", &error));
  EXPECT_EQ(error, (content.root() / "scenes" / "bad.json").string() + ": " + c.message);
}

// Messages are compared whole, so wording changes must be made here too. An array of the wrong
// length is reported at the field, a bad element at its index, as in offset[1]. 1e39 fits a double
// but exceeds the largest float, about 3.403e+38.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldErrorTest,
    ::testing::Values(
        BadField{R"({"hp": "lots"})", "objects[1].components.FieldProbe.hp: expected a number, found the string \"lots\""},
        BadField{R"({"levels": [{"cost": 1}, {"cost": 1.5}]})",
                 "objects[1].components.FieldProbe.levels[1].cost: expected an integer, found a number (1.5)"},
        BadField{R"({"mask": -1})", "objects[1].components.FieldProbe.mask: expected an integer from 0 to 4294967295, found an integer (-1)"},
        BadField{R"({"armor": "Paper"})",
                 "objects[1].components.FieldProbe.armor: expected one of Light, Heavy, Fortified, found the "
                 "string \"Paper\""},
        BadField{R"({"armor": 7})",
                 "objects[1].components.FieldProbe.armor: expected one of Light, Heavy, Fortified, found an "
                 "integer (7)"},
        BadField{R"({"armor": -1})",
                 "objects[1].components.FieldProbe.armor: expected one of Light, Heavy, Fortified, found an "
                 "integer (-1)"},
        BadField{R"({"offset": [1, 2]})", "objects[1].components.FieldProbe.offset: expected an array of 3 numbers, found an array"},
        BadField{R"({"flag": 1})", "objects[1].components.FieldProbe.flag: expected true or false, found an integer (1)"},
        BadField{R"({"flags": [true, "no"]})", "objects[1].components.FieldProbe.flags[1]: expected true or false, found the string \"no\""},
        BadField{R"({"stats": [1]})", "objects[1].components.FieldProbe.stats: expected an object, found an array"},
        BadField{R"({"stats": {"dmg": 1}})",
                 "objects[1].components.FieldProbe.stats.dmg: expected a field of this record (damage, cost, costs), "
                 "found 'dmg'"},
        BadField{R"({"target": 3})",
                 "objects[1].components.FieldProbe.target: expected an object path, a name or '@' and a template path, "
                 "found an integer (3)"},
        BadField{R"({"target": "Nobody"})",
                 "objects[1].components.FieldProbe.target: expected the path or name of an object of this scene, "
                 "found 'Nobody'"},
        BadField{R"({"waypoints": ["Plain", "Plain/Missing"]})",
                 "objects[1].components.FieldProbe.waypoints[1]: expected the path or name of an object of this "
                 "scene, found 'Plain/Missing'"},
        BadField{R"({"recorder": "Plain"})",
                 "objects[1].components.FieldProbe.recorder: expected an object with a HookRecorder component, found "
                 "'Plain'"},
        BadField{R"({"range": 1e39})",
                 "objects[1].components.FieldProbe.range: expected a number from -3.403e+38 to 3.403e+38, found a "
                 "number (1e+39)"},
        BadField{R"({"offset": [0, -1e39, 0]})",
                 "objects[1].components.FieldProbe.offset[1]: expected a number from -3.403e+38 to 3.403e+38, found "
                 "a number (-1e+39)"},
        BadField{R"({"mask": 4294967296})",
                 "objects[1].components.FieldProbe.mask: expected an integer from 0 to 4294967295, found an integer "
                 "(4294967296)"},
        BadField{R"({"enabled": "yes"})", "objects[1].components.FieldProbe.enabled: expected true or false"}),
    // The field's name and the case's place: several cases share a field.
    [](const ::testing::TestParamInfo<BadField>& info) {
      const std::string fields = info.param.fields;
      // Takes the text between the first two quotes: in {"hp": "lots"} it starts at 2 and is 2
      // long, giving hp_0 with the index. Each case therefore needs a quoted key made of letters,
      // digits or underscores, as test names allow nothing else.
      const size_t open = fields.find('"') + 1;
      return fields.substr(open, fields.find('"', open) - open) + "_" + std::to_string(info.index);
    });

// The object has no name, so the error can locate it just by its index. A substring match leaves
// out the scene file's path in front.
TEST_F(FieldTest, UnknownFieldListsTheKnownOnes) {
  content.Scene("bad", R"({"objects": [{"components": {"HookRecorder": {"numbr": 1}}}]})");
  std::string error;
  EXPECT_FALSE(engine.LoadSceneNow("bad", &error));
  EXPECT_THAT(error, HasSubstr("objects[0].components.HookRecorder.numbr: expected a field of HookRecorder "
                               "(number, target), found 'numbr'"));
}

}  // namespace
}  // namespace rd::test
