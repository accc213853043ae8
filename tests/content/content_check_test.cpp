// Holds the shipped content to what the game needs of it: every scene loads
// and runs without a log line, every template loads, every mesh it names
// resolves, and every creep is complete (a model on its layer, an animated
// body whose clips exist and find their parts, effects that go back to the
// pool, a child template that is a creep). The lists come from the content
// folder itself, so a new file is checked without an edit here.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/particle_control.h"
#include "effects/self_deactivator.h"
#include "paths/path_td.h"
#include "platform/animation/animation.h"
#include "platform/animation/animation_clip.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/render/mesh_asset.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace rd {
namespace {

namespace fs = std::filesystem;

const fs::path kContent = REDOUBT_CONTENT_DIR;

// Line materials the game loads by name; each is checked by the material
// reader below rather than as a template.
constexpr const char* kMaterials[] = {"PathMaterial"};

// Folders of JSON that are not object templates: their own formats are
// checked by their readers' tests.
bool IsTemplateFile(const fs::path& relative) {
  const std::string first = relative.begin()->string();
  if (first == "scenes" || first == "animations" || first == "ui") return false;
  for (const char* m : kMaterials)
    if (relative == fs::path(std::string(m) + ".json")) return false;
  return relative.parent_path() != fs::path("models/meshes");
}

// Templates whose component type another part of the game registers; each
// is checked as soon as that type exists in the build.
struct Pending {
  const char* path;
  const char* type;
};
constexpr Pending kPending[] = {{"PrefabListCreep", "CreepListPrefab"}};

std::vector<std::string> ListResources(const fs::path& dir, const std::function<bool(const fs::path&)>& keep) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    fs::path rel = fs::relative(entry.path(), dir);
    if (!keep(rel)) continue;
    out.push_back(rel.replace_extension().generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> Scenes() {
  return ListResources(kContent / "scenes", [](const fs::path&) { return true; });
}
std::vector<std::string> Templates() { return ListResources(kContent, IsTemplateFile); }
std::vector<std::string> Creeps() {
  std::vector<std::string> out;
  for (const std::string& p : ListResources(kContent / "Creeps", [](const fs::path&) { return true; }))
    out.push_back("Creeps/" + p);
  return out;
}

std::string ShortName(const testing::TestParamInfo<std::string>& info) {
  std::string s = info.param;
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

EngineOptions ContentOptions() {
  EngineOptions o;
  o.contentRoot = kContent;
  return o;
}

void ForEachObject(const Object& root, const std::function<void(const Object&)>& visit) {
  visit(root);
  for (const Transform* child : root.transform().children()) ForEachObject(child->object(), visit);
}

std::string PathOf(const Object& o, const Object& root) {
  std::string path = o.name();
  for (const Transform* t = o.transform().parent(); t && &t->object() != &root; t = t->parent())
    path = t->object().name() + "/" + path;
  return path;
}

// ---- scenes -----------------------------------------------------------------

class SceneCheck : public testing::TestWithParam<std::string> {
 protected:
  Engine engine{ContentOptions()};
};

// The engine demo reports its progress in the log by design; every other
// line a scene writes is a fault (content, pool, resource or armor-type
// complaints all go there).
bool IsReport(const std::string& line) {
  return line.rfind("Demo finished", 0) == 0 ||
         (line.rfind("Demo: ", 0) == 0 && line.size() > 6 && std::isdigit(static_cast<unsigned char>(line[6])));
}

TEST_P(SceneCheck, LoadsAndRunsWithoutAFaultInTheLog) {
  LogCapture log;
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow(GetParam(), &error)) << error;
  for (int f = 0; f < 120; ++f) engine.RunFrame();
  for (const std::string& line : log.lines()) EXPECT_TRUE(IsReport(line)) << line;
}

TEST_P(SceneCheck, WavesSpawnCreepsAndPathsHaveEveryWaypoint) {
  std::string error;
  ASSERT_TRUE(engine.LoadSceneNow(GetParam(), &error)) << error;
  for (const SpawnManager* sm : engine.FindComponents<SpawnManager>()) {
    for (size_t w = 0; w < sm->waves.size() && !sm->autoGenWave; ++w)
      for (size_t s = 0; s < sm->waves[w].subWaves.size(); ++s) {
        const Object* unit = sm->waves[w].subWaves[s].unit.get();
        ASSERT_NE(unit, nullptr) << "waves[" << w << "].subWaves[" << s << "] names no creep";
        EXPECT_NE(unit->GetComponent<UnitCreep>(), nullptr) << "waves[" << w << "].subWaves[" << s << "]";
      }
    for (size_t r = 0; r < sm->creepParameter.size(); ++r) {
      const Object* unit = sm->creepParameter[r].unit.get();
      ASSERT_NE(unit, nullptr) << "creepParameter[" << r << "] names no creep";
      EXPECT_NE(unit->GetComponent<UnitCreep>(), nullptr) << "creepParameter[" << r << "]";
    }
    if (sm->autoGenWave) {
      EXPECT_FALSE(sm->creepParameter.empty()) << "a generated level needs its creep table";
    }
  }
  for (const PathTD* path : engine.FindComponents<PathTD>()) {
    ASSERT_GE(path->waypoints.size(), 2u) << path->object().name();
    for (size_t i = 0; i < path->waypoints.size(); ++i)
      EXPECT_NE(path->waypoints[i].get(), nullptr) << path->object().name() << ".waypoints[" << i << "]";
  }
}

// Two engines, as two runs of the program: one engine's second load would
// start at a later game time, which the hash rightly sees.
TEST_P(SceneCheck, TheSameRunGivesTheSameHash) {
  uint64_t hashes[2] = {};
  for (uint64_t& hash : hashes) {
    Engine run{ContentOptions()};
    std::string error;
    ASSERT_TRUE(run.LoadSceneNow(GetParam(), &error)) << error;
    for (int f = 0; f < 180; ++f) run.RunFrame();
    hash = run.StateHash();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

INSTANTIATE_TEST_SUITE_P(Shipped, SceneCheck, testing::ValuesIn(Scenes()), ShortName);

// ---- templates --------------------------------------------------------------

class TemplateCheck : public testing::TestWithParam<std::string> {
 protected:
  Engine engine{ContentOptions()};
};

TEST_P(TemplateCheck, LoadsAndEveryMeshItNamesResolves) {
  for (const Pending& p : kPending)
    if (GetParam() == p.path && !TypeRegistry::Find(p.type))
      GTEST_SKIP() << p.type << " is not in this build yet";
  LogCapture log;
  std::string error;
  const Object* root = engine.resources().LoadTemplate(GetParam(), &error);
  ASSERT_NE(root, nullptr) << error;
  ForEachObject(*root, [&](const Object& o) {
    for (const MeshRenderer* r : o.GetComponents<MeshRenderer>())
      if (!r->meshAsset.empty()) ResolveMeshAsset(engine.renderer(), engine.resources(), r->meshAsset);
  });
  EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

INSTANTIATE_TEST_SUITE_P(Shipped, TemplateCheck, testing::ValuesIn(Templates()), ShortName);

TEST(MaterialCheck, EveryNamedMaterialLoads) {
  Engine engine{ContentOptions()};
  for (const char* m : kMaterials) {
    std::string error;
    EXPECT_NE(engine.resources().LoadMaterial(m, &error), nullptr) << m << ": " << error;
  }
}

// ---- creeps -----------------------------------------------------------------

// What ends a spawned effect; empty when it is fine, else why not.
std::string PoolReturnFault(const Object& effect) {
  if (const auto* d = effect.GetComponent<SelfDeactivator>())
    return d->duration > 0 ? "" : "its SelfDeactivator has no duration";
  const auto* pc = effect.GetComponent<ParticleControl>();
  if (!pc) return "it carries neither SelfDeactivator nor ParticleControl, so it never leaves play";
  const ParticleEmitter* emitter = pc->pSystem ? pc->pSystem.get() : effect.GetComponent<ParticleEmitter>();
  if (!emitter) return "its ParticleControl watches no emitter";
  if (emitter->loop) return "its emitter loops, so ParticleControl never returns it";
  return "";
}

class CreepCheck : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    root = engine.resources().LoadTemplate(GetParam(), &error);
    ASSERT_NE(root, nullptr) << error;
    creep = root->GetComponent<UnitCreep>();
    ASSERT_NE(creep, nullptr) << GetParam() << " has no UnitCreep";
  }

  Engine engine{ContentOptions()};
  const Object* root = nullptr;
  const UnitCreep* creep = nullptr;
};

TEST_P(CreepCheck, TheModelSitsOnTheCreepLayer) {
  const int layer = creep->flying ? 30 : 31;
  EXPECT_EQ(root->layer(), layer);
  ASSERT_NE(creep->animationBody.get(), nullptr);
  int parts = 0;
  ForEachObject(*creep->animationBody, [&](const Object& o) {
    EXPECT_EQ(o.layer(), layer) << PathOf(o, *root);
    if (o.GetComponent<MeshRenderer>()) ++parts;
  });
  EXPECT_GE(parts, 2) << "a creep model has a body and something that tells it apart";
  EXPECT_NE(creep->HPAttribute.overlayHP.get(), nullptr) << "no HP bar";
  if (creep->HPAttribute.fullShieldDefault > 0) {
    EXPECT_NE(creep->HPAttribute.overlayShield.get(), nullptr) << "a shield without its bar";
  }
}

TEST_P(CreepCheck, EveryClipItNamesExistsAndFindsItsParts) {
  ASSERT_NE(creep->animationBody.get(), nullptr);
  const Object& body = *creep->animationBody;
  const Animation* animation = body.GetComponent<Animation>();
  ASSERT_NE(animation, nullptr) << "animationBody " << body.name() << " carries no Animation";
  struct Named {
    const char* field;
    const std::vector<std::string>& names;
  };
  for (const Named& n : {Named{"animationSpawn", creep->animationSpawn}, Named{"animationMove", creep->animationMove},
                         Named{"animationHit", creep->animationHit}, Named{"animationDead", creep->animationDead},
                         Named{"animationScore", creep->animationScore}}) {
    EXPECT_FALSE(n.names.empty()) << n.field << " is empty";
    for (const std::string& name : n.names) {
      auto it = std::find_if(animation->clips.begin(), animation->clips.end(),
                             [&](const AnimationState& s) { return s.name == name; });
      ASSERT_NE(it, animation->clips.end()) << n.field << " names " << name << ", which the Animation lacks";
      ASSERT_TRUE(it->asset) << "clip " << name << " has no curves";
      for (const AnimationTrack& t : it->asset->tracks)
        EXPECT_TRUE(t.path.empty() || body.transform().Find(t.path))
            << "clip " << name << " moves " << t.path << ", which the model lacks";
    }
  }
}

TEST_P(CreepCheck, ItsEffectsGoBackToThePool) {
  struct Named {
    const char* field;
    const Ref<Object>& effect;
  };
  for (const Named& n : {Named{"spawnEffect", creep->spawnEffect}, Named{"deadEffect", creep->deadEffect},
                         Named{"scoreEffect", creep->scoreEffect}}) {
    ASSERT_NE(n.effect.get(), nullptr) << n.field << " is not set";
    EXPECT_EQ(PoolReturnFault(*n.effect), "") << n.field << " " << n.effect->name();
  }
}

TEST_P(CreepCheck, RewardsAreOrderedAndChildrenAreCreeps) {
  ASSERT_EQ(creep->valueMin.size(), creep->valueMax.size());
  for (size_t i = 0; i < creep->valueMin.size(); ++i) EXPECT_LE(creep->valueMin[i], creep->valueMax[i]) << "kind " << i;
  EXPECT_GE(creep->lifeCost, 1);
  if (const Object* child = creep->spawnUponDestroyed.get()) {
    EXPECT_NE(child->GetComponent<UnitCreep>(), nullptr) << "spawnUponDestroyed is not a creep";
    EXPECT_GT(creep->spawnNumber, 0) << "a child template and no children";
  }
}

INSTANTIATE_TEST_SUITE_P(Roster, CreepCheck, testing::ValuesIn(Creeps()), ShortName);

// A broken effect must be caught: the check above is only worth its keep if
// it tells these apart.
TEST(PoolReturnCheck, TellsEffectsThatNeverLeaveFromOnesThatDo) {
  Engine engine{ContentOptions()};
  struct Case {
    const char* name;
    std::function<void(Object&)> build;
    bool ok;
  };
  const Case cases[] = {
      {"bare", [](Object&) {}, false},
      {"timed", [](Object& o) { o.AddComponent<SelfDeactivator>(); }, true},
      {"looping burst",
       [](Object& o) {
         o.AddComponent<ParticleEmitter>()->loop = true;
         o.AddComponent<ParticleControl>();
       },
       false},
      {"one-shot burst",
       [](Object& o) {
         o.AddComponent<ParticleEmitter>()->loop = false;
         o.AddComponent<ParticleControl>();
       },
       true},
      {"control without emitter", [](Object& o) { o.AddComponent<ParticleControl>(); }, false},
  };
  for (const Case& c : cases) {
    Object effect(c.name);
    c.build(effect);
    EXPECT_EQ(PoolReturnFault(effect).empty(), c.ok) << c.name << ": " << PoolReturnFault(effect);
  }
}

}  // namespace
}  // namespace rd
