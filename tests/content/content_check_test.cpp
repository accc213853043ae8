// Holds the shipped content to what the game needs of it: every scene loads
// and runs without a log line, every template loads, every mesh it names
// resolves, and every creep is complete (a model on its layer, an animated
// body whose clips exist and find their parts, effects that go back to the
// pool, a child template that is a creep, an icon for the wave preview), and
// so is every tower (an icon for the build menu, a model on the tower layer,
// a shot of the kind its type fires, a fire clip that finds its parts,
// upgrade lines as long as its level cap); the roster as a whole
// leaves no damage type best against every armour. The lists come from the
// content folder itself, so a new file is checked without an edit here.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/particle_control.h"
#include "effects/self_deactivator.h"
#include "level/services/damage_table.h"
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
#include "units/shoot_object.h"
#include "units/turret_object.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"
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
std::vector<std::string> Listed(const std::string& folder) {
  std::vector<std::string> out;
  for (const std::string& p : ListResources(kContent / folder, [](const fs::path&) { return true; }))
    out.push_back(folder + "/" + p);
  return out;
}
std::vector<std::string> Creeps() { return Listed("Creeps"); }
std::vector<std::string> Towers() { return Listed("Towers"); }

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

// The wave preview shows each sub-wave's creep by its icon; without one the
// badge is blank.
TEST_P(CreepCheck, HasAWavePreviewIconOfItsSize) {
  ASSERT_NE(creep->icon, nullptr) << GetParam() << " names no \"icon\"";
  EXPECT_EQ(creep->icon->width, 48) << creep->icon->name;
  EXPECT_EQ(creep->icon->height, 48) << creep->icon->name;
}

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

// ---- towers -----------------------------------------------------------------

constexpr int kTowerLayer = 29;

// A new tower's alternative line holds one default record that costs
// nothing; a designed line prices its levels.
bool HasAltLine(const UnitTower& t) {
  for (const TowerStat& s : t.upgradeStatAlt1)
    for (int c : s.costs)
      if (c > 0) return true;
  return false;
}

class TowerCheck : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string error;
    root = engine.resources().LoadTemplate(GetParam(), &error);
    ASSERT_NE(root, nullptr) << error;
    tower = root->GetComponent<UnitTower>();
    ASSERT_NE(tower, nullptr) << GetParam() << " has no UnitTower";
  }
  bool Fires() const {
    return tower->type != UnitTower::_TowerType::Block;
  }
  // Every level record of both lines, base first.
  std::vector<const TowerStat*> Levels() const {
    std::vector<const TowerStat*> out{&tower->baseStat};
    for (const TowerStat& s : tower->upgradeStat) out.push_back(&s);
    for (const TowerStat& s : tower->upgradeStatAlt1) out.push_back(&s);
    return out;
  }

  Engine engine{ContentOptions()};
  const Object* root = nullptr;
  const UnitTower* tower = nullptr;
};

// The build menu's button is the tower's icon; without one it is blank.
TEST_P(TowerCheck, HasABuildButtonIconOfItsSize) {
  ASSERT_NE(tower->icon, nullptr) << GetParam() << " names no \"icon\"";
  EXPECT_EQ(tower->icon->width, 64) << tower->icon->name;
  EXPECT_EQ(tower->icon->height, 64) << tower->icon->name;
}

TEST_P(TowerCheck, TheModelSitsOnTheTowerLayer) {
  int parts = 0;
  ForEachObject(*root, [&](const Object& o) {
    EXPECT_EQ(o.layer(), kTowerLayer) << PathOf(o, *root);
    if (o.GetComponent<MeshRenderer>()) ++parts;
  });
  EXPECT_GE(parts, 3) << "a tower model has a base and parts that tell it apart at a glance";
  EXPECT_NE(tower->baseStat.baseObject.get(), nullptr) << "baseStat names no base part";
}

// A tower that upgrades into another template has no line of its own (the
// build manager replaces it at its first upgrade); every other tower can be
// upgraded at least once.
TEST_P(TowerCheck, UpgradeLinesReachTheLevelCap) {
  if (tower->useNextTowerPrefab) {
    EXPECT_EQ(tower->levelCap, 1) << "its upgrades are the next template's";
    EXPECT_TRUE(tower->upgradeStat.empty()) << "a line no upgrade can reach";
  } else {
    EXPECT_GE(tower->levelCap, 2) << "every tower can be upgraded at least once";
  }
  EXPECT_EQ(static_cast<int>(tower->upgradeStat.size()), tower->levelCap - 1);
  if (HasAltLine(*tower)) {
    EXPECT_EQ(static_cast<int>(tower->upgradeStatAlt1.size()), tower->levelCap - 1) << "upgradeStatAlt1";
  }
  for (const TowerStat* s : Levels()) {
    EXPECT_LE(s->damageMin, s->damageMax);
    EXPECT_GT(s->cooldown, 0);
  }
  for (size_t i = 0; i < tower->upgradeStat.size(); ++i) {
    const TowerStat& before = i == 0 ? tower->baseStat : tower->upgradeStat[i - 1];
    EXPECT_GE(tower->upgradeStat[i].damageMax, before.damageMax) << "upgradeStat[" << i << "] hits softer";
  }
  if (tower->useNextTowerPrefab) {
    ASSERT_NE(tower->nextLevelTower.get(), nullptr) << "useNextTowerPrefab without nextLevelTower";
    EXPECT_NE(tower->nextLevelTower->GetComponent<UnitTower>(), nullptr) << "nextLevelTower is not a tower";
  }
}

TEST_P(TowerCheck, ItFiresAShotOfItsTypesKind) {
  if (!Fires()) GTEST_SKIP() << "a block never fires";
  const Object* shot = tower->baseStat.shootObject.get();
  ASSERT_NE(shot, nullptr) << "baseStat names no shootObject";
  const ShootObject* so = shot->GetComponent<ShootObject>();
  ASSERT_NE(so, nullptr) << shot->name() << " has no ShootObject";
  using S = ShootObject::_ShootObjectType;
  using T = UnitTower::_TowerType;
  if (tower->type == T::TurretTower) {
    EXPECT_NE(so->type, S::Effect) << "a turret fires something that flies or a beam";
  } else {
    EXPECT_EQ(so->type, S::Effect) << "an area, support, resource or mine tower shows a visual";
  }
  if (so->type == S::Beam) {
    EXPECT_NE(so->lineRenderer.get(), nullptr) << "a beam draws with a line renderer";
  }
  if (so->type == S::Effect) {
    EXPECT_NE(so->pSystem.get(), nullptr) << "an effect shot plays a particle system";
  }
  EXPECT_NE(tower->shootSound, nullptr) << "no shootSound";
}

TEST_P(TowerCheck, TheFireClipFindsItsPartsAndShotsLeaveFromTheTurret) {
  if (!Fires()) GTEST_SKIP() << "a block never fires";
  const Object* turret = tower->baseStat.turretObject.get();
  ASSERT_NE(turret, nullptr) << "baseStat names no turret part";
  const TurretObject* to = turret->GetComponent<TurretObject>();
  ASSERT_NE(to, nullptr) << turret->name() << " has no TurretObject";
  ASSERT_FALSE(to->shootPoint.empty()) << "no shoot point";
  for (const Ref<Object>& sp : to->shootPoint) {
    ASSERT_NE(sp.get(), nullptr);
    bool under = false;
    for (const Transform* t = &sp->transform(); t; t = t->parent()) under |= &t->object() == turret;
    EXPECT_TRUE(under) << sp->name() << " is not part of the turret";
  }
  ASSERT_TRUE(to->fireAnimation) << "no fire clip";
  ASSERT_NE(to->fireAniObj.get(), nullptr);
  const Animation* animation = to->fireAniObj->GetComponent<Animation>();
  ASSERT_NE(animation, nullptr) << "fireAniObj carries no Animation";
  for (const AnimationTrack& t : to->fireAnimation->tracks)
    EXPECT_TRUE(t.path.empty() || to->fireAniObj->transform().Find(t.path))
        << "the fire clip moves " << t.path << ", which the model lacks";
}

TEST_P(TowerCheck, EveryClipOnTheModelFindsItsParts) {
  ForEachObject(*root, [&](const Object& o) {
    const Animation* animation = o.GetComponent<Animation>();
    if (!animation) return;
    for (const AnimationState& clip : animation->clips) {
      ASSERT_TRUE(clip.asset) << "clip " << clip.name << " has no curves";
      for (const AnimationTrack& t : clip.asset->tracks)
        EXPECT_TRUE(t.path.empty() || o.transform().Find(t.path))
            << PathOf(o, *root) << ": clip " << clip.name << " moves " << t.path << ", which the model lacks";
    }
  });
  ASSERT_NE(tower->turretBuildAnimationBody.get(), nullptr) << "no body plays the build clip";
  EXPECT_TRUE(tower->turretBuildAnimation) << "no build clip";
}

TEST_P(TowerCheck, ItsEffectsGoBackToThePool) {
  struct Named {
    std::string field;
    const Object* effect;
  };
  std::vector<Named> effects = {{"buildingDoneEffect", tower->buildingDoneEffect.get()},
                                {"destroyEffect", tower->destroyEffect.get()}};
  if (tower->type == UnitTower::_TowerType::Mine) effects.push_back({"mineEffect", tower->mineEffect.get()});
  const std::vector<const TowerStat*> levels = Levels();
  for (size_t i = 0; i < levels.size(); ++i) {
    const Object* shot = levels[i]->shootObject.get();
    if (const ShootObject* so = shot ? shot->GetComponent<ShootObject>() : nullptr; so && so->hitEffect)
      effects.push_back({shot->name() + ".hitEffect", so->hitEffect.get()});
  }
  for (const Named& n : effects) {
    ASSERT_NE(n.effect, nullptr) << n.field << " is not set";
    EXPECT_EQ(PoolReturnFault(*n.effect), "") << n.field << " " << n.effect->name();
  }
}

INSTANTIATE_TEST_SUITE_P(Roster, TowerCheck, testing::ValuesIn(Towers()), ShortName);

// The roster as a player meets it: every tower type is there, one tower
// branches into a second line and one into another tower, one hunts only
// flyers, and for every damage type some armour takes another type better,
// so no tower is the answer to every creep.
TEST(TowerRoster, CoversEveryTypeAndNoDamageTypeWinsEverywhere) {
  Engine engine{ContentOptions()};
  std::string error;
  const Object* table = engine.resources().LoadTemplate("DamageArmorList", &error);
  ASSERT_NE(table, nullptr) << error;
  const auto* list = table->GetComponent<DamageArmorListPrefab>();
  ASSERT_NE(list, nullptr);

  std::set<UnitTower::_TowerType> types;
  std::set<int> damageTypes;
  bool altLine = false, nextTower = false, antiAir = false;
  for (const std::string& path : Towers()) {
    const Object* root = engine.resources().LoadTemplate(path, &error);
    ASSERT_NE(root, nullptr) << error;
    const UnitTower* t = root->GetComponent<UnitTower>();
    ASSERT_NE(t, nullptr) << path;
    types.insert(t->type);
    if (t->type != UnitTower::_TowerType::Block && t->type != UnitTower::_TowerType::ResourceTower &&
        t->type != UnitTower::_TowerType::SupportTower)
      damageTypes.insert(t->damageType);
    altLine |= HasAltLine(*t);
    nextTower |= t->useNextTowerPrefab;
    antiAir |= t->targetMode == UnitTower::_TargetMode::Air;
  }
  EXPECT_EQ(types.size(), 7u) << "every tower type has a template";
  EXPECT_TRUE(altLine) << "no tower has an alternative upgrade line";
  EXPECT_TRUE(nextTower) << "no tower upgrades into another template";
  EXPECT_TRUE(antiAir) << "no tower hunts flyers only";
  EXPECT_EQ(damageTypes.size(), list->damageList.size()) << "some damage type has no tower";
  for (int d : damageTypes) {
    bool beaten = false;
    for (const ArmorType& a : list->armorList)
      for (int other : damageTypes)
        beaten |= a.modifiers[static_cast<size_t>(other)] > a.modifiers[static_cast<size_t>(d)];
    EXPECT_TRUE(beaten) << "damage type " << d << " is the best choice against every armour";
  }
}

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
