#include "units/unit_tower.h"

#include <algorithm>
#include <cmath>

#include "level/services/audio_manager.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_manager.h"
#include "paths/build_grid.h"
#include "paths/platform_td.h"
#include "platform/animation/animation.h"
#include "platform/content/asset_fields.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/rounding.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "units/base_object.h"
#include "units/shoot_object.h"
#include "units/tower_level_hooks.h"
#include "units/tower_perk_events.h"
#include "units/tower_perk_lookup.h"
#include "units/turret_object.h"

namespace rd {

// A support buff in force points at its giver's record; dumps and the state
// hash see the record's values. Files never hold one (support towers apply
// them while the level runs), so only null reads. A copied tower keeps the
// same givers, which for a template means none.
template <>
struct FieldTraits<const BuffStat*> {
  static bool Read(const Value& v, const BuffStat*& out, ReadContext& ctx) {
    if (!v.IsNull()) return ctx.Fail("null (support buffs are applied by support towers during play)");
    out = nullptr;
    return true;
  }
  static Value Write(const BuffStat* b, const WriteContext& ctx) {
    return b ? FieldTraits<BuffStat>::Write(*b, ctx) : Value();
  }
  static void Copy(const BuffStat*& dst, const BuffStat* const& src, CopyContext&) { dst = src; }
};

// The platform cell is taken when the build manager places the tower, never
// from a file: only null reads. Platform cells have no names of their own
// yet, so the dump says which platform and whether a cell is held.
template <>
struct FieldTraits<OccupiedPlatform> {
  static bool Read(const Value& v, OccupiedPlatform& out, ReadContext& ctx) {
    if (!v.IsNull()) return ctx.Fail("null (the build manager assigns the platform cell)");
    out = OccupiedPlatform{};
    return true;
  }
  static Value Write(const OccupiedPlatform& p, const WriteContext& ctx) {
    if (!p.platform && !p.node) return Value();
    Value o = Value::MakeObject();
    o.Set("platform", p.platform ? WriteObjectRef(&p.platform->object(), ctx) : Value());
    o.Set("node", Value(p.node != nullptr));
    return o;
  }
  static void Copy(OccupiedPlatform& dst, const OccupiedPlatform& src, CopyContext& ctx) {
    dst.platform = ctx.Remap(src.platform);
    dst.node = src.node;
  }
};

RD_REGISTER_COMPONENT(UnitTower)

RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onTowerSelectedE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onBuildStartedE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onSellStartedE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onBuildCompleteE);
RD_STATIC_EVENT(Event<UnitTower&>, UnitTower::onDestroyE);
RD_STATIC_EVENT(Event<std::string>, UnitTower::onDragNDropE);
RD_STATIC_EVENT(Event<const GainResourcePos&>, UnitTower::onGainResourceE);

void UnitTower::Describe(Fields<UnitTower>& f) {
  f.Inherit<Unit>();
  f.Add("turretBuildAnimationObj", &UnitTower::turretBuildAnimationObj);
  f.Add("turretBuildAnimationBody", &UnitTower::turretBuildAnimationBody);
  f.Add("turretBuildAnimation", &UnitTower::turretBuildAnimation);
  f.Add("baseBuildAnimationObj", &UnitTower::baseBuildAnimationObj);
  f.Add("baseBuildAnimationBody", &UnitTower::baseBuildAnimationBody);
  f.Add("baseBuildAnimation", &UnitTower::baseBuildAnimation);
  f.Add("turretFireAnimationObj", &UnitTower::turretFireAnimationObj);
  f.Add("turretFireAnimationBody", &UnitTower::turretFireAnimationBody);
  f.Add("turretFireAnimation", &UnitTower::turretFireAnimation);
  f.Add("baseFireAnimationObj", &UnitTower::baseFireAnimationObj);
  f.Add("baseFireAnimationBody", &UnitTower::baseFireAnimationBody);
  f.Add("baseFireAnimation", &UnitTower::baseFireAnimation);
  f.Add("type", &UnitTower::type);
  f.Add("targetMode", &UnitTower::targetMode);
  f.Add("targetPriority", &UnitTower::targetPriority);
  f.Add("targetingArea", &UnitTower::targetingArea);
  f.Add("level", &UnitTower::level);
  f.Add("levelCap", &UnitTower::levelCap);
  f.Add("description", &UnitTower::description, false);
  f.Add("baseStat", &UnitTower::baseStat);
  f.Add("upgradeStat", &UnitTower::upgradeStat);
  f.Add("upgradePath", &UnitTower::upgradePath);
  f.Add("upgradeStatAlt1", &UnitTower::upgradeStatAlt1);
  f.Add("towerValue", &UnitTower::towerValue);
  f.Add("shootObject", &UnitTower::shootObject);
  f.Add("damageMin", &UnitTower::damageMin);
  f.Add("damageMax", &UnitTower::damageMax);
  f.Add("range", &UnitTower::range);
  f.Add("effRange", &UnitTower::effRange);
  f.Add("cooldown", &UnitTower::cooldown);
  f.Add("clipSize", &UnitTower::clipSize);
  f.Add("reloadDuration", &UnitTower::reloadDuration);
  f.Add("currentClip", &UnitTower::currentClip);
  f.Add("lastReloadTime", &UnitTower::lastReloadTime);
  f.Add("aoeRadius", &UnitTower::aoeRadius);
  f.Add("stun", &UnitTower::stun);
  f.Add("crit", &UnitTower::crit);
  f.Add("dot", &UnitTower::dot);
  f.Add("slow", &UnitTower::slow);
  f.Add("mineOneOff", &UnitTower::mineOneOff);
  f.Add("aoeConeAngle", &UnitTower::aoeConeAngle);
  f.Add("buff", &UnitTower::buff);
  f.Add("incomes", &UnitTower::incomes);
  f.Add("instantKill", &UnitTower::instantKill);
  f.Add("damageShieldOnly", &UnitTower::damageShieldOnly);
  f.Add("shieldBreaker", &UnitTower::shieldBreaker);
  f.Add("shieldPiercing", &UnitTower::shieldPiercing);
  f.Add("turretObject", &UnitTower::turretObject);
  f.Add("baseObject", &UnitTower::baseObject);
  f.Add("barrelObject", &UnitTower::barrelObject);
  f.Add("animateTurret", &UnitTower::animateTurret);
  f.Add("losMode", &UnitTower::losMode);
  f.Add("turretMaxAngle", &UnitTower::turretMaxAngle);
  f.Add("turretMaxRange", &UnitTower::turretMaxRange);
  f.Add("targetInLOS", &UnitTower::targetInLOS);
  f.Add("towerID", &UnitTower::towerID);
  f.Add("footprint", &UnitTower::footprint);
  f.Add("target", &UnitTower::target);
  f.Add("maskTarget", &UnitTower::maskTarget);
  f.Add("built", &UnitTower::built);
  f.Add("currentBuildDuration", &UnitTower::currentBuildDuration);
  f.Add("remainingBuildDuration", &UnitTower::remainingBuildDuration);
  f.Add("experience", &UnitTower::experience);
  f.Add("previewPrefab", &UnitTower::previewPrefab, false);
  f.Add("buildingEffect", &UnitTower::buildingEffect);
  f.Add("buildingDoneEffect", &UnitTower::buildingDoneEffect);
  f.Add("shootSound", &UnitTower::shootSound);
  f.Add("buildingSound", &UnitTower::buildingSound);
  f.Add("builtSound", &UnitTower::builtSound);
  f.Add("soldSound", &UnitTower::soldSound);
  f.Add("shootPoint", &UnitTower::shootPoint);
  f.Add("useSkinnedMesh", &UnitTower::useSkinnedMesh);
  f.Add("baseSkinnedMeshObj", &UnitTower::baseSkinnedMeshObj);
  f.Add("turretSkinnedMeshObj", &UnitTower::turretSkinnedMeshObj);
  f.Add("baseBoneT", &UnitTower::baseBoneT);
  f.Add("turretBoneT", &UnitTower::turretBoneT);
  f.Add("upCostReducMod", &UnitTower::upCostReducMod);
  f.Add("upCostReducVal", &UnitTower::upCostReducVal);
  f.Add("attBuffMod", &UnitTower::attBuffMod);
  f.Add("attBuffVal", &UnitTower::attBuffVal);
  f.Add("rangeBuffMod", &UnitTower::rangeBuffMod);
  f.Add("rangeBuffVal", &UnitTower::rangeBuffVal);
  f.Add("perkStunChance", &UnitTower::perkStunChance);
  f.Add("perkStunDuration", &UnitTower::perkStunDuration);
  f.Add("perkSlowDuration", &UnitTower::perkSlowDuration);
  f.Add("perkSlowFactor", &UnitTower::perkSlowFactor);
  f.Add("buildEnableDnD", &UnitTower::buildEnableDnD);
  f.Add("lastPosDnD", &UnitTower::lastPosDnD);
  f.Add("targetingDirection", &UnitTower::targetingDirection);
  f.Add("targetingFOV", &UnitTower::targetingFOV);
  f.Add("matchTowerDir2TargetDir", &UnitTower::matchTowerDir2TargetDir);
  f.Add("scanDirection", &UnitTower::scanDirection);
  f.Add("scanQuaternion", &UnitTower::scanQuaternion);
  f.Add("shootDelay", &UnitTower::shootDelay);
  f.Add("buffList", &UnitTower::buffList);
  f.Add("mineEffect", &UnitTower::mineEffect);
  f.Add("creepDeathAni", &UnitTower::creepDeathAni);
  f.Add("instantKillOnCD", &UnitTower::instantKillOnCD);
  f.Add("instantKillCD", &UnitTower::instantKillCD);
  f.Add("gainExp", &UnitTower::gainExp);
  f.Add("activeBuffList", &UnitTower::activeBuffList);
  f.Add("abilityBuffMod", &UnitTower::abilityBuffMod);
  f.Add("abilityBuffVal", &UnitTower::abilityBuffVal);
  f.Add("abilityBuff", &UnitTower::abilityBuff);
  f.Add("buffDuration", &UnitTower::buffDuration);
  f.Add("abilityBuffRoutine", &UnitTower::abilityBuffRoutine);
  f.Add("turretRotationModel", &UnitTower::turretRotationModel);
  f.Add("aimTolerance", &UnitTower::aimTolerance);
  f.Add("turretRotateSpeed", &UnitTower::turretRotateSpeed);
  f.Add("useNextTowerPrefab", &UnitTower::useNextTowerPrefab);
  f.Add("nextLevelTower", &UnitTower::nextLevelTower);
  f.Add("occupiedPlatform", &UnitTower::occupiedPlatform);
  f.Add("destroyEffect", &UnitTower::destroyEffect);
}

namespace {

float FrameTime() { return Time::deltaTime(); }

bool Running(RoutineHandle h) {
  Engine* engine = Engine::CurrentOrNull();
  return h.valid() && engine && engine->routines().IsRunning(h);
}

// The entry for a level index, the last one past the end; null for an empty
// list. A level cap above the list's length is a content slip that must not
// read past it.
const TowerStat* Entry(const std::vector<TowerStat>& list, int index) {
  if (list.empty()) return nullptr;
  const size_t i = static_cast<size_t>(std::clamp(index, 0, static_cast<int>(list.size()) - 1));
  return &list[i];
}

float At(const std::vector<float>& v, size_t i) { return i < v.size() ? v[i] : 0.0f; }

int At(const std::vector<int>& v, size_t i) { return i < v.size() ? v[i] : 0; }

// What the support towers buffing a tower multiply its scan range by.
float SupportRangeFactor(const std::vector<const BuffStat*>& buffs) {
  float f = 1;
  for (const BuffStat* b : buffs) f *= 1 + b->rangeBuff;
  return f;
}

// One price entry after a fraction `m` and an amount `v` are taken off.
// Halves round to even; a price pushed below 0 by perks is free, never a
// payment to the player.
int ReducedPrice(int cost, float m, float v) {
  const double scaled = static_cast<double>(std::clamp(1.0f - m, 0.0f, 1.0f)) * cost - v;
  return std::max(0, RoundHalfEven(scaled));
}

// The clip registered on the object's animation player (added when
// missing) under the clip's own name; null without object or clip.
Animation* RegisterClip(Object* obj, const AnimationClipPtr& clip) {
  if (!obj || !clip) return nullptr;
  Animation* ani = obj->GetComponent<Animation>();
  if (!ani) ani = obj->AddComponent<Animation>();
  ani->AddClip(clip);
  return ani;
}

void SetActive(const Ref<Object>& o, bool active) {
  if (Object* obj = o.get()) obj->SetActive(active);
}

}  // namespace

// ---- creation ------------------------------------------------------------------

void UnitTower::OnCreate() {
  SetSubClassInt(this);
  Unit::OnCreate();
  if (!GetComponent<Collider>()) {
    auto* sphere = object().AddComponent<SphereCollider>();
    sphere->center = glm::vec3(0, 0.5f, 0);
    // Half a grid cell in world units for a model scaled up; a model scaled
    // down keeps the local figure and so stays a smaller mark than its cell.
    float radius = BuildGrid::GetGridSize() / 2;
    const float scaleX = transform().lossyScale().x;
    if (scaleX >= 1) radius /= scaleX;
    sphere->radius = radius;
    sphere->Refresh();
  }
  // A tower that exists this early was placed in the scene by the level
  // designer, not by the build manager.
  createdInScene_ = Time::timeSinceLevelLoad() < 0.25;
  InitStat();
  InitPerkParameters();
}

void UnitTower::OnFirstFrame() {
  Unit::OnFirstFrame();
  object().SetLayer(LayerManager::LayerTower());
  if (createdInScene_) {
    createdInScene_ = false;
    if (TowerPlacementHooks* hooks = TowerPlacementHooks::Current(); hooks && hooks->IsPreview(*this)) return;
    baseStat.buildDuration = 0;
    InitTower(TowerPlacementHooks::PrePlace(*this), false);
  }
}

void UnitTower::OnActivate() {
  ListenWhileActive(TowerPerkEvents::onBuffAllTowerHPE, &UnitTower::OnPerkBuffTowerHP);
  ListenWhileActive(TowerPerkEvents::onBuffTowerHPE, &UnitTower::OnPerkBuffTowerHP);
  ListenWhileActive(TowerPerkEvents::onBuffTowerAttE, &UnitTower::OnPerkBuffTowerAtt);
  ListenWhileActive(TowerPerkEvents::onBuffTowerDefE, &UnitTower::OnPerkBuffTowerDef);
  ListenWhileActive(TowerPerkEvents::onBuffTowerRangeE, &UnitTower::OnPerkBuffTowerRange);
  ListenWhileActive(TowerPerkEvents::onBuffTowerCritE, &UnitTower::OnPerkBuffTowerCrit);
  ListenWhileActive(TowerPerkEvents::onBuffTowerCritChanceE, &UnitTower::OnPerkBuffTowerCritChance);
  ListenWhileActive(TowerPerkEvents::onBuffTowerCritDamageE, &UnitTower::OnPerkBuffTowerCritDamage);
  ListenWhileActive(TowerPerkEvents::onUpgradeCostReducE, &UnitTower::OnPerkUpgradeCostReduc);
  ListenWhileActive(TowerPerkEvents::onStunE, &UnitTower::OnPerkStun);
  ListenWhileActive(TowerPerkEvents::onSlowE, &UnitTower::OnPerkSlow);
}

// ---- stats per level -------------------------------------------------------------

void UnitTower::TakeAttackStats(const TowerStat& s) {
  damageMin = s.damageMin;
  damageMax = s.damageMax;
  clipSize = s.clipSize;
  currentClip = clipSize > 0 ? clipSize : -1;
  reloadDuration = s.reloadDuration;
  aoeRadius = s.aoeRadius;
  // Copies: the level's records stay as designed whatever perks or hits
  // do to the tower's own.
  stun = s.stun;
  // The perk part of the critical figures belongs to the tower, not to the
  // level's record: an upgrade keeps what perks gave it, as the stun and
  // slow figures below keep theirs.
  const Critical perkPart = crit;
  crit = s.crit;
  crit.perkChance = perkPart.perkChance;
  crit.perkDmgMod = perkPart.perkDmgMod;
  crit.perkDmgVal = perkPart.perkDmgVal;
  slow = s.slow;
  dot = s.dot;
  instantKill = s.instantKill;
  damageShieldOnly = s.damageShieldOnly;
  shieldBreaker = s.shieldBreaker;
  shieldPiercing = s.shieldPiercing;
  stun.chance += perkStunChance;
  stun.duration += perkStunDuration;
  slow.duration += perkSlowDuration;
  slow.slowFactor += perkSlowFactor;
}

void UnitTower::InitStat() {
  cooldown = baseStat.cooldown;
  range = baseStat.range;
  effRange = range * rangeBuffMod + rangeBuffVal;
  if (type == _TowerType::SupportTower) {
    buff = baseStat.buff;
  } else if (type == _TowerType::ResourceTower) {
    incomes = baseStat.incomes;
  } else {
    TakeAttackStats(baseStat);
  }

  if (baseStat.shootObject) {
    shootObject = baseStat.shootObject;
  } else if (type == _TowerType::TurretTower && !shootObject && thisObj && thisObj->engine()) {
    // A turret without a designed shot still fires something visible.
    Object* sphere = thisObj->engine()->CreatePrimitive(PrimitiveKind::Sphere, "DefaultShootObject");
    sphere->SetActive(false);
    sphere->AddComponent<ShootObject>();
    shootObject = sphere;
  }

  if (useSkinnedMesh) {
    SetActive(turretSkinnedMeshObj, false);
    SetActive(baseSkinnedMeshObj, false);
    turretSkinnedMeshObj = baseStat.turretSkinnedMeshObj;
    baseSkinnedMeshObj = baseStat.baseSkinnedMeshObj;
    SetActive(turretSkinnedMeshObj, true);
    SetActive(baseSkinnedMeshObj, true);
    UpdateShootPointNBarrelObj(turretSkinnedMeshObj.get());
  } else {
    if (baseStat.turretObject) turretObject = baseStat.turretObject;
    if (baseStat.baseObject) baseObject = baseStat.baseObject;
    UpdateShootPointNBarrelObj(turretObject.get());
  }

  if (Animation* a = RegisterClip(baseStat.turretFireAnimationObj.get(), baseStat.turretFireAnimation)) {
    turretFireAnimationObj = baseStat.turretFireAnimationObj;
    turretFireAnimationBody = a;
    turretFireAnimation = baseStat.turretFireAnimation;
  }
  if (Animation* a = RegisterClip(baseStat.baseFireAnimationObj.get(), baseStat.baseFireAnimation)) {
    baseFireAnimationObj = baseStat.baseFireAnimationObj;
    baseFireAnimationBody = a;
    baseFireAnimation = baseStat.baseFireAnimation;
  }

  UpdateTowerValue();
}

void UnitTower::UpdateShootPointNBarrelObj(Object* turret) {
  if (!turret) {
    shootPoint.assign(1, Ref<Object>(thisObj));
    return;
  }
  if (TurretObject* t = turret->GetComponent<TurretObject>()) {
    barrelObject = t->barrelPivotPoint;
    // A model that names no points fires from the ones the tower had.
    if (!t->shootPoint.empty()) shootPoint = t->shootPoint;
    return;
  }
  barrelObject = nullptr;
  shootPoint.assign(1, Ref<Object>(turret));
}

void UnitTower::InitPerkParameters() {
  const TowerPerkLookup& perks = TowerPerkLookup::Current();
  attBuffMod += perks.TowerBuffAttMod(prefabID);
  attBuffVal += perks.TowerBuffAttVal(prefabID);
  crit.AddPerkChance(perks.TowerCritChance(prefabID));
  crit.AddPerkDmgMod(perks.TowerCritDamageMod(prefabID));
  crit.AddPerkDmgVal(perks.TowerCritDamageVal(prefabID));
  rangeBuffMod += perks.TowerRangeExMod(prefabID);
  rangeBuffVal += perks.TowerRangeExVal(prefabID);
  // The scans use effRange: the range perks belong in it, not only in what
  // the range indicator shows.
  effRange = (range * rangeBuffMod + rangeBuffVal) * SupportRangeFactor(activeBuffList);

  const std::vector<float> mod = perks.TowerUpgradeCostReducMod(prefabID);
  const std::vector<float> val = perks.TowerUpgradeCostReducVal(prefabID);
  const size_t kinds = std::max({static_cast<size_t>(std::max(0, ResourceManager::GetResourceCount())), mod.size(),
                                 val.size()});
  upCostReducMod.assign(kinds, 0);
  upCostReducVal.assign(kinds, 0);
  for (size_t i = 0; i < kinds; ++i) {
    upCostReducMod[i] = At(mod, i);
    upCostReducVal[i] = TruncateToInt(At(val, i));
  }

  const std::vector<float> stunPerk = perks.TowerStun(prefabID);
  if (stunPerk.size() == 2) {
    perkStunChance = stunPerk[0];
    perkStunDuration = stunPerk[1];
    stun.chance += perkStunChance;
    stun.duration += perkStunDuration;
  }
  const std::vector<float> slowPerk = perks.TowerSlow(prefabID);
  if (slowPerk.size() == 2) {
    perkSlowDuration = slowPerk[0];
    perkSlowFactor = slowPerk[1];
    slow.duration += perkSlowDuration;
    slow.slowFactor += perkSlowFactor;
  }
}

void UnitTower::UpgradeStat(int upgradeID) {
  const std::vector<TowerStat>& line = upgradeID == 1 ? upgradeStatAlt1 : upgradeStat;
  const TowerStat* rec = Entry(line, level - 1);
  if (!rec) {
    Log::Write("tower " + object().DebugName() + ": upgrade line " + std::to_string(upgradeID) +
               " has no entry; the level stays " + std::to_string(level));
    return;
  }
  const TowerStat& s = *rec;

  if (type == _TowerType::SupportTower) {
    buff = s.buff;
    buff.buffID = towerID;
  } else if (type == _TowerType::ResourceTower) {
    incomes = s.incomes;
    cooldown = s.cooldown;
  } else if (type == _TowerType::TurretTower || type == _TowerType::AOETower ||
             type == _TowerType::DirectionalAOETower) {
    cooldown = s.cooldown;
    range = s.range;
    effRange = range * rangeBuffMod + rangeBuffVal;
    TakeAttackStats(s);
  }

  if (s.shootObject) shootObject = s.shootObject;

  if (useSkinnedMesh) {
    SetActive(turretSkinnedMeshObj, false);
    SetActive(baseSkinnedMeshObj, false);
    turretSkinnedMeshObj = s.turretSkinnedMeshObj;
    baseSkinnedMeshObj = s.baseSkinnedMeshObj;
    SetActive(turretSkinnedMeshObj, true);
    SetActive(baseSkinnedMeshObj, true);
    if (Object* mesh = turretSkinnedMeshObj.get()) {
      TakeTurretFireAnimation(mesh->GetComponent<TurretObject>());
      UpdateShootPointNBarrelObj(mesh);
    }
  } else {
    if (Object* part = ReplacePart(turretObject, s.turretObject.get())) {
      turretObject = part;
      UpdateShootPointNBarrelObj(part);
      TakeTurretFireAnimation(part->GetComponent<TurretObject>());
    }
    if (Object* part = ReplacePart(baseObject, s.baseObject.get())) {
      baseObject = part;
      if (BaseObject* b = part->GetComponent<BaseObject>()) {
        if (Animation* a = RegisterClip(b->fireAniObj.get(), b->fireAnimation)) {
          baseFireAnimationObj = b->fireAniObj;
          baseFireAnimationBody = a;
          baseFireAnimation = b->fireAnimation;
        }
      }
    }
  }

  level += 1;
  UpdateTowerValue();
  TowerLevelHooks::Current().TowerUpgradeComplete(*this);
}

void UnitTower::TakeTurretFireAnimation(TurretObject* t) {
  if (!t) return;
  if (Animation* a = RegisterClip(t->fireAniObj.get(), t->fireAnimation)) {
    turretFireAnimationObj = t->fireAniObj;
    turretFireAnimationBody = a;
    turretFireAnimation = t->fireAnimation;
  }
}

Object* UnitTower::ReplacePart(const Ref<Object>& current, const Object* model) {
  if (!model || !thisObj || !thisObj->engine()) return nullptr;
  Object* old = current.get();
  const glm::vec3 pos = old ? old->transform().position() : thisT->position();
  const glm::quat rot = old ? old->transform().rotation() : thisT->rotation();
  if (old) old->SetActive(false);
  return thisObj->engine()->Instantiate(*model, pos, rot, thisT);
}

void UnitTower::UpdateTowerUpgradeStat(int size) {
  const size_t n = static_cast<size_t>(std::max(0, size));
  for (std::vector<TowerStat>* line : {&upgradeStat, &upgradeStatAlt1}) {
    if (line->empty()) line->emplace_back();
    if (n < line->size()) {
      line->resize(n);
      continue;
    }
    const TowerStat last = line->back();
    while (line->size() < n) line->push_back(last.Clone());
  }
}

// ---- cost and value ----------------------------------------------------------------

std::vector<int> UnitTower::GetCost() const {
  const TowerPerkLookup& perks = TowerPerkLookup::Current();
  if (level < 1) {
    std::vector<int> cost = CloneCost(baseStat.costs);
    const std::vector<float> m = perks.TotalBuildCostReductionModifier(prefabID);
    const std::vector<float> v = perks.TotalBuildCostReductionValue(prefabID);
    for (size_t i = 0; i < cost.size(); ++i) cost[i] = ReducedPrice(cost[i], At(m, i), At(v, i));
    return cost;
  }
  const TowerStat* next = Entry(upgradeStat, level - 1);
  if (!next) return {};
  std::vector<int> cost = CloneCost(next->costs);
  const std::vector<float> m = perks.AllUpgradeCostReductionModifier();
  const std::vector<float> v = perks.AllUpgradeCostReductionValue();
  for (size_t i = 0; i < cost.size(); ++i)
    cost[i] = ReducedPrice(cost[i], At(m, i) + At(upCostReducMod, i), At(v, i) + static_cast<float>(At(upCostReducVal, i)));
  return cost;
}

void UnitTower::UpdateTowerValue() {
  // Nominal prices: what the levels cost as designed, so that selling
  // refunds the same whatever perks were unlocked meanwhile.
  std::vector<int> value = CloneCost(baseStat.costs);
  for (int i = 0; i + 2 <= level && i < static_cast<int>(upgradeStat.size()); ++i) {
    const std::vector<int>& c = upgradeStat[static_cast<size_t>(i)].costs;
    if (value.size() < c.size()) value.resize(c.size(), 0);
    for (size_t k = 0; k < c.size(); ++k) value[k] += c[k];
  }
  towerValue = std::move(value);
}

std::vector<int> UnitTower::GetTowerSellValue() const {
  const float ratio = TowerLevelHooks::Current().GetSellTowerRefundRatio();
  std::vector<int> refund(towerValue.size());
  for (size_t i = 0; i < towerValue.size(); ++i)
    refund[i] = static_cast<int>(std::floor(ratio * static_cast<float>(towerValue[i])));
  return refund;
}

const TowerStat& UnitTower::GetCurrentStat() const {
  if (level <= 1) return baseStat;
  const TowerStat* s = Entry(upgradeStat, level - 2);
  return s ? *s : baseStat;
}

// ---- queries -----------------------------------------------------------------------

float UnitTower::GetDamageMin() const {
  const TowerPerkLookup& perks = TowerPerkLookup::Current();
  return damageMin * (attBuffMod + perks.AllTowerAttackBuffModifier()) + (attBuffVal + perks.AllTowerAttackBuffValue()) +
         abilityBuff.damageBuff;
}

float UnitTower::GetDamageMax() const {
  const TowerPerkLookup& perks = TowerPerkLookup::Current();
  return damageMax * (attBuffMod + perks.AllTowerAttackBuffModifier()) + (attBuffVal + perks.AllTowerAttackBuffValue()) +
         abilityBuff.damageBuff;
}

// effRange already holds the range perks (and the support buffs).
float UnitTower::GetRange() const { return effRange + abilityBuff.rangeBuff; }

float UnitTower::GetCooldown() const { return cooldown - abilityBuff.cooldownBuff; }

// ---- perk handlers -------------------------------------------------------------------

void UnitTower::OnPerkBuffTowerHP(const TowerPerkChange& perk) {
  const bool applies = perk.perkType == TowerPerkEvents::kTowerBuffHP ||
                       (perk.perkType == TowerPerkEvents::kSpecificTowerBuffHP && perk.towerID == prefabID);
  if (!applies || perk.value.empty()) return;
  const float add =
      perk.modTypeVal == _ModifierType::value ? perk.value[0] : HPAttribute.fullHPDefault * perk.value[0];
  HPAttribute.fullHP += add;
  HPAttribute.HP += add;
}

void UnitTower::OnPerkBuffTowerAtt(const TowerPerkChange& perk) {
  if (perk.towerID != prefabID || perk.value.empty()) return;
  (perk.modTypeVal == _ModifierType::value ? attBuffVal : attBuffMod) += perk.value[0];
}

void UnitTower::OnPerkBuffTowerDef(const TowerPerkChange& perk) {
  if (perk.towerID != prefabID || perk.value.empty()) return;
  (perk.modTypeVal == _ModifierType::value ? dmgReducVal : dmgReducMod) += perk.value[0];
}

void UnitTower::OnPerkBuffTowerRange(const TowerPerkChange& perk) {
  if (perk.towerID != prefabID || perk.value.empty()) return;
  (perk.modTypeVal == _ModifierType::value ? rangeBuffVal : rangeBuffMod) += perk.value[0];
  effRange = (range * rangeBuffMod + rangeBuffVal) * SupportRangeFactor(activeBuffList);
}

// [chance, damage modifier]: a tower standing when the perk comes gains both
// halves, as one built after it reads them from the tables.
void UnitTower::OnPerkBuffTowerCrit(const TowerPerkChange& perk) {
  if (perk.towerID != prefabID || perk.value.empty()) return;
  crit.AddPerkChance(perk.value[0]);
  if (perk.value.size() > 1) crit.AddPerkDmgMod(perk.value[1]);
}

void UnitTower::OnPerkBuffTowerCritChance(const TowerPerkChange& perk) {
  if (perk.towerID != prefabID || perk.value.empty()) return;
  crit.AddPerkChance(perk.value[0]);
}

void UnitTower::OnPerkBuffTowerCritDamage(const TowerPerkChange& perk) {
  if (perk.towerID != prefabID || perk.value.empty()) return;
  if (perk.modTypeVal == _ModifierType::value) {
    crit.AddPerkDmgVal(perk.value[0]);
  } else {
    crit.AddPerkDmgMod(perk.value[0]);
  }
}

void UnitTower::OnPerkUpgradeCostReduc(const TowerPerkChange& perk) {
  if (perk.towerID != prefabID) return;
  const size_t kinds = std::max(perk.rsc.size(), upCostReducMod.size());
  upCostReducMod.resize(kinds, 0);
  upCostReducVal.resize(kinds, 0);
  for (size_t i = 0; i < perk.rsc.size(); ++i) {
    if (perk.modTypeVal == _ModifierType::value) {
      upCostReducVal[i] += TruncateToInt(perk.rsc[i]);
    } else {
      upCostReducMod[i] += perk.rsc[i];
    }
  }
}

void UnitTower::OnPerkStun(const TowerPerkChange& perk) {
  if (perk.towerID != prefabID || perk.value.size() < 2) return;
  perkStunChance += perk.value[0];
  perkStunDuration += perk.value[1];
  stun.chance += perk.value[0];
  stun.duration += perk.value[1];
}

void UnitTower::OnPerkSlow(const TowerPerkChange& perk) {
  if (perk.towerID != prefabID || perk.value.size() < 2) return;
  perkSlowDuration += perk.value[0];
  perkSlowFactor += perk.value[1];
  slow.duration += perk.value[0];
  slow.slowFactor += perk.value[1];
}

// ---- support buffs -------------------------------------------------------------------

void UnitTower::Buff(const BuffStat& newBuff) {
  if (type == _TowerType::SupportTower) return;
  if (std::find(activeBuffList.begin(), activeBuffList.end(), &newBuff) != activeBuffList.end()) return;
  // One record per giver id: a support tower replaced by its next level
  // keeps the id, and its new record takes the old one's place rather than
  // stacking on it.
  auto same = std::find_if(activeBuffList.begin(), activeBuffList.end(),
                           [&newBuff](const BuffStat* b) { return b->buffID == newBuff.buffID; });
  if (same != activeBuffList.end()) DropBuff(*same);
  activeBuffList.push_back(&newBuff);
  damageMin *= 1 + newBuff.damageBuff;
  damageMax *= 1 + newBuff.damageBuff;
  effRange *= 1 + newBuff.rangeBuff;
  cooldown *= 1 - newBuff.cooldownBuff;
  if (newBuff.regenHP > 0 && object().activeInHierarchy())
    regenH_.push_back({&newBuff, StartRoutine(RegenRoutine(&newBuff), "TowerRegen")});
}

void UnitTower::UnBuff(int buffID) {
  auto it = std::find_if(activeBuffList.begin(), activeBuffList.end(),
                         [buffID](const BuffStat* b) { return b->buffID == buffID; });
  if (it != activeBuffList.end()) DropBuff(*it);
}

bool UnitTower::DropBuff(const BuffStat* b) {
  auto it = std::find(activeBuffList.begin(), activeBuffList.end(), b);
  if (it == activeBuffList.end()) return false;
  damageMin /= 1 + b->damageBuff;
  damageMax /= 1 + b->damageBuff;
  effRange /= 1 + b->rangeBuff;
  cooldown /= 1 - b->cooldownBuff;
  activeBuffList.erase(it);
  StopRegen(b);
  return true;
}

void UnitTower::StopRegen(const BuffStat* b) {
  // Stopped here rather than left to notice: a giver that withdraws and
  // gives again within one step would otherwise leave two routines healing.
  for (auto it = regenH_.begin(); it != regenH_.end();) {
    if (b && it->first != b) {
      ++it;
      continue;
    }
    if (Running(it->second)) StopRoutine(it->second);
    it = regenH_.erase(it);
  }
}

Routine UnitTower::RegenRoutine(const BuffStat* buff) {
  while (std::find(activeBuffList.begin(), activeBuffList.end(), buff) != activeBuffList.end()) {
    GainHP(buff->regenHP * FrameTime());
    co_await NextFrame();
  }
}

void UnitTower::ReBuffAll() {
  for (const Ref<UnitTower>& t : buffList)
    if (UnitTower* tower = t.get()) tower->Buff(buff);
}

void UnitTower::UnBuffAll() {
  // By record, not by id: a neighbour may already hold the record of this
  // tower's replacement under the same id, which must stay.
  for (const Ref<UnitTower>& t : buffList)
    if (UnitTower* tower = t.get()) tower->DropBuff(&buff);
}

// ---- ability buffs -------------------------------------------------------------------

void UnitTower::AbilityBuffVal(const BuffStat& b, float duration) {
  StartRoutine(AbilityBuffRoutine(b, duration, false), "TowerAbilityBuff");
}

void UnitTower::AbilityBuffMod(const BuffStat& b, float duration) {
  StartRoutine(AbilityBuffRoutine(b, duration, true), "TowerAbilityBuff");
}

Routine UnitTower::AbilityBuffRoutine(BuffStat b, float duration, bool percentage) {
  buffDuration = std::max(duration, buffDuration);
  std::vector<BuffStat>& list = percentage ? abilityBuffMod : abilityBuffVal;
  list.push_back(b);
  UpdateAbilityBuff();
  co_await WaitSeconds(duration);
  std::vector<BuffStat>& after = percentage ? abilityBuffMod : abilityBuffVal;
  auto it = std::find(after.begin(), after.end(), b);
  if (it != after.end()) after.erase(it);
  UpdateAbilityBuff();
}

void UnitTower::UpdateAbilityBuff() {
  BuffStat sum = abilityBuff;
  sum.damageBuff = sum.cooldownBuff = sum.rangeBuff = sum.regenHP = 0;
  for (const BuffStat& b : abilityBuffMod) {
    sum.damageBuff += damageMax * b.damageBuff;
    sum.cooldownBuff += cooldown * b.cooldownBuff;
    sum.rangeBuff += range * b.rangeBuff;
    sum.regenHP += GetFullHP() * b.regenHP;
  }
  for (const BuffStat& b : abilityBuffVal) {
    sum.damageBuff += b.damageBuff;
    sum.cooldownBuff += b.cooldownBuff;
    sum.rangeBuff += b.rangeBuff;
    sum.regenHP += b.regenHP;
  }
  abilityBuff = sum;
  if ((!abilityBuffMod.empty() || !abilityBuffVal.empty()) && !abilityBuffRoutine && object().activeInHierarchy())
    StartRoutine(AbilityBuffCountdown(), "TowerAbilityBuffCountdown");
}

Routine UnitTower::AbilityBuffCountdown() {
  abilityBuffRoutine = true;
  while (buffDuration > 0) {
    buffDuration -= FrameTime();
    GainHP(abilityBuff.regenHP * FrameTime());
    co_await NextFrame();
  }
  abilityBuff.damageBuff = abilityBuff.cooldownBuff = abilityBuff.rangeBuff = abilityBuff.regenHP = 0;
  abilityBuffRoutine = false;
}

// ---- construction --------------------------------------------------------------------

void UnitTower::InitTower(int ID, bool gameStarted) {
  // Initialised by whoever placed it, so not a tower the designer stood in
  // the scene, however early in the level it was made.
  createdInScene_ = false;
  towerID = ID;
  maskTarget = 0;
  if (targetMode != _TargetMode::Air) maskTarget |= 1u << LayerManager::LayerCreep();
  if (targetMode != _TargetMode::Ground) maskTarget |= 1u << LayerManager::LayerCreepF();

  // Two spares each, so the first shots and effects never instantiate
  // mid-battle.
  if (Object* o = shootObject.get()) ObjectPoolManager::New(o, 2);
  if (Object* o = buildingEffect.get()) ObjectPoolManager::New(o, 2);
  if (Object* o = buildingDoneEffect.get()) ObjectPoolManager::New(o, 2);
  for (const std::vector<TowerStat>* line : {&upgradeStat, &upgradeStatAlt1})
    for (const TowerStat& s : *line)
      if (Object* o = s.shootObject.get()) ObjectPoolManager::New(o, 2);

  if (useSkinnedMesh) {
    turretObject = turretBoneT;
    baseObject = baseBoneT;
    for (const std::vector<TowerStat>* line : {&upgradeStat, &upgradeStatAlt1}) {
      for (const TowerStat& s : *line) {
        SetActive(s.turretSkinnedMeshObj, false);
        SetActive(s.baseSkinnedMeshObj, false);
      }
    }
  }

  StartTypeRoutines();

  const TowerPerkLookup& perks = TowerPerkLookup::Current();
  int bonus = perks.AllTowerLevelBonus() + perks.TowerLevelBonus(prefabID);
  // A bonus level has to exist: it names the upgrade entry applied when the
  // construction ends (bonus - 1) and the level reached (bonus + 1).
  const std::vector<TowerStat>& line = upgradePath == 1 ? upgradeStatAlt1 : upgradeStat;
  // A cap of 0 or 1 (a template that names none) allows no bonus at all.
  const int highest = std::max(0, std::min(static_cast<int>(line.size()), levelCap - 1));
  bonus = std::clamp(bonus, 0, highest);
  level = bonus == 0 ? 1 : bonus;
  Building(baseStat.buildDuration, bonus != 0, gameStarted);

  abilityBuff.damageBuff = abilityBuff.cooldownBuff = abilityBuff.rangeBuff = abilityBuff.regenHP = 0;
  if (animateTurret == _TurretAni::None) targetInLOS = true;

  if (Animation* a = RegisterClip(turretBuildAnimationObj.get(), turretBuildAnimation)) {
    turretBuildAnimationBody = a;
    a->Play(turretBuildAnimation->name);
  }
  if (Animation* a = RegisterClip(baseBuildAnimationObj.get(), baseBuildAnimation)) {
    baseBuildAnimationBody = a;
    a->Play(baseBuildAnimation->name);
  }
}

void UnitTower::Building(float dur, bool isUpgrade, bool showEffect) {
  if (!object().activeInHierarchy()) return;
  StartRoutine(BuildingRoutine(dur, isUpgrade, showEffect), "TowerBuilding");
}

Routine UnitTower::BuildingRoutine(float dur, bool isUpgrade, bool showEffect) {
  built = false;
  // A support tower gives nothing while it is rebuilt, and takes back its
  // buffs now, before its upgrade changes the record they were applied
  // with: dividing by the new factors would leave its neighbours off their
  // figures. Its scan would notice only at its next rescan, possibly after
  // a short upgrade has ended.
  if (type == _TowerType::SupportTower) UnBuffAll();
  onBuildStartedE.Raise(*this);

  if (showEffect)
    if (Object* e = buildingEffect.get()) ObjectPoolManager::Spawn(e, thisT->position(), thisT->rotation());
  if (buildingSound) {
    AudioManager::PlaySound(buildingSound, thisT->position());
  } else {
    AudioManager::PlayTowerBuilding();
  }

  currentBuildDuration = remainingBuildDuration = dur;
  // The construction bar (the overlay manager, on the interface floor) heard
  // of the start above and reads these two durations from the next step on.

  // At least one step passes, so that listeners of the start see the tower
  // unbuilt even when it takes no time.
  do {
    co_await NextFrame();
    remainingBuildDuration -= FrameTime();
  } while (remainingBuildDuration > 0);

  if (showEffect)
    if (Object* e = buildingDoneEffect.get()) ObjectPoolManager::Spawn(e, thisT->position(), thisT->rotation());
  if (builtSound) {
    AudioManager::PlaySound(builtSound, thisT->position());
  } else {
    AudioManager::PlayTowerBuilt();
  }

  built = true;
  if (isUpgrade) {
    // Every buff held comes off first and goes back on the new level's
    // figures. Withdrawing before the new stats (rather than only emptying
    // the list after them) also suits the kinds whose upgrade leaves some
    // buffed figures as they were (mines, blocks, resource towers), which
    // would otherwise carry each buff twice.
    const std::vector<const BuffStat*> held = activeBuffList;
    for (const BuffStat* b : held) DropBuff(b);
    UpgradeStat(upgradePath);
    for (const BuffStat* b : held) Buff(*b);
  }
  // The buff comes back at once, with the new level's figures.
  if (type == _TowerType::SupportTower) ReBuffAll();
  onBuildCompleteE.Raise(*this);
}

std::string UnitTower::Upgrade(int upgradeID) {
  // Two lines exist; another id would name no record to build from or to
  // apply, and is turned away before anything is paid.
  if (upgradeID != 0 && upgradeID != 1) return "Invalid upgrade path";
  if (useNextTowerPrefab) return UpgradeBuildNew();
  if (!built) return "Building/Upgrading in progress";
  if (level >= levelCap) return "Tower is fully upgraded";
  const std::vector<int> cost = GetCost();
  TowerLevelHooks& hooks = TowerLevelHooks::Current();
  if (!hooks.HaveSufficientResource(cost)) return "Insufficient Resource";
  hooks.SpendResource(cost);

  // The duration comes from the line in force before this call; the stats
  // applied on completion from the line given now.
  const std::vector<TowerStat>* line = upgradePath == 0 ? &upgradeStat : upgradePath == 1 ? &upgradeStatAlt1 : nullptr;
  if (line)
    if (const TowerStat* next = Entry(*line, level - 1)) Building(next->buildDuration, true);
  upgradePath = upgradeID;
  return "";
}

void UnitTower::Destroy() {
  // A tower sold while it falls (or the reverse) goes once.
  if (object().IsPendingDestroy()) return;
  onDestroyE.Raise(*this);
  // Buffed towers point at this tower's record: withdrawn before it goes.
  if (type == _TowerType::SupportTower) UnBuffAll();
  if (occupiedPlatform.platform && occupiedPlatform.node)
    occupiedPlatform.platform->UnBuild(occupiedPlatform.node, footprint);
  occupiedPlatform = OccupiedPlatform{};
  if (Engine* engine = object().engine()) {
    engine->Destroy(&object());
  } else {
    object().SetActive(false);
  }
}

void UnitTower::Dead() {
  if (Object* e = destroyEffect.get()) {
    Transform* at = GetTargetT();
    ObjectPoolManager::Spawn(e, at ? at->position() : thisT->position(), glm::quat(1, 0, 0, 0));
  }
  Destroy();
}

}  // namespace rd
