// The common base of creeps and towers: hit points and shield (through its
// UnitAttribute), the damage path every attacker goes through (damage table
// factor, the unit's reductions, the global stat factors, immunity, shield),
// the status effects (stun, slow, damage over time, temporary immunity,
// healing over time), death, and the two announcements: an attack on a life
// unit and a creep's death.
//
// A Unit owns its status routines; they are hosted on its object and die when
// the object is deactivated (returned to the pool) or destroyed, which is why
// Init clears every per-life field a routine would otherwise have cleared.
// It does not move creeps, pick targets, pay rewards or keep score: creeps
// (unit_creep.h) and towers (unit_tower.h) do that, and Damaged hands a death
// to their Dead().
//
// Lifecycle hooks: OnCreate is the creation step, OnFirstFrame the
// before-first-frame step (it runs Init), OnFrame the per-frame step.
// OnCreate and OnDestroyed also clear the unit the object's colliders cache
// for the tower scans (see UnitOfHit in tower_targeting.cpp).
// Creeps are re-initialised by the spawn manager each time they are spawned;
// Init is the same operation for every kind of unit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/live_table.h"
#include "platform/core/routine.h"
#include "units/unit_attribute.h"
#include "units/unit_effects.h"

namespace rd {

struct Texture;

class PathTD;
class ShootObject;
class Transform;
class UnitCreep;
class UnitTower;

class Unit : public Component {
  RD_COMPONENT(Unit)
 public:
  enum class _UnitSubClass : int32_t { None = 0, Creep = 1, Tower = 2 };

  // ---- designer fields and state (defaults are a new unit's) ----
  int prefabID = -1;  // tower template id; -1 for creeps
  std::string unitName = "unit";
  const Texture* icon = nullptr;
  std::string iconName;
  UnitAttribute HPAttribute;
  Object* thisObj = nullptr;  // own object, taken on creation

  // Movement state of creeps; the creep fills it (the per-step part is at
  // the end).
  Ref<PathTD> path;
  std::vector<glm::vec3> wp;

  int damageType = 0;  // of the unit's own attacks (damage table id)
  int armorType = 0;   // damage table id
  bool immuneToCrit = false;
  bool immunity = false;        // temporary immunity to damage
  float immunityDuration = 0;   // game seconds left
  float size = 1;               // radius used by targeting, world units
  std::vector<Ref<ShootObject>> incShootObj;  // shots flying at this unit
  bool tieToPlayerLife = false;  // a life unit: attacks on it are announced

  _UnitSubClass subClass = _UnitSubClass::None;
  UnitTower* unitT = nullptr;

  // Towers: fractions (mod) and flat amounts (val) of damage removed.
  // Creeps: a negative mod reduces damage, a positive val adds flat damage.
  float dmgReducMod = 0;
  float dmgReducVal = 0;

  float stunnedDuration = 0;  // game seconds left
  bool immuneToStun = false;
  bool immuneToSlow = false;
  bool slowRoutine = false;

  std::optional<Dot> currentDot;  // the running non-stackable dot
  int currentDotDmgType = 0;
  int dotTick = 0;
  int dotTickMax = 0;

  bool stopMoving = false;
  Ref<Object> targetPointT;  // what attackers aim at; the unit itself when unset
  int designatedDeathAni = -1;

  static void Describe(Fields<Unit>& f);

  // ---- events (process statics, level_statics.h; a listener holds a Subscription) ----
  // Every damage taken by a life unit, before the death check.
  static Event<Unit&> onLifeUnitAttackedE;
  // A creep's death has been processed; the creep's wave id.
  static Event<int> onDeadE;

  // ---- lifecycle ----
  // Each life: HP and shield from the defaults, the bar and shield routines,
  // and every per-life field back to its start value.
  void Init();
  virtual bool MoveToPoint(glm::vec3 point) { return false; }

  // ---- damage ----
  void ApplyDamage(float dmg) { ApplyDamage(dmg, 0, false); }
  void ApplyDamage(float dmg, int dmgType) { ApplyDamage(dmg, dmgType, false); }
  void ApplyDamage(float dmg, int dmgType, bool shieldPierce);
  // A fraction of full HP, without armor factor or global factor.
  void ApplyDamagePercentage(float dmgPercentage);
  void ApplyShieldDamage(float dmg, int dmgType);
  // Removes the shield for good (its full value becomes 0).
  void BreakShield();
  // Ten times the current HP, past immunity, armor and factors; the shield
  // still absorbs first, so a shield above that survives with the unit.
  void Kill();
  // A hit its attacker worked out in advance (attack_info.h): the amounts
  // are final and already split between shield and HP, so they skip armour,
  // reductions, the global factors and the shield's absorption; the damage
  // check (death, hit reaction, life announcement) follows. Nothing for a
  // unit out of play.
  void ApplyWorkedOutDamage(float dmgShield, float dmgHP);

  // ---- status effects ----
  void ApplyStun(float stun);
  void ApplySlow(Slow slow);
  // A dot whose interval is 0 or less has no tick count and is ignored.
  void ApplyDot(const Dot& dot, int dmgType);
  void GainHP(float val);
  // Heals about `val` spread over half a game second.
  void RestoreHP(float val);
  // Immune to damage for `val` game seconds (Kill and BreakShield still act).
  void ShieldUp(float val);
  void SetFullHP(float hp);
  void SetFullShield(float shield);

  // A shot already listed is not listed again.
  void AddIncShootObject(ShootObject* so);
  void RemoveIncShootObject(ShootObject* so);
  // The shots flying at this unit carry at least its current HP.
  bool PotentialKilled() const;

  // ---- queries ----
  float GetFullHP() const { return HPAttribute.fullHP; }
  float GetCurrentHP() const { return HPAttribute.HP; }
  float GetFullShield() const { return HPAttribute.fullShield; }
  float GetCurrentShield() const { return HPAttribute.shield; }
  float GetTotalHPNShield() const { return HPAttribute.HP + HPAttribute.shield; }
  bool IsStunned() const { return stunned; }
  bool IsDead() const { return dead; }
  float GetSlowModifier() const { return slowModifier; }
  float GetDefaultMoveSpeed() const;
  int GetWPCounter() const { return wpCounter; }
  void SetWPCounter(int c) { wpCounter = c; }
  float GetDistanceMovedCreep() const;
  Transform* GetTargetT() const;
  int GetTowerPrefabID() const;
  void SetDeathAnimation(int id) { designatedDeathAni = id; }
  void SetSubClassInt(UnitCreep* creep);
  void SetSubClassInt(UnitTower* tower);
  void ResumeMoving();
  void StopMoving();
  bool HasStoppedMoving() const { return stopMoving; }

  // Damage figures before the global factor, exposed for towers that work
  // out a hit in advance.
  float CalculateDamage(float dmg, int dmgType) const;
  float CalculateDamagePercentage(float dmgPercentage) const;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnDestroyed() override;
  void OnFrame() override {}
  const void* StepData() const override { return &thisT; }

  // After every damage: the life-unit announcement, the hit reaction, and
  // the death when HP reached 0 (once per life).
  void Damaged();

 private:
  // Dead or scored units, and units whose object is inactive (waiting in the
  // pool), are out of play: a stray hit must not announce, heal or kill them.
  bool InPlay() const;
  float GlobalDamageFactor() const;
  // The defence reductions on a damage figure (armor already applied),
  // floored at 0; towers and creeps read their reductions differently.
  float ApplyReductions(float base) const;

  Routine StunRoutine();
  Routine SlowRoutine();
  Routine DotRoutine();
  Routine StackableDotRoutine(Dot dot, int dmgType, int ticks);
  Routine RestoreHPRoutine(float val);
  Routine ImmunityRoutine();

  // Handles of the routines a life owns, stopped when the next life begins
  // (Init) so that nothing of the previous life keeps ticking.
  RoutineHandle shieldRoutineH_;
  RoutineHandle overlayRoutineH_;
  RoutineHandle stunRoutineH_;
  RoutineHandle slowRoutineH_;
  RoutineHandle dotRoutineH_;
  RoutineHandle immunityRoutineH_;
  std::vector<RoutineHandle> effectRoutines_;  // stackable dots and heals

 public:
  // What a slowed unit's routine reads each step besides the hot part below,
  // so that the routine meets the hot part's lines and one more.
  std::vector<Slow> slowEffect;  // active slows, each with its end time
  UnitCreep* unitC = nullptr;  // this component seen as its concrete kind, or null

  // ---- what a creep's every step reads and writes (32 bytes) ----
  // Last, so that it runs straight into the creep's own hot part, which
  // comes first in UnitCreep: with twenty thousand creeps a step costs the
  // cache lines it touches, and this way the walk meets three or four of
  // them per creep instead of eight spread over the component.
  Transform* thisT = nullptr;  // own transform, taken on creation
  float currentMoveSpd = 0;
  float rotateSpd = 5;
  float slowModifier = 1;  // speed factor from slows, 0..1
  int wpCounter = 0;
  bool dead = false;    // set once when HP reaches 0, until the next Init
  bool scored = false;  // a creep reached the end of its path
  bool stunned = false;
  bool wpMode = false;
};

}  // namespace rd

RD_ENUM_NAMES(rd::Unit::_UnitSubClass, "None", "Creep", "Tower")
