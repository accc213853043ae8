// The player's building: a Unit that stands on a build point and, by its
// type, shoots, damages an area, buffs its neighbours, produces resources or
// waits as a mine. It holds a base stat record and two upgrade lines
// (tower_stat.h) and derives its current figures from them, folds in what
// perks, support towers and abilities add, prices its next level and knows
// what it is worth.
//
// The class is large because the game's rules are written against one tower
// object; its parts live in separate files by concern:
//   unit_tower.cpp       the model: stats per level, perks, buffs, cost and
//                        value, model parts, construction, events
//   tower_hit.cpp        what one hit does (criticals, instant kill, shield
//                        rules, damage roll, effects, splash, experience)
//   tower_targeting.cpp  the scans, the target priorities and turret aiming
//   tower_routines.cpp   the attack routines of each tower type
//   tower_construction.cpp  the sale, the upgrade by replacement and the
//                        drag-and-drop placement of a preview
// Each has a header of its own for the pieces it exposes beside the members.
//
// It does not place, sell or price towers for the interface (the build
// manager does), nor read the level controller or the perk manager, which
// sit above it: it asks them through tower_level_hooks.h and
// tower_perk_lookup.h and hears perk changes through tower_perk_events.h.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "platform/animation/animation_clip.h"
#include "platform/core/event.h"
#include "platform/core/subscription.h"
#include "units/attack_info.h"
#include "units/buff_stat.h"
#include "units/gain_resource_pos.h"
#include "units/occupied_platform.h"
#include "units/tower_stat.h"
#include "units/unit.h"

namespace rd {

class Animation;
struct AudioClip;
class Collider;
class MeshRenderer;
class ShootObject;
class TurretObject;
struct TowerPerkChange;

class UnitTower : public Unit {
  RD_COMPONENT(UnitTower)
 public:
  enum class _TowerType : int32_t {
    TurretTower = 0,
    AOETower = 1,
    DirectionalAOETower = 2,
    SupportTower = 3,
    ResourceTower = 4,
    Mine = 5,
    Block = 6,
  };
  enum class _TargetMode : int32_t { Hybrid = 0, Air = 1, Ground = 2 };
  enum class _TargetingArea : int32_t { AllAround = 0, DirectionalCone = 1, StraightLine = 2 };
  enum class _TargetPriority : int32_t { Nearest = 0, Weakest = 1, Toughest = 2, First = 3, Random = 4 };
  enum class _TurretAni : int32_t { Full = 0, YAxis = 1, None = 2 };
  enum class _RotationMode : int32_t { FullTurret = 0, SeparatedBarrel = 1 };
  enum class _LOSMode : int32_t { AimOnly = 0, Realistic = 1 };
  // Declared for the designers; no rule reads it.
  enum class _TowerPerk : int32_t { InstantKill = 0, ShieldPiercing = 1 };

  // ---- designer fields (D) and state; defaults are a new tower's ----
  Ref<Object> turretBuildAnimationObj;  // D: played once when initialised
  Ref<Animation> turretBuildAnimationBody;
  AnimationClipPtr turretBuildAnimation;
  Ref<Object> baseBuildAnimationObj;  // D
  Ref<Animation> baseBuildAnimationBody;
  AnimationClipPtr baseBuildAnimation;
  Ref<Object> turretFireAnimationObj;  // current turret fire animation
  Ref<Animation> turretFireAnimationBody;
  AnimationClipPtr turretFireAnimation;
  Ref<Object> baseFireAnimationObj;  // current base fire animation
  Ref<Animation> baseFireAnimationBody;
  AnimationClipPtr baseFireAnimation;

  _TowerType type = _TowerType::TurretTower;                      // D
  _TargetMode targetMode = _TargetMode::Hybrid;                   // D
  _TargetPriority targetPriority = _TargetPriority::Nearest;      // D
  _TargetingArea targetingArea = _TargetingArea::AllAround;       // D
  int level = 0;     // 1 is the base level; 0 on an unbuilt template
  int levelCap = 0;  // D
  std::string description =
      "This blocks of text here should give a brief description of this tower.";  // D
  TowerStat baseStat;                          // D: level 1
  std::vector<TowerStat> upgradeStat{1};       // D: entry i is reached from level i + 1
  int upgradePath = 0;                         // 0: upgradeStat, 1: upgradeStatAlt1
  std::vector<TowerStat> upgradeStatAlt1{1};   // D: the alternative line
  std::vector<int> towerValue;                 // resources sunk into the tower, per kind
  Ref<Object> shootObject;                     // current shot template

  // Current figures (from the level's record; buffs multiply them).
  float damageMin = 2;
  float damageMax = 2;
  float range = 8;     // world units
  float effRange = 8;  // what every scan and attack uses
  float cooldown = 1;  // game seconds
  int clipSize = 5;
  float reloadDuration = 4;
  int currentClip = 1;  // shots left; -1 unlimited
  float lastReloadTime = 0;
  float aoeRadius = 1;
  // The current level's records, copied from its TowerStat (a hit applies
  // its own copy again, so nothing a unit does reaches these).
  Stun stun;
  Critical crit;
  Dot dot;
  Slow slow;
  bool mineOneOff = true;   // D
  float aoeConeAngle = 10;  // D: full opening of the directional cone, degrees
  BuffStat buff;
  std::vector<int> incomes = {0};
  InstantKill instantKill;
  bool damageShieldOnly = false;
  float shieldBreaker = 0;
  float shieldPiercing = 0;
  Ref<Object> turretObject, baseObject, barrelObject;  // current model parts
  _TurretAni animateTurret = _TurretAni::Full;  // D
  _LOSMode losMode = _LOSMode::AimOnly;         // D
  float turretMaxAngle = 0;  // barrel elevation limits, degrees / world units
  float turretMaxRange = 0;
  bool targetInLOS = false;
  int towerID = -1;
  int footprint = 0;  // D
  Ref<Unit> target;
  uint32_t maskTarget = 0;  // creep layers attacked
  bool built = false;
  float currentBuildDuration = 0;
  float remainingBuildDuration = 0;
  int experience = 0;
  Ref<Object> previewPrefab;        // D
  Ref<Object> buildingEffect;       // D
  Ref<Object> buildingDoneEffect;   // D
  const AudioClip* shootSound = nullptr;     // D
  const AudioClip* buildingSound = nullptr;  // D; none: the default sound
  const AudioClip* builtSound = nullptr;     // D
  const AudioClip* soldSound = nullptr;      // D
  std::vector<Ref<Object>> shootPoint;       // current shoot points
  bool useSkinnedMesh = false;  // D
  Ref<Object> baseSkinnedMeshObj, turretSkinnedMeshObj;
  Ref<Object> baseBoneT, turretBoneT;
  std::vector<float> upCostReducMod;  // per resource kind, fractions
  std::vector<int> upCostReducVal;    // per resource kind, amounts
  float attBuffMod = 1;
  float attBuffVal = 0;
  float rangeBuffMod = 1;
  float rangeBuffVal = 0;
  float perkStunChance = 0;
  float perkStunDuration = 0;
  float perkSlowDuration = 0;
  float perkSlowFactor = 0;
  bool buildEnableDnD = false;
  glm::vec3 lastPosDnD{-9999, -9999, -9999};
  float targetingDirection = 0;  // D: degrees
  float targetingFOV = 30;       // D: half-angle of the directional cone, degrees
  bool matchTowerDir2TargetDir = false;  // D
  glm::vec3 scanDirection{0};
  glm::quat scanQuaternion{1, 0, 0, 0};
  float shootDelay = 0;  // D: game seconds between fire animation and shot
  std::vector<Ref<UnitTower>> buffList;  // towers a support tower buffs
  Ref<Object> mineEffect;  // D
  int creepDeathAni = -1;  // D
  bool instantKillOnCD = false;
  float instantKillCD = 3;  // D: game seconds
  bool gainExp = false;     // D
  // Support buffs applied to this tower, as pointers to their givers'
  // records (identity matters: a giver applies its record once).
  std::vector<const BuffStat*> activeBuffList;
  std::vector<BuffStat> abilityBuffMod;  // active ability buffs, percentage kind
  std::vector<BuffStat> abilityBuffVal;  // value kind
  // Sums of the active ability buffs: none at first, so a template the
  // build menu reads (never initialised) shows its plain figures.
  BuffStat abilityBuff{0, 0, 0, 0, 0};
  float buffDuration = 0;  // game seconds left of the longest ability buff
  bool abilityBuffRoutine = false;
  _RotationMode turretRotationModel = _RotationMode::FullTurret;  // D
  float aimTolerance = 15;       // D: degrees
  float turretRotateSpeed = 15;  // D
  bool useNextTowerPrefab = false;  // D
  Ref<Object> nextLevelTower;       // D
  OccupiedPlatform occupiedPlatform;
  Ref<Object> destroyEffect;  // D

  static void Describe(Fields<UnitTower>& f);

  // ---- events (process statics, level_statics.h; a listener holds a Subscription) ----
  static Event<UnitTower&> onTowerSelectedE;  // an upgrade replaced a tower by this one
  static Event<UnitTower&> onBuildStartedE;
  static Event<UnitTower&> onBuildCompleteE;
  // A sale began; the two build durations already hold what it will take.
  static Event<UnitTower&> onSellStartedE;
  static Event<UnitTower&> onDestroyE;        // the tower is removed
  static Event<std::string> onDragNDropE;     // a placement ended: message, empty on success
  static Event<const GainResourcePos&> onGainResourceE;

  // ---- the model (unit_tower.cpp) ----
  void InitStat();
  void InitPerkParameters();
  void UpgradeStat() { UpgradeStat(0); }
  void UpgradeStat(int upgradeID);
  void UpdateTowerValue();
  static std::vector<int> CloneCost(const std::vector<int>& cost) { return cost; }
  void UpdateShootPointNBarrelObj(Object* turret);
  // Design time: both upgrade lists to `size` entries.
  void UpdateTowerUpgradeStat(int size);

  void Buff(const BuffStat& newBuff);
  void UnBuff(int buffID);
  void ReBuffAll();
  void UnBuffAll();
  void AbilityBuffVal(const BuffStat& buff, float duration);
  void AbilityBuffMod(const BuffStat& buff, float duration);
  void UpdateAbilityBuff();

  // Perk handlers (subscribed while active).
  void OnPerkBuffTowerHP(const TowerPerkChange& perk);
  void OnPerkBuffTowerAtt(const TowerPerkChange& perk);
  void OnPerkBuffTowerDef(const TowerPerkChange& perk);
  void OnPerkBuffTowerRange(const TowerPerkChange& perk);
  void OnPerkBuffTowerCrit(const TowerPerkChange& perk);
  void OnPerkBuffTowerCritChance(const TowerPerkChange& perk);
  void OnPerkBuffTowerCritDamage(const TowerPerkChange& perk);
  void OnPerkUpgradeCostReduc(const TowerPerkChange& perk);
  void OnPerkStun(const TowerPerkChange& perk);
  void OnPerkSlow(const TowerPerkChange& perk);

  float GetDamageMin() const;
  float GetDamageMax() const;
  float GetRange() const;
  float GetCooldown() const;
  int GetClipSize() const { return clipSize; }
  float GetReloadDuration() const { return reloadDuration; }
  int GetCurrentClip() const { return currentClip; }
  float GetLastReloadTime() const { return lastReloadTime; }
  float GetAoeRadius() const { return aoeRadius; }
  const Stun& GetStun() const { return stun; }
  const Critical& GetCritical() const { return crit; }
  const Dot& GetDot() const { return dot; }
  const Slow& GetSlow() const { return slow; }
  const InstantKill& GetInstantKill() const { return instantKill; }
  bool GetDamageShieldOnly() const { return damageShieldOnly; }
  float GetShieldBreaker() const { return shieldBreaker; }
  float GetShieldPiercing() const { return shieldPiercing; }
  const BuffStat& GetBuff() const { return buff; }
  const std::vector<int>& GetIncomes() const { return incomes; }
  bool GetMineOneOff() const { return mineOneOff; }
  int GetTowerID() const { return towerID; }
  int GetFootprint() const { return footprint; }
  uint32_t GetTargetMask() const { return maskTarget; }
  int GetLevel() const { return level; }
  int GetExperience() const { return experience; }
  const std::string& GetDescription() const { return description; }
  const TowerStat& GetBaseStat() const { return baseStat; }
  bool IsBuilt() const { return built; }
  float GetCurrentBuildDuration() const { return currentBuildDuration; }
  float GetRemainingBuildDuration() const { return remainingBuildDuration; }
  bool IsLevelCapped() const { return level >= levelCap; }
  const TowerStat& GetCurrentStat() const;
  // Per resource kind: the build price on a template, the next upgrade's
  // price on a built tower, after perk reductions; never below 0.
  std::vector<int> GetCost() const;
  const std::vector<int>& GetTowerValue() const { return towerValue; }
  std::vector<int> GetTowerSellValue() const;
  void SetTowerID(int id) { towerID = id; }
  void SetPlatform(PlatformTD* platform, NodeTD* node) { occupiedPlatform = OccupiedPlatform{platform, node}; }

  // ---- construction (unit_tower.cpp) ----
  void InitTower(int ID) { InitTower(ID, true); }
  void InitTower(int ID, bool gameStarted);
  void Building(float dur, bool isUpgrade) { Building(dur, isUpgrade, true); }
  void Building(float dur, bool isUpgrade, bool showEffect);
  std::string Upgrade() { return Upgrade(0); }
  // "" on success, else the refusal ("Building/Upgrading in progress",
  // "Tower is fully upgraded", "Insufficient Resource").
  std::string Upgrade(int upgradeID);
  // The upgrade that replaces this tower by `nextLevelTower` ("" or a refusal).
  std::string UpgradeBuildNew();
  // Starts the timed sale; the refund comes when it ends.
  void Sell();
  // Drag-and-drop on a preview tower (the build manager activated it).
  void DragNDropRoutineStart(bool colorIndicator);
  bool CheckDragNDrop(glm::vec3 pointer, bool colorIndicator);
  void DragNDropBuilt();
  void DragNDropCancel(const std::string& msg);
  // Removes the tower at once (announced, platform cell freed).
  void Destroy();
  // Called by the unit core once HP reaches 0.
  void Dead();

  // ---- hit resolution (tower_hit.cpp) ----
  void HitTarget(glm::vec3 pos, Unit* tgt) { HitTarget(pos, tgt, true, 0); }
  void HitTarget(glm::vec3 pos, Unit* tgt, bool effect, int div);
  void ApplyEffect(Unit* unit, bool effect, int div) { ApplyEffect(unit, effect, div, 1); }
  void ApplyEffect(Unit* unit, bool effect, int div, float distModifier);
  // The area routines' hit.
  void ApplyEffect(Unit* unit) { ApplyEffect(unit, 1.0f); }
  void ApplyEffect(Unit* unit, float distModifier);
  // Filled in `out`; false (and `out` untouched) for no unit.
  bool GenAttackInfo(Unit* unit, AttackInfo& out);
  float GetCriticalChance(const Unit* unit) const;
  float GetCriticalChance() const;
  float GetCriticalModifier() const;
  float GetCriticalBonus() const;
  bool KillUponPotentialHit(const Unit* tgt) const;
  void GainExperience();
  // The instant-kill cooldown (started by a shot's instant kill).
  void StartInstantKillCD();

  // ---- targeting (tower_targeting.cpp) ----
  bool SetTargetingArea(int tgtArea);
  bool SetTargetingArea(_TargetingArea tgtArea);
  void SetTargetingDirection(float angle);
  bool SetTargetPriority(int priority);
  bool SetTargetPriority(_TargetPriority priority);
  void CheckForTarget(glm::vec3 screenPos);
  void AssignTarget(Unit* tgt);
  bool CheckIfInFOV(const Transform& t, glm::quat wantedRot) const;
  std::vector<Transform*> FilterTarget(const std::vector<Collider*>& cols, glm::quat wantedRot) const;
  // The scan and attack routines of the tower's type, started afresh (an
  // earlier start's stop first). InitTower does this; a tower set up in
  // code without it calls this.
  void RestartTypeRoutines() { StartTypeRoutines(); }

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;  // turret aiming (tower_targeting.cpp)
  void OnActivate() override;

 private:
  // Routines (tower_routines.cpp, scans in tower_targeting.cpp).
  void StartTypeRoutines();
  Routine ScanForTargetAllAround();
  Routine ScanForTargetDirectional();
  Routine ScanForTargetStraightLine();
  Routine TurretRoutine();
  Routine Reload();
  Routine AOERoutine();
  Routine DirectionalAOERoutine();
  Routine SupportRoutine();
  Routine SupportVisualRoutine();
  Routine ResourceRoutine();
  Routine MineRoutine();
  Routine InstantKillCD();
  Routine BuildingRoutine(float dur, bool isUpgrade, bool showEffect);
  Routine SellRoutine();
  Routine DragNDropRoutine(bool colorIndicator);
  Routine AbilityBuffRoutine(BuffStat buff, float duration, bool percentage);
  Routine AbilityBuffCountdown();
  Routine RegenRoutine(const BuffStat* buff);
  void PlayFireAnimations();
  // Starts the scan routine of the current targeting area.
  void StartScan();

  // The scratch list the Random scan and the area attacks fill, kept so
  // that they allocate nothing once it has grown (the other scans read the
  // physics world's unordered hits, into a list tower_targeting.cpp shares).
  std::vector<Collider*> overlap_;

  // ---- private state of the model and construction (unit_tower.cpp) ----
  bool createdInScene_ = false;  // stood in the scene when the level loaded
  // The regeneration routine of each support buff in force, stopped when
  // that buff is withdrawn.
  std::vector<std::pair<const BuffStat*, RoutineHandle>> regenH_;
  // A level's figures and own copies of its effect records, with the perk
  // stun and slow bonuses on top (turret, AOE and directional AOE towers).
  void TakeAttackStats(const TowerStat& s);
  void TakeTurretFireAnimation(TurretObject* t);
  // A new instance of `model` where `current` stood (current deactivated),
  // under the tower; null without a model.
  Object* ReplacePart(const Ref<Object>& current, const Object* model);
  // Null stops every one.
  void StopRegen(const BuffStat* b);
  // Takes off exactly that giver's record (figures restored, regeneration
  // stopped); false when it was not held.
  bool DropBuff(const BuffStat* b);

  // ---- private state of construction, sale and drag-and-drop (tower_construction.cpp) ----
  bool selling_ = false;  // a sale runs: a second Sell pays nothing more
  // The preview's renderers and their own colours, taken when a drag
  // starts: a tint adds to those, never to an earlier tint, and they come
  // back when the drag ends.
  std::vector<std::pair<Ref<MeshRenderer>, glm::vec4>> dragColours_;
  void TintPreview(glm::vec4 add);
  void UntintPreview();
  // The preview placed where the pointer points: the first thing the main
  // camera's ray meets that is not the preview, else 30 units along it.
  void FollowPointer(glm::vec2 pointer);
  void EndDrag(const std::string& msg);

  // ---- private state of hit resolution (tower_hit.cpp) ----
  RoutineHandle instantKillCDH_;
  // What a splash finds, kept so that a landing shell allocates nothing once
  // the list has grown; apart from overlap_, which a scan may be walking.
  std::vector<Collider*> splash_;

  // ---- private state of targeting (tower_targeting.cpp) ----
  RoutineHandle scanH_;
  // Bumped by every StartScan; a scan started earlier sees the change on
  // its next step and ends, so a re-start never leaves two running.
  uint32_t scanGeneration_ = 0;
  void FaceTargetingDirection();
  // Physics::OverlapSphere into overlap_. The query reserves exactly what it
  // returns, which would reallocate each time a count passes its old best;
  // doubling the room here makes that rare and then stop.
  void Overlap(glm::vec3 center, float radius, uint32_t mask);
  // One frame of the all-around or cone scan, without and with a target.
  void LookForTarget(bool cone);
  // LookForTarget for the Random priority, over the overlap in id order.
  void LookForTargetInOrder(bool cone);
  void CheckKeptTarget(bool cone);

  // ---- private state of the attack routines (tower_routines.cpp) ----
  RoutineHandle typeRoutineH_;
  RoutineHandle supportVisualH_;
  RoutineHandle reloadH_;
  void SpawnAtShootPoints(bool ownRotation);
  void StartReload();
};

}  // namespace rd

RD_ENUM_NAMES(rd::UnitTower::_TowerType, "TurretTower", "AOETower", "DirectionalAOETower", "SupportTower",
              "ResourceTower", "Mine", "Block")
RD_ENUM_NAMES(rd::UnitTower::_TargetMode, "Hybrid", "Air", "Ground")
RD_ENUM_NAMES(rd::UnitTower::_TargetingArea, "AllAround", "DirectionalCone", "StraightLine")
RD_ENUM_NAMES(rd::UnitTower::_TargetPriority, "Nearest", "Weakest", "Toughest", "First", "Random")
RD_ENUM_NAMES(rd::UnitTower::_TurretAni, "Full", "YAxis", "None")
RD_ENUM_NAMES(rd::UnitTower::_RotationMode, "FullTurret", "SeparatedBarrel")
RD_ENUM_NAMES(rd::UnitTower::_LOSMode, "AimOnly", "Realistic")
RD_ENUM_NAMES(rd::UnitTower::_TowerPerk, "InstantKill", "ShieldPiercing")
