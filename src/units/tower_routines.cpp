/*
 * Runs the attack, support and income behaviour of towers as coroutines. StartTypeRoutines stops
 * the old routines, sets the target mask and starts the one for the tower's type; turret and
 * directional towers also get a scan, which picks the target they fire at. A shot of theirs needs
 * that target, targetInLOS and a clip that is not empty. They count currentClip down, and Reload
 * refills it on a routine of its own. Area attacks share overlap_, which the next Overlap call
 * overwrites, so its content must be used before another query or wait.
 */
#include "units/tower_routines.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "level/services/audio_manager.h"
#include "level/services/layer_manager.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_gain_perks.h"
#include "paths/build_grid.h"
#include "platform/animation/animation.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "units/shoot_object.h"
#include "units/tower_level_hooks.h"
#include "units/tower_targeting.h"

namespace rd {

namespace {

// The shortest pause between two turret or cone volleys, game seconds: a
// shoot delay as long as the cooldown must not make the tower fire every step.
constexpr float kMinVolleyGap = 0.05f;
// How often a support tower looks for towers around it, and a mine for
// creeps on it, game seconds.
constexpr float kSupportRescan = 0.2f;
constexpr float kMineProbe = 0.1f;

// A missing body or clip is skipped, so towers without fire animations can call this freely.
void PlayClip(Animation* body, const AnimationClipPtr& clip) {
  if (!body || !clip) return;
  // Rewound first: a fire clip still playing from the last shot starts over.
  body->Rewind(clip->name);
  body->Play(clip->name);
}

}  // namespace

// May run again on a working tower: the old routines are stopped first, or two attack loops would
// share one clip and target.
void UnitTower::StartTypeRoutines() {
  for (RoutineHandle* h : {&scanH_, &typeRoutineH_, &supportVisualH_, &reloadH_}) {
    if (h->valid()) StopRoutine(*h);
    *h = RoutineHandle();
  }
  // A re-start also retires a scan whose handle was replaced by a
  // targeting-area change.
  ++scanGeneration_;

  // The scans and the area attacks query only these layers, so the mask is set before any of them
  // starts.
  switch (targetMode) {
    case _TargetMode::Ground: maskTarget = LayerBit(LayerManager::LayerCreep()); break;
    case _TargetMode::Air: maskTarget = LayerBit(LayerManager::LayerCreepF()); break;
    case _TargetMode::Hybrid:
      maskTarget = LayerBit(LayerManager::LayerCreep()) | LayerBit(LayerManager::LayerCreepF());
      break;
  }
  // OnFrame returns early for a turret that is not animated and so never sets this flag; left
  // false, it would keep the firing loops waiting for good.
  if (animateTurret == _TurretAni::None) targetInLOS = true;

  switch (type) {
    case _TowerType::TurretTower:
      // OnFrame raises the barrel by these two limits, so they are taken from the shot template. A
      // missing template, or one that is not a projectile, leaves them as they were.
      if (Object* tmpl = shootObject.get())
        if (const ShootObject* so = tmpl->GetComponent<ShootObject>();
            so && so->type == ShootObject::_ShootObjectType::Projectile) {
          turretMaxAngle = so->maxShootAngle;
          turretMaxRange = so->maxShootRange;
        }
      StartScan();
      typeRoutineH_ = StartRoutine(TurretRoutine(), "TowerTurret");
      break;
    case _TowerType::AOETower: typeRoutineH_ = StartRoutine(AOERoutine(), "TowerAOE"); break;
    case _TowerType::DirectionalAOETower:
      StartScan();
      typeRoutineH_ = StartRoutine(DirectionalAOERoutine(), "TowerDirectionalAOE");
      break;
    case _TowerType::SupportTower: typeRoutineH_ = StartRoutine(SupportRoutine(), "TowerSupport"); break;
    case _TowerType::ResourceTower: typeRoutineH_ = StartRoutine(ResourceRoutine(), "TowerResource"); break;
    case _TowerType::Mine: typeRoutineH_ = StartRoutine(MineRoutine(), "TowerMine"); break;
    case _TowerType::Block: break;
  }
}

void UnitTower::PlayFireAnimations() {
  PlayClip(turretFireAnimationBody.get(), turretFireAnimation);
  PlayClip(baseFireAnimationBody.get(), baseFireAnimation);
}

// The spawned objects get no target and no attack info here; area towers deal their damage through
// ApplyEffect. With ownRotation each object takes its shoot point's rotation, otherwise the
// tower's.
void UnitTower::SpawnAtShootPoints(bool ownRotation) {
  const Object* tmpl = shootObject.get();
  if (!tmpl) return;
  for (const Ref<Object>& sp : shootPoint)
    if (Object* point = sp.get()) {
      const Transform& t = point->transform();
      ObjectPoolManager::Spawn(tmpl, t.position(), ownRotation ? t.rotation() : transform().rotation());
    }
}

void UnitTower::StartReload() { reloadH_ = StartRoutine(Reload(), "TowerReload"); }

Routine UnitTower::TurretRoutine() {
  for (;;) {
    // The range test is a negated "less than", so a target exactly on the edge, or a distance that
    // is not a number, holds fire. A clip of 0 waits for Reload, while a negative one passes as
    // unlimited.
    Unit* t = target.get();
    if (!built || !t || !(glm::distance(t->GetTargetT()->position(), transform().position()) < effRange) ||
        !targetInLOS || stunned || currentClip == 0) {
      co_await NextFrame();
      continue;
    }
    // The animation starts before the delay, so the shots leave shootDelay seconds into it.
    PlayFireAnimations();
    // Held for the volley: the scan may move on while the delay runs.
    Ref<Unit> volley(t);
    co_await WaitSeconds(shootDelay);

    const bool dmgBeforeHit = TowerLevelHooks::Current().CalculateDmgBeforeHit();
    const size_t points = shootPoint.size();
    for (size_t i = 0; i < points; ++i) {
      Object* point = shootPoint[i].get();
      if (!point) continue;
      const Transform& pt = point->transform();
      Object* shot = ObjectPoolManager::Spawn(shootObject.get(), pt.position(), pt.rotation());
      if (shootSound) AudioManager::PlaySound(shootSound, transform().position());
      ShootObject* so = shot ? shot->GetComponent<ShootObject>() : nullptr;
      if (!so) continue;
      // Read from the reference again for each point, because the target can vanish during the
      // delay or an earlier shot; Shoot then receives null.
      Unit* aim = volley.get();
      so->Shoot(aim, this, point);
      // Only the shot of the last point carries the attack worked out in advance: with three
      // points that is i = 2, so one volley registers one attack on the target, not three.
      if (dmgBeforeHit && i + 1 == points && aim) {
        AttackInfo info;
        if (GenAttackInfo(aim, info)) so->SetAttackInfo(info);
        aim->AddIncShootObject(so);
        // Doomed already: let the scan pick another rather than waste shots.
        if (KillUponPotentialHit(aim) && target.get() == aim) target = nullptr;
      }
    }

    // An unlimited clip (-1) counts on down and never reaches 0.
    currentClip -= 1;
    if (currentClip == 0) StartReload();
    // The delay already spent counts towards the cooldown: cooldown 1 with delay 0.3 waits 0.7
    // more. With both at 0.5 the rest would be 0, so the minimum gap makes the period 0.55.
    co_await WaitSeconds(std::max(kMinVolleyGap, cooldown - shootDelay));
  }
}

// The clip stays at 0 during the wait, which is what holds the firing loops. clipSize is read
// afterwards, so a size changed during the reload already counts.
Routine UnitTower::Reload() {
  lastReloadTime = static_cast<float>(Time::time());
  co_await WaitSeconds(reloadDuration);
  currentClip = clipSize;
}

// Needs no target: it pulses once per cooldown even when nobody is in range.
Routine UnitTower::AOERoutine() {
  for (;;) {
    if (!built || stunned) {
      co_await NextFrame();
      continue;
    }
    Overlap(transform().position(), effRange, maskTarget);
    // By index: a hit may run code that reads the list, and must not leave
    // this loop holding a stale iterator.
    for (size_t i = 0; i < overlap_.size(); ++i)
      if (Unit* unit = UnitOf(*overlap_[i])) ApplyEffect(unit);
    PlayFireAnimations();
    SpawnAtShootPoints(false);
    if (shootSound) AudioManager::PlaySound(shootSound, transform().position());
    co_await WaitSeconds(cooldown);
  }
}

Routine UnitTower::DirectionalAOERoutine() {
  for (;;) {
    Unit* t = target.get();
    if (!built || !t || !(glm::distance(t->GetTargetT()->position(), transform().position()) < effRange) ||
        !targetInLOS || stunned || currentClip == 0) {
      co_await NextFrame();
      continue;
    }
    // Directions are measured from the turret when there is one, but the range is still measured
    // from the tower's own position.
    Object* turret = turretObject.get();
    const glm::vec3 origin = turret ? turret->transform().position() : transform().position();
    const glm::quat aim = TowerLookRotation(t->GetTargetT()->position() - origin);
    // The cone angle is the full width: 60 accepts directions less than 30 degrees away from the
    // aim.
    const float halfCone = aoeConeAngle * 0.5f;
    Overlap(transform().position(), effRange, maskTarget);
    for (size_t i = 0; i < overlap_.size(); ++i) {
      Collider* c = overlap_[i];
      if (!WithinAngle(aim, TowerLookRotation(c->transform().position() - origin), halfCone)) continue;
      if (Unit* unit = UnitOf(*c)) ApplyEffect(unit);
    }
    PlayFireAnimations();
    SpawnAtShootPoints(true);
    if (shootSound) AudioManager::PlaySound(shootSound, transform().position());
    currentClip -= 1;
    if (currentClip == 0) StartReload();
    co_await WaitSeconds(std::max(kMinVolleyGap, cooldown));
  }
}

Routine UnitTower::SupportRoutine() {
  buff.buffID = towerID;
  // The visuals follow the cooldown while the search below follows kSupportRescan, so they need a
  // routine of their own.
  if (shootObject.get()) supportVisualH_ = StartRoutine(SupportVisualRoutine(), "TowerSupportVisual");
  const uint32_t towerMask = LayerBit(LayerManager::LayerTower());
  for (;;) {
    if (!built) {
      // Under construction or upgrade: nothing is given until the tower
      // stands again, and then its (possibly new) buff is.
      UnBuffAll();
      while (!built) co_await NextFrame();
      ReBuffAll();
      continue;
    }
    // A stun only pauses the search; unlike construction, it does not make this routine take back
    // buffs already given.
    if (stunned) {
      co_await NextFrame();
      continue;
    }
    Overlap(transform().position(), effRange, towerMask);
    // Only the counts are compared. With 3 listed and 2 found, the list is pruned; with 3 listed
    // and 4 found, it is rebuilt and Buff is called on all of them, including those that already
    // had it.
    if (overlap_.size() < buffList.size()) {
      // A tower in the list is gone: sold or destroyed (and so pooled away
      // or freed). The others keep their order.
      std::erase_if(buffList, [](const Ref<UnitTower>& r) {
        const UnitTower* t = r.get();
        return !t || !t->object().activeInHierarchy();
      });
    } else if (overlap_.size() > buffList.size()) {
      buffList.clear();
      for (size_t i = 0; i < overlap_.size(); ++i)
        if (UnitTower* tower = overlap_[i]->GetComponent<UnitTower>()) {
          buffList.emplace_back(tower);
          tower->Buff(buff);
        }
    }
    co_await WaitSeconds(kSupportRescan);
  }
}

Routine UnitTower::SupportVisualRoutine() {
  for (;;) {
    if (!built) {
      co_await NextFrame();
      continue;
    }
    PlayFireAnimations();
    SpawnAtShootPoints(false);
    co_await WaitSeconds(cooldown);
  }
}

Routine UnitTower::ResourceRoutine() {
  for (;;) {
    if (!built || stunned) {
      co_await NextFrame();
      continue;
    }
    TowerLevelHooks& level = TowerLevelHooks::Current();
    // Until the level has started, the tower animates but pays nothing.
    if (level.IsStarted()) {
      // A copy, so that what the perks change does not pile up in incomes from one payment to the
      // next.
      std::vector<int> gain = incomes;
      ResourceGainPerks::Apply(gain, ResourceGainPerks::Source::Tower);
      level.GainResource(gain);
      // The list is moved into the event, so this must come after GainResource has read it.
      onGainResourceE.Raise(GainResourcePos{transform().position(), std::move(gain)});
    }
    PlayFireAnimations();
    SpawnAtShootPoints(false);
    co_await WaitSeconds(cooldown);
  }
}

Routine UnitTower::MineRoutine() {
  const float gridSize = BuildGrid::GetGridSize();
  if (mineEffect.get()) ObjectPoolManager::New(mineEffect.get(), 2);
  for (;;) {
    // The wait stands at the top so that each continue below passes through it; otherwise a
    // stunned or untouched mine would loop without ever yielding.
    co_await WaitSeconds(kMineProbe);
    if (!built || stunned) continue;
    const glm::vec3 pos = transform().position();
    // Only the trigger uses half a grid cell: with a cell of 2, a creep within 1 sets the mine
    // off, and the blast then reaches out to effRange.
    Overlap(pos, gridSize * 0.5f, maskTarget);
    if (overlap_.empty()) continue;
    if (shootSound) AudioManager::PlaySound(shootSound, pos);
    if (mineEffect.get()) ObjectPoolManager::Spawn(mineEffect.get(), pos, glm::quat(1, 0, 0, 0));
    // Replaces the trigger's hits with those of the full blast.
    Overlap(pos, effRange, maskTarget);
    for (size_t i = 0; i < overlap_.size(); ++i)
      if (Unit* unit = UnitOf(*overlap_[i])) ApplyEffect(unit, 1.0f);
    // Listeners are told while the object is still active, then it is switched off and the routine
    // ends.
    if (mineOneOff) {
      onDestroyE.Raise(*this);
      object().SetActive(false);
      co_return;
    }
    // A lasting mine rearms after the cooldown plus one probe: with cooldown 1, it looks again
    // after 1.1 seconds.
    co_await WaitSeconds(cooldown);
  }
}

}  // namespace rd
