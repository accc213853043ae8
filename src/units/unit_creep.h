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
//
// Lives. A pooled creep lives many times. Its designer figures (HP, shield,
// speed, costs, rewards) are taken from the template copy on creation and put
// back by ResetToTemplate, which runs on every activation, i.e. when the pool
// hands the instance out and before the spawn manager applies a sub-wave's
// overrides and calls Init. So no buff, armor reduction, incoming shot,
// override or distance of one life reaches the next, and the spawn manager
// needs no extra call (calling ResetToTemplate itself before its overrides
// is harmless). Every timed step of a life (start moving, unspawn, armor
// expiry, a split child's hand-over) checks the life it was started in, so a
// late one never acts on the next life, and the unspawn happens once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "platform/core/event.h"
#include "units/buff_stat.h"
#include "units/gain_resource_pos.h"
#include "units/modifier_type.h"
#include "units/unit.h"

namespace rd {

class Animation;
struct AudioClip;
enum class WrapMode : uint8_t;
class PathSection;
class UnitCreepAttack;

class UnitCreep : public Unit {
  RD_COMPONENT(UnitCreep)
 public:
  // ---- state and designer fields (D); defaults are a new creep's ----
  // What every step reads and writes comes first and together (132 bytes,
  // after the unit core's 32 at the end of Unit): with thousands of creeps a
  // step is bound by the cache lines it touches more than by its arithmetic,
  // so nothing the walk leaves alone sits between these.
  float distanceMoved = 0;  // world units travelled in this life
  glm::vec3 lastPosition{0};
  glm::vec3 dynamicOffset{0};  // lateral offset from the path, drawn once per life
  float flightHeightOffset = 3;   // D: world units above the path
  bool flying = false;            // D
  PathSection* currentPS = nullptr;   // section walked in path mode
  // Points of the current section. A step reads its size, not its storage
  // (see walkPoint_); code outside the walk that rewrites it in place at the
  // same size must also set subWPCounter.
  std::vector<glm::vec3> subPath;
  int subWPCounter = 0;               // next point of subPath
  int currentPathID = 0;              // tag of the section route subPath came from

 private:
  // The heading last turned toward and its rotation: a creep walking
  // straight asks for the same rotation every step, and building it costs
  // more than the move itself.
  glm::vec3 facingDir_{0};
  glm::quat facingRot_{1, 0, 0, 0};
  // The point of subPath walked to, copied when the creep takes it up so a
  // step reads no line of the list's own storage (one more cache miss per
  // creep per step). It stands for subPath[walkIndex_] while subPath's
  // storage and size are walkFrom_ and walkCount_; the walk's own rewrites
  // of subPath drop it (walkIndex_ = -1) outright.
  glm::vec3 walkPoint_{0};
  int walkIndex_ = -1;
  int walkCount_ = 0;
  const glm::vec3* walkFrom_ = nullptr;

 public:
  // Read by every step of a slowed creep's routine (UpdateMoveAnimationSpeed).
  Ref<Animation> aniBody;         // the Animation on animationBody

  float moveSpeed = 3;            // D: base speed, world units per game second
  int unitID = 0;  // given by the spawn manager
  int waveID = 0;  // wave the creep belongs to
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
  bool pathLooping = false;    // D: the end of the path leads back to its start
  Ref<Object> spawnUponDestroyed;  // D: creep template spawned on death
  int spawnNumber = 0;             // D: how many of them
  UnitCreepAttack* unitCreepAttack = nullptr;  // the attack on the same object, if any
  bool stopForSpawnAnimation = true;  // D: wait for the spawn clip before moving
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
  // A new life on `p` (null: waypoint mode over `wp`, or standing still).
  void Init(PathTD* p, int uID, int wID);
  // The designer figures of the template copy back, and every per-life
  // record (buffs, armor reduction, shots, distance, speed) cleared. Runs on
  // activation; see the header's note on lives.
  void ResetToTemplate();
  void InitValue(int rscCount);
  void SetMoveSpeed(float speed) { moveSpeed = speed; }
  void SetLifeCost(int cost) { lifeCost = cost; }
  void SetScoreCost(int cost) { scoreCost = cost; }
  void SetValue(const std::vector<int>& v) { value = v; }

  float GetDistanceMoved() const { return distanceMoved; }
  // One step toward `point` (plus the creep's lateral offset and, for a
  // flyer, its height); true, without moving, once within 0.15 world units.
  bool MoveToPoint(glm::vec3 point) override;
  // A re-route's answer: the new points of the current section, continuing
  // from the furthest of them that lies within one grid size of the creep.
  // An empty answer leaves it standing until the route changes again.
  void OnRouteFound(const std::vector<glm::vec3>& route);
  void OnPathFinderAnswer(const std::vector<glm::vec3>& route);

  // Called by the unit core once HP reaches 0; pays once per life, never
  // after the creep scored.
  void Dead();
  // Reaching the end of the path; once per life unless the path loops.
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
  void OnActivate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

 private:
  // The template's figures that a life may change (buffs, sub-wave
  // overrides, InitValue), as the creation step found them.
  struct Designed {
    float fullHPDefault = 0;
    float fullShieldDefault = 0;
    float moveSpeed = 0;
    float currentMoveSpd = 0;
    int lifeCost = 0;
    int scoreCost = 0;
    int scoreValue = 0;
    bool pathLooping = false;
    std::vector<int> value, valueMin, valueMax;
  };
  // What a split child takes over from its parent, one frame after birth.
  struct RouteState {
    bool wpMode = false;
    std::vector<glm::vec3> wp;
    int wpCounter = 0;
    PathSection* currentPS = nullptr;
    std::vector<glm::vec3> subPath;
    int currentPathID = 0;
    int subWPCounter = 0;
  };

  void StepWaypoints();
  void StepPath();
  // Picks the section at wpCounter, following chained paths past the end of
  // one; false when there is none to walk this step.
  bool EnterSection();
  void RequestRoute();
  void Split();
  void RegisterClip(const std::string& name, int layer, WrapMode wrapMode);
  // A uniform pick of 0 .. count-2 (0 for a single clip); -1 for none.
  static int PickClip(size_t count);
  glm::vec3 Raised(glm::vec3 p) const;
  // subPath[index], through walkPoint_.
  glm::vec3 WalkPoint(int index);

  // Back to the pool once, `delay` game seconds from now.
  void UnspawnAfter(float delay);
  Routine StartMovingRoutine(float delay, uint32_t life);
  Routine UnspawnRoutine(float delay, uint32_t life);
  Routine ArmorReducRoutine(float duration, uint32_t life);
  Routine RegenRoutine(BuffStat buff, uint32_t life);
  Routine TakeOverRoute(RouteState route, uint32_t life);

  Designed designed_;
  // Counts lives (Init and ResetToTemplate each start one); timed steps
  // carry the count they were started in.
  uint32_t life_ = 0;
  bool paid_ = false;        // Dead ran in this life
  bool unspawning_ = false;  // the unspawn of this life is on its way
  uint32_t routeTicket_ = 0;  // the re-route whose answer is awaited
  uint32_t routeLife_ = 0;                    // the life and section that asked it
  const PathSection* routeSection_ = nullptr;
  // Where the re-routes of this section lead: the last point of the route
  // walked before the first re-route. An empty answer empties subPath, and
  // the next re-route still needs the goal.
  glm::vec3 routeGoal_{0};
  bool stranded_ = false;  // the last re-route found no way; subPath is empty
  RoutineHandle startMovingH_;
  RoutineHandle armorReducH_;

  // Level static (level_statics.h): the ids split children take when no
  // spawn manager installed its hooks (a level without waves, a test).
  static int nextUnitID_;
};

}  // namespace rd
