// The enemy unit: a Unit that belongs to a wave and walks a path (waypoint
// mode over a plain point list, or path mode over a PathTD's sections,
// re-routing when a platform's route is replaced), costs the player life
// and score when it reaches the end (or laps a looping path), and pays score
// and a drawn reward when it dies, possibly splitting into children that
// continue its route. It plays its animations and positional sounds, takes
// support buffs and temporary armor reduction.
//
// It does not pick waves or paths (the spawn manager does, through Init and
// the Set* overrides), nor count waves: it tells the spawn manager about
// splits through CreepSpawnHooks, and everything else through its events.
#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/event.h"
#include "units/buff_stat.h"
#include "units/gain_resource_pos.h"
#include "units/modifier_type.h"
#include "units/unit.h"

namespace rd {

class Animation;
struct AudioClip;
class PathSection;
class UnitCreepAttack;

class UnitCreep : public Unit {
  RD_COMPONENT(UnitCreep)
 public:
  // ---- state and designer fields (D); defaults are a new creep's ----
  int unitID = 0;  // given by the spawn manager
  int waveID = 0;  // wave the creep belongs to
  float distanceMoved = 0;  // world units travelled in this life
  glm::vec3 lastPosition{0};

  float moveSpeed = 3;            // D: base speed, world units per game second
  bool flying = false;            // D
  float flightHeightOffset = 3;   // D: world units above the path
  std::vector<int> value = {0};   // D: nominal reward per resource kind (shown)
  std::vector<int> valueMin;      // D: per kind, the paid reward's lower bound
  std::vector<int> valueMax;      // D: per kind, its upper bound (excluded)
  int scoreValue = 1;             // D: score gained when killed
  int scoreCost = 0;              // D: score lost at the end
  int lifeCost = 1;               // D: life lost at the end
  Ref<Object> spawnEffect;        // D: effect templates, spawned through the pool
  Ref<Object> deadEffect;         // D
  Ref<Object> scoreEffect;        // D
  Ref<Object> animationBody;      // D: the object that carries the creep's Animation
  Ref<Animation> aniBody;         // the Animation on animationBody
  // D: clip names on aniBody's Animation, per situation.
  std::vector<std::string> animationSpawn;
  std::vector<std::string> animationMove;
  std::vector<std::string> animationHit;
  std::vector<std::string> animationDead;
  std::vector<std::string> animationScore;
  std::vector<std::string> animationAttack;  // set by the creep's attack
  std::string animationIdle;                 // set by the creep's attack
  float moveAnimationModifier = 1;  // D: move-clip speed per unit of move speed
  const AudioClip* audioSpawn = nullptr;  // D
  const AudioClip* audioHit = nullptr;    // D
  const AudioClip* audioDead = nullptr;   // D
  const AudioClip* audioScore = nullptr;  // D
  glm::vec3 dynamicOffset{0};  // lateral offset from the path, drawn once per life
  bool pathLooping = false;    // D: the end of the path leads back to its start
  Ref<Object> spawnUponDestroyed;  // D: creep template spawned on death
  int spawnNumber = 0;             // D: how many of them
  UnitCreepAttack* unitCreepAttack = nullptr;  // the attack on the same object, if any
  bool stopForSpawnAnimation = true;  // D: wait for the spawn clip before moving
  PathSection* currentPS = nullptr;   // section walked in path mode
  std::vector<glm::vec3> subPath;     // points of the current section
  int currentPathID = 0;              // tag of the section route subPath came from
  int subWPCounter = 0;               // next point of subPath
  float rotateSpeed = 5;              // D: carried; turning uses Unit::rotateSpd
  int currentHitAnimationID = 0;
  std::vector<BuffStat> activeBuffList;

  static void Describe(Fields<UnitCreep>& f);

  // ---- events (process statics, level_statics.h; a listener holds a Subscription) ----
  // Reached the end of its path: its wave id, -1 when the path loops.
  static Event<int> onScoreE;
  // Every time it reaches the end: its life cost.
  static Event<int> onScoreDeductLifeE;
  // A change of the player's score: +scoreValue when killed, -scoreCost at the end.
  static Event<int> onPlayerScoreE;
  // Killed: its position and its nominal reward.
  static Event<const GainResourcePos&> onGainResourceE;

  // ---- the spawn manager's calls ----
  using Unit::Init;  // HP, shield and status only, as every unit
  void Init(PathTD* p, int uID, int wID);
  void InitValue(int rscCount);
  void SetMoveSpeed(float speed) { moveSpeed = speed; }
  void SetLifeCost(int cost) { lifeCost = cost; }
  void SetScoreCost(int cost) { scoreCost = cost; }
  void SetValue(const std::vector<int>& v) { value = v; }

  float GetDistanceMoved() const { return distanceMoved; }
  bool MoveToPoint(glm::vec3 point) override;

  // Called by the unit core once HP reaches 0.
  void Dead();
  // Reaching the end of the path.
  void Score();
  void WarpBackToSpawnPoint();

  void Buff(const BuffStat& b);
  void UnBuff(int buffID);
  void AbilityArmorReduc(float val, _ModifierType modType, float duration);

  // ---- animation ----
  float PlaySpawn();  // clip length in game seconds, 0 without clips
  float PlayDead();
  float PlayScore();
  void PlayHit();
  void PlayMove();
  bool PlayAttack();
  void StopAnimation();
  void ResumeAnimation();
  void Stunned();
  void UpdateMoveAnimationSpeed();
  void SetAttackAnimation(const std::string& clip);
  void SetAttackAnimation(const std::vector<std::string>& clips);
  void SetIdleAnimation(const std::string& clip);

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;
};

}  // namespace rd
