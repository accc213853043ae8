/*
 * Carries a unit's health, damage intake and timed effects, shared by creeps and towers. Incoming
 * damage is scaled, handed to HPAttribute and followed by Damaged, the one place that settles
 * death and passes it on to the creep, the tower or the object pool. Stuns, slows, dots, healing
 * and immunity run as routines over the unit's fields, and their handles are kept so that Init can
 * stop them. Init chooses the reductions by subClass, so that has to be set before it runs.
 */
#include "units/unit.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

#include "level/services/damage_table.h"
#include "level/services/global_stats_modifier.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "platform/content/asset_fields.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "units/shoot_object.h"
#include "units/tower_perk_lookup.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace rd {

// The running dot is "none" or a record: null in files and dumps when none.
template <>
struct FieldTraits<std::optional<Dot>> {
  // The record is parsed into a local first, so a failed read leaves `out` as it was; only null
  // clears it.
  static bool Read(const Value& v, std::optional<Dot>& out, ReadContext& ctx) {
    if (v.IsNull()) {
      out.reset();
      return true;
    }
    Dot d;
    if (!FieldTraits<Dot>::Read(v, d, ctx)) return false;
    out = d;
    return true;
  }
  static Value Write(const std::optional<Dot>& d, const WriteContext& ctx) {
    return d ? FieldTraits<Dot>::Write(*d, ctx) : Value();
  }
  static void Copy(std::optional<Dot>& dst, const std::optional<Dot>& src, CopyContext&) { dst = src; }
};

RD_REGISTER_COMPONENT(Unit)

RD_STATIC_EVENT(Event<Unit&>, Unit::onLifeUnitAttackedE);
// The int is the dead creep's waveID; Damaged raises this for creeps, not for towers or other
// units.
RD_STATIC_EVENT(Event<int>, Unit::onDeadE);

namespace {

float Now() { return static_cast<float>(Time::time()); }
float FrameTime() { return Time::deltaTime(); }
// Moves a share of 10 * dt towards `to`: from 1 to 0.5 with dt 0.02 gives 0.9. The clamp makes a
// frame of 0.1 s or longer land on the target instead of overshooting it.
float Blend(float from, float to, float dt) { return from + (to - from) * std::clamp(10 * dt, 0.0f, 1.0f); }

// Visits children only, so the colliders on the object of `t` itself stay.
void StripDescendantColliders(Transform& t) {
  for (Transform* child : t.children()) {
    Object& o = child->object();
    for (Collider* c : o.GetComponents<Collider>()) o.DestroyComponent(c);
    StripDescendantColliders(*child);
  }
}

// The tower scans cache a collider's unit in its tag (UnitOfHit in
// tower_targeting.cpp); a unit joining or leaving the object may change
// what the lookup finds, so every collider of the object forgets it.
void ForgetCachedUnit(Object& o) {
  for (const auto& c : o.components())
    if (auto* collider = dynamic_cast<Collider*>(c.get())) collider->SetTag(nullptr);
}

// An unset handle, or no current engine, counts as not running, so callers may ask about a handle
// they never filled.
bool Running(RoutineHandle h) {
  Engine* engine = Engine::CurrentOrNull();
  return h.valid() && engine && engine->routines().IsRunning(h);
}

}  // namespace

void Unit::Describe(Fields<Unit>& f) {
  f.Add("prefabID", &Unit::prefabID);
  f.Add("unitName", &Unit::unitName, false);
  f.Add("icon", &Unit::icon, false);
  f.Add("iconName", &Unit::iconName, false);
  f.Add("HPAttribute", &Unit::HPAttribute);
  f.Add("dead", &Unit::dead);
  f.Add("scored", &Unit::scored);
  f.Add("wpMode", &Unit::wpMode);
  f.Add("wp", &Unit::wp);
  f.Add("wpCounter", &Unit::wpCounter);
  f.Add("currentMoveSpd", &Unit::currentMoveSpd);
  f.Add("rotateSpd", &Unit::rotateSpd);
  f.Add("damageType", &Unit::damageType);
  f.Add("armorType", &Unit::armorType);
  f.Add("immuneToCrit", &Unit::immuneToCrit);
  f.Add("immunity", &Unit::immunity);
  f.Add("immunityDuration", &Unit::immunityDuration);
  f.Add("size", &Unit::size);
  f.Add("incShootObj", &Unit::incShootObj);
  f.Add("tieToPlayerLife", &Unit::tieToPlayerLife);
  f.Add("subClass", &Unit::subClass);
  f.Add("dmgReducMod", &Unit::dmgReducMod);
  f.Add("dmgReducVal", &Unit::dmgReducVal);
  f.Add("stunned", &Unit::stunned);
  f.Add("stunnedDuration", &Unit::stunnedDuration);
  f.Add("immuneToStun", &Unit::immuneToStun);
  f.Add("immuneToSlow", &Unit::immuneToSlow);
  f.Add("slowEffect", &Unit::slowEffect);
  f.Add("slowRoutine", &Unit::slowRoutine);
  f.Add("slowModifier", &Unit::slowModifier);
  f.Add("currentDot", &Unit::currentDot);
  f.Add("currentDotDmgType", &Unit::currentDotDmgType);
  f.Add("dotTick", &Unit::dotTick);
  f.Add("dotTickMax", &Unit::dotTickMax);
  f.Add("stopMoving", &Unit::stopMoving);
  f.Add("targetPointT", &Unit::targetPointT);
  f.Add("designatedDeathAni", &Unit::designatedDeathAni);
}

// ---- lifecycle ---------------------------------------------------------------

void Unit::OnCreate() {
  thisT = &transform();
  thisObj = &object();
  HPAttribute.Init(thisT, static_cast<int>(subClass));
  // Only the root collider takes part in physics queries: a hit on a model
  // part must resolve to the unit, never to a child without one.
  StripDescendantColliders(*thisT);
  ForgetCachedUnit(object());
}

void Unit::OnDestroyed() { ForgetCachedUnit(object()); }

void Unit::OnFirstFrame() { Init(); }

void Unit::Init() {
  // A re-initialised unit may still be running last life's routines (a
  // creep initialised again without leaving play); none of them may carry
  // over.
  for (RoutineHandle* h : {&shieldRoutineH_, &overlayRoutineH_, &stunRoutineH_, &slowRoutineH_, &dotRoutineH_,
                           &immunityRoutineH_}) {
    // Stopping has to come before the resets below. A DotRoutine left alive would find dotTick and
    // dotTickMax both 0, pass its loop test and read the emptied currentDot.
    if (Running(*h)) StopRoutine(*h);
    *h = RoutineHandle();
  }
  for (RoutineHandle h : effectRoutines_)
    if (Running(h)) StopRoutine(h);
  effectRoutines_.clear();

  HPAttribute.Reset(*this, static_cast<int>(subClass));
  // On an inactive object Init still resets every field below but starts neither routine.
  if (object().activeInHierarchy()) {
    overlayRoutineH_ = StartRoutine(HPAttribute.OverlayRoutine(), "UnitOverlay");
    shieldRoutineH_ = StartRoutine(HPAttribute.ShieldRoutine(), "UnitShield");
  }

  if (subClass == _UnitSubClass::Tower) {
    dmgReducMod = TowerPerkLookup::Current().TowerBuffDefMod(prefabID);
    dmgReducVal = TowerPerkLookup::Current().TowerBuffDefVal(prefabID);
  } else {
    // A creep's reductions come from timed ability effects whose expiry
    // died with its previous life.
    dmgReducMod = 0;
    dmgReducVal = 0;
  }

  dead = false;
  scored = false;
  stunned = false;
  stunnedDuration = 0;
  immunity = false;
  immunityDuration = 0;
  // 1 is full speed; SlowRoutine blends this down and back up.
  slowModifier = 1;
  slowEffect.clear();
  slowRoutine = false;
  currentDot.reset();
  currentDotDmgType = 0;
  dotTick = 0;
  dotTickMax = 0;
  incShootObj.clear();
  stopMoving = false;
  designatedDeathAni = -1;
}

// ---- damage ------------------------------------------------------------------

bool Unit::InPlay() const { return !dead && !scored && object().activeInHierarchy(); }

// The side is judged by who is hit, not by who shoots. Percentage and worked-out damage do not go
// through this factor.
float Unit::GlobalDamageFactor() const {
  if (subClass == _UnitSubClass::Creep) return GlobalStatsModifier::TowerToCreepDmg;
  if (subClass == _UnitSubClass::Tower) return GlobalStatsModifier::CreepToTowerDmg;
  return 1;
}

// The signs differ by subclass: a tower's modifier and value are subtracted, another unit's are
// added, so there a negative number protects. The share comes first, then the flat part. A tower
// hit for 100 with modifiers 0.1 and 0.2 and values totalling 5 takes 100 * 0.7 - 5 = 65. The
// floor of 0 keeps a large flat reduction from turning a hit into healing.
float Unit::ApplyReductions(float base) const {
  if (subClass == _UnitSubClass::Tower) {
    const TowerPerkLookup& perks = TowerPerkLookup::Current();
    const float kept = std::clamp(1 - (perks.AllTowerDefBuffModifier() + dmgReducMod), 0.0f, 1.0f);
    return std::max(0.0f, base * kept - (perks.AllTowerDefBuffValue() + dmgReducVal));
  }
  return std::max(0.0f, base * std::clamp(1 + dmgReducMod, 0.0f, 1.0f) + dmgReducVal);
}

// The armour modifier comes before the reductions, so a flat value is taken from the modified
// amount: 50 damage at modifier 1.5 against a tower with a flat 5 gives 75 - 5 = 70.
float Unit::CalculateDamage(float dmg, int dmgType) const {
  return ApplyReductions(DamageTable::GetModifier(armorType, dmgType) * dmg);
}

// The percentage is a fraction of full HP, not of what is left: 0.25 of 200 is 50 before
// reductions. No damage type is involved, so the armour table is not asked.
float Unit::CalculateDamagePercentage(float dmgPercentage) const {
  return ApplyReductions(HPAttribute.fullHP * dmgPercentage);
}

// An immune or out-of-play unit drops the hit whole, without an event or a hit animation. Damaged
// must follow the HP change, because it is what notices that HP has run out.
void Unit::ApplyDamage(float dmg, int dmgType, bool shieldPierce) {
  if (!InPlay() || immunity) return;
  HPAttribute.ApplyDamage(GlobalDamageFactor() * CalculateDamage(dmg, dmgType), shieldPierce);
  Damaged();
}

void Unit::ApplyDamagePercentage(float dmgPercentage) {
  if (!InPlay() || immunity) return;
  HPAttribute.ApplyDamage(CalculateDamagePercentage(dmgPercentage), false);
  Damaged();
}

void Unit::ApplyShieldDamage(float dmg, int dmgType) {
  if (!InPlay() || immunity) return;
  HPAttribute.ApplyShieldDamage(GlobalDamageFactor() * CalculateDamage(dmg, dmgType));
  Damaged();
}

// Immunity is not checked here, nor in Kill or ApplyWorkedOutDamage; it blocks only the three
// methods above.
void Unit::BreakShield() {
  if (!InPlay()) return;
  HPAttribute.BreakShield();
  Damaged();
}

void Unit::Kill() {
  if (!InPlay()) return;
  // Passed straight to HPAttribute, without reductions or the global factor: a unit at 40 HP is
  // dealt 400.
  HPAttribute.ApplyDamage(10 * HPAttribute.HP, false);
  Damaged();
}

// Both amounts are taken as they stand, with no scaling. The HP share pierces because the shield's
// share is passed separately, and one Damaged call covers both, so listeners hear of a single hit.
void Unit::ApplyWorkedOutDamage(float dmgShield, float dmgHP) {
  if (!InPlay()) return;
  HPAttribute.ApplyShieldDamage(dmgShield);
  HPAttribute.ApplyDamage(dmgHP, true);
  Damaged();
}

// Called after each change to HP or shield. The attack event goes out before death is settled, so
// its listeners still see `dead` as it was before the hit.
void Unit::Damaged() {
  if (tieToPlayerLife) onLifeUnitAttackedE.Raise(*this);
  if (subClass == _UnitSubClass::Creep && unitC && !dead) unitC->PlayHit();
  if (HPAttribute.HP > 0 || dead) return;

  HPAttribute.HP = 0;
  // Set before the death handlers run, so damage they cause to this unit is turned away by InPlay
  // and death is handled once.
  dead = true;
  if (subClass == _UnitSubClass::Tower && unitT) {
    unitT->Dead();
  } else if (subClass == _UnitSubClass::Creep && unitC) {
    // Read before Dead, so the event carries the wave the creep died in, whatever Dead does to the
    // creep.
    const int waveID = unitC->waveID;
    unitC->Dead();
    onDeadE.Raise(waveID);
  } else {
    // A unit of another subclass, or one whose creep or tower link is missing, has no death
    // handling of its own and goes straight back to the pool.
    ObjectPoolManager::Unspawn(&object());
  }
}

// ---- status effects ----------------------------------------------------------

void Unit::ApplyStun(float stun) {
  if (immuneToStun || !InPlay()) return;
  // Raised before the running check, so a stun in progress picks up the longer time: with 1.2 s
  // left, a 2 s stun makes it 2 and a 0.5 s one changes nothing.
  stunnedDuration = std::max(stunnedDuration, stun);
  // The longer remaining time wins; durations never add up.
  if (stunned && Running(stunRoutineH_)) return;
  stunned = true;
  if (unitC) unitC->Stunned();
  stunRoutineH_ = StartRoutine(StunRoutine(), "UnitStun");
}

Routine Unit::StunRoutine() {
  while (stunnedDuration > 0) {
    stunnedDuration -= FrameTime();
    co_await NextFrame();
  }
  stunned = false;
  if (unitC) unitC->ResumeAnimation();
}

void Unit::ApplySlow(Slow slow) {
  if (immuneToSlow || !InPlay()) return;
  // Each slow gets its own absolute end time, so overlapping slows expire independently.
  slow.timeEnd = Now() + slow.duration;
  slowEffect.push_back(slow);
  // The flag is true only while slows are active, whereas the handle also counts as running during
  // the ease back; the handle alone could not tell the two phases apart.
  if (!slowRoutine) {
    // The previous routine may still be easing back to full speed; the new
    // one takes over from the current modifier.
    if (Running(slowRoutineH_)) StopRoutine(slowRoutineH_);
    slowRoutineH_ = StartRoutine(SlowRoutine(), "UnitSlow");
  }
  if (unitC) unitC->UpdateMoveAnimationSpeed();
}

Routine Unit::SlowRoutine() {
  slowRoutine = true;
  while (!slowEffect.empty()) {
    const float now = Now();
    std::erase_if(slowEffect, [now](const Slow& s) { return s.timeEnd <= now; });
    // Only the strongest slow counts; slows never multiply.
    float target = 1;
    // Slows of 0.3 and 0.5 give 0.7 and 0.5, so the target is 0.5. A factor above 1 stops the unit
    // rather than reversing it, and an emptied list leaves the target at 1.
    for (const Slow& s : slowEffect) target = std::min(target, std::max(0.0f, 1 - s.slowFactor));
    slowModifier = Blend(slowModifier, target, FrameTime());
    if (unitC) unitC->UpdateMoveAnimationSpeed();
    co_await NextFrame();
  }
  slowRoutine = false;
  // This phase has no time limit: it eases towards full speed and stays there until ApplySlow or
  // Init stops the routine.
  while (slowEffect.empty()) {
    slowModifier = Blend(slowModifier, 1, FrameTime());
    if (unitC) unitC->UpdateMoveAnimationSpeed();
    co_await NextFrame();
  }
  if (unitC) unitC->UpdateMoveAnimationSpeed();
}

void Unit::ApplyDot(const Dot& dot, int dmgType) {
  if (!dot.IsApplicable() || !InPlay()) return;
  const int ticks = dot.TickCount();
  if (dot.stackable) {
    // Finished handles are dropped before one is added, so the list does not grow over a long
    // life. Healing routines share it.
    std::erase_if(effectRoutines_, [](RoutineHandle h) { return !Running(h); });
    effectRoutines_.push_back(StartRoutine(StackableDotRoutine(dot, dmgType, ticks), "UnitDotStack"));
    return;
  }
  currentDotDmgType = dmgType;
  dotTick = 1;
  dotTickMax = ticks;
  // A running dot keeps its own curve and interval and starts over.
  if (currentDot && Running(dotRoutineH_)) return;
  currentDot = dot;
  dotRoutineH_ = StartRoutine(DotRoutine(), "UnitDot");
}

// The first tick lands without a wait: four ticks at 0.5 s fall at 0, 0.5, 1 and 1.5 s, and
// currentDot is cleared at 2 s. Ticks after death do nothing, since ApplyDamage checks InPlay.
Routine Unit::DotRoutine() {
  while (dotTick <= dotTickMax) {
    ApplyDamage(currentDot->SampleDamage(dotTick), currentDotDmgType, false);
    // Advanced before the wait, so that when ApplyDot sets dotTick to 1 meanwhile, the next hit is
    // tick 1 and not tick 2.
    dotTick += 1;
    co_await WaitSeconds(currentDot->interval);
  }
  currentDot.reset();
}

// The dot is taken by value because the routine outlives the ApplyDot call whose reference it came
// from.
Routine Unit::StackableDotRoutine(Dot dot, int dmgType, int ticks) {
  for (int tick = 1; tick <= ticks; ++tick) {
    ApplyDamage(dot.SampleDamage(tick), dmgType, false);
    co_await WaitSeconds(dot.interval);
  }
}

void Unit::GainHP(float val) { HPAttribute.GainHP(val); }

void Unit::RestoreHP(float val) {
  if (!InPlay()) return;
  std::erase_if(effectRoutines_, [](RoutineHandle h) { return !Running(h); });
  effectRoutines_.push_back(StartRoutine(RestoreHPRoutine(val), "UnitRestoreHP"));
}

Routine Unit::RestoreHPRoutine(float val) {
  float elapsed = 0;
  do {
    const float dt = FrameTime();
    // Twice `val` per second for half a second adds up to `val`: 40 at frames of 0.125 s gives
    // four steps of 10. The do-while grants at least one step even when a single frame is longer
    // than that.
    GainHP(dt * val * 2);
    elapsed += dt;
    co_await NextFrame();
  } while (elapsed < 0.5f);
}

void Unit::ShieldUp(float val) {
  if (!object().activeInHierarchy()) return;
  immunity = true;
  // The new time replaces the old one, even a longer one. A countdown already running reads the
  // new value, so a second routine, which would drain it twice as fast, is not started.
  const float previous = immunityDuration;
  immunityDuration = val;
  if (previous <= 0 || !Running(immunityRoutineH_))
    immunityRoutineH_ = StartRoutine(ImmunityRoutine(), "UnitImmunity");
}

Routine Unit::ImmunityRoutine() {
  while (immunityDuration > 0) {
    immunityDuration -= FrameTime();
    co_await NextFrame();
  }
  immunity = false;
}

// Sets current HP along with the maximum, so a wounded unit comes out full.
void Unit::SetFullHP(float hp) { HPAttribute.fullHPDefault = HPAttribute.fullHP = HPAttribute.HP = hp; }

void Unit::SetFullShield(float shield) {
  HPAttribute.fullShieldDefault = HPAttribute.fullShield = HPAttribute.shield = shield;
}

// Once per shot: the shot lists itself when its worked-out hit is attached,
// and a firing routine may list it too; two entries would count its damage
// twice.
void Unit::AddIncShootObject(ShootObject* so) {
  if (!so) return;
  for (const Ref<ShootObject>& r : incShootObj)
    if (r.get() == so) return;
  incShootObj.emplace_back(so);
}

void Unit::RemoveIncShootObject(ShootObject* so) {
  auto it = std::find_if(incShootObj.begin(), incShootObj.end(),
                         [so](const Ref<ShootObject>& r) { return r.get() == so; });
  // Removing one entry is enough, because AddIncShootObject lists a shot only once.
  if (it != incShootObj.end()) incShootObj.erase(it);
  // Shots destroyed in flight read null; they carry nothing any more.
  std::erase_if(incShootObj, [](const Ref<ShootObject>& r) { return !r; });
}

// Whether the shots already on their way carry enough HP damage to kill: 12 and 18 against 30 HP
// is true, as equality counts. A shot without attack info adds nothing.
bool Unit::PotentialKilled() const {
  float incoming = 0;
  for (const Ref<ShootObject>& r : incShootObj)
    if (const ShootObject* so = r.get())
      if (const AttackInfo* info = so->GetAttackInfo()) incoming += info->dmgHP;
  return incoming >= HPAttribute.HP;
}

// ---- queries -----------------------------------------------------------------

float Unit::GetDefaultMoveSpeed() const { return unitC ? unitC->moveSpeed : currentMoveSpd; }

float Unit::GetDistanceMovedCreep() const { return unitC ? unitC->distanceMoved : 0; }

// Falls back to the unit's own transform when no target point is set or it is gone, so the result
// is never null.
Transform* Unit::GetTargetT() const {
  if (Object* t = targetPointT.get()) return &t->transform();
  return &transform();
}

int Unit::GetTowerPrefabID() const { return unitT ? unitT->prefabID : -1; }

// Link and subclass are set together because Damaged needs both to reach the creep's death
// handling.
void Unit::SetSubClassInt(UnitCreep* creep) {
  unitC = creep;
  subClass = _UnitSubClass::Creep;
}

void Unit::SetSubClassInt(UnitTower* tower) {
  unitT = tower;
  subClass = _UnitSubClass::Tower;
}

void Unit::ResumeMoving() {
  stopMoving = false;
  if (unitC) currentMoveSpd = unitC->moveSpeed;
}

// The old speed is overwritten, not saved; ResumeMoving takes it from the creep's moveSpeed
// instead.
void Unit::StopMoving() {
  currentMoveSpd = 0;
  stopMoving = true;
}

}  // namespace rd
