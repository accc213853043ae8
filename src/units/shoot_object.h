// The visible carrier of an attack: a projectile that arcs onto its target,
// a missile that swerves out and homes in, a beam drawn for a moment, a
// manual shot flying straight ahead, or a pure visual effect. Towers and
// creep attacks take one from the object pool at a shoot point and fire it;
// it flies, decides when it has hit, spawns its hit effect and sound, hands
// the hit back to its source and returns itself to the pool, exactly once
// per firing however many paths ask for it.
//
// How much a hit does is the source's and the unit core's business
// (tower_hit.cpp, unit.h); this class only says what is passed and when. It
// keeps its target's list of incoming shots honest: a shot that lands,
// lands on terrain, times out or is fired again is taken off that list.
#pragma once

#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/component.h"
#include "platform/core/live_table.h"
#include "platform/core/routine.h"
#include "units/attack_info.h"

namespace rd {

struct AudioClip;
class LineRenderer;
class ParticleEmitter;
class TrailRenderer;
class Unit;
class UnitCreepAttack;
class UnitTower;

class ShootObject : public Component {
  RD_COMPONENT(ShootObject)
 public:
  enum class _ShootObjectType : int32_t { Projectile = 0, Missile = 1, Beam = 2, Effect = 3, FPS = 4 };

  // ---- designer fields (D) and state; defaults are a new shot's ----
  AttackInfo attInfo;        // the hit worked out at launch, when hasAttackInfo
  bool hasAttackInfo = false;
  _ShootObjectType type = _ShootObjectType::Projectile;  // D
  Ref<Unit> target;
  glm::vec3 targetPos{0};  // follows the target while it is active
  Ref<UnitTower> srcTower;
  UnitCreepAttack* srcCreep = nullptr;
  Ref<Object> shootPoint;  // a beam keeps following it
  bool hit = true;         // a spawned shot that is never fired does nothing
  Ref<LineRenderer> lineRenderer;  // D: draws a beam
  float beamLength = 1e30f;        // D: longest drawn beam, world units
  float duration = 0;              // D: beam time cap; a missile's boost timer
  bool continousDamage = false;    // D: a beam damages in 0.1 s ticks
  Ref<TrailRenderer> trail;        // D
  float trailDuration = 0;
  const AudioClip* hitAudio = nullptr;  // D
  Ref<Object> shootEffect;              // D
  Ref<Object> hitEffect;                // D
  float sizeThForHitEffectX = 1.5f;     // D
  Ref<Object> hitEffectX;               // D
  int pType = 1;                        // D: 1 particle system, 2 legacy emitter
  Ref<ParticleEmitter> pSystem;
  bool looping = false;
  float particleDuration = 0;
  bool FPSMode = false;  // D
  float damage = 0;
  int dmgType = 0;
  float speed = 10;           // D: world units per game second
  float maxShootRange = 10;   // D
  float maxShootAngle = 20;   // D: degrees
  bool missileInitialBoost = true;  // D
  float missileSpeedModifier = 1;

  static void Describe(Fields<ShootObject>& f);

  // ---- firing ----
  void Shoot(Unit* tgt, UnitTower* src, Object* sp);
  void Shoot(Unit* tgt, UnitTower* src) { Shoot(tgt, src, nullptr); }
  void Shoot(Unit* tgt, UnitCreepAttack* src, Object* sp);
  void Shoot(Unit* tgt, UnitCreepAttack* src) { Shoot(tgt, src, nullptr); }
  void Shoot(glm::vec3 tgtPos, UnitCreepAttack* src, Object* sp);
  void Shoot(glm::vec3 tgtPos, UnitCreepAttack* src) { Shoot(tgtPos, src, nullptr); }
  void Shoot(Unit* tgt);
  // The manual shot.
  void Shoot(float dmg, int dType);

  void SetAttackInfo(const AttackInfo& info);
  // Null when none is attached to this flight.
  const AttackInfo* GetAttackInfo() const { return hasAttackInfo ? &attInfo : nullptr; }

  // Resolves the hit now.
  void Hit();
  void ApplyEffect(const AttackInfo& info);
  // Returns the shot to the pool after its trail time, once per firing.
  void Unspawn();

 protected:
  void OnCreate() override;
  void OnActivate() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  Routine ProjectileRoutine();
  Routine MissileRoutine();
  Routine MissileBoost();
  Routine BeamRoutine();
  Routine BeamRoutineDamage(float T);
  Routine FPSRoutine();
  Routine SelfDestruct();
  Routine EffectRoutine();
  Routine UnspawnRoutine();
  // One frame of a flight's chase: follows the target while it is in play
  // (else the last point seen stays) and hits once within reach. The
  // distance left to targetPos.
  float CloseIn();
  // Takes the shot off its target's incoming list (when it is on it).
  void LeaveTarget();
  void BeginFiring();
  // Clears `hit` and starts the flight routine of the shot's type.
  void StartFlight();
  const Ref<Object>& HitEffectFor(const Unit* tgt) const;

  bool unspawning_ = false;  // the return to the pool is under way
};

}  // namespace rd

RD_ENUM_NAMES(rd::ShootObject::_ShootObjectType, "Projectile", "Missile", "Beam", "Effect", "FPS")
