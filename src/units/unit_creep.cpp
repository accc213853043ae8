#include "units/unit_creep.h"

#include <algorithm>
#include <string>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "level/services/audio_manager.h"
#include "level/services/effect_overlay.h"
#include "level/services/global_stats_modifier.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_gain_perks.h"
#include "level/services/resource_manager.h"
#include "paths/build_grid.h"
#include "paths/path_finder_td.h"
#include "paths/path_section.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "platform/animation/animation.h"
#include "platform/audio/audio.h"
#include "platform/content/asset_fields.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "units/creep_route_finder.h"
#include "units/creep_spawn_hooks.h"

namespace rd {

RD_REGISTER_COMPONENT(UnitCreep)

RD_STATIC_EVENT(Event<int>, UnitCreep::onScoreE);
RD_STATIC_EVENT(Event<int>, UnitCreep::onScoreDeductLifeE);
RD_STATIC_EVENT(Event<int>, UnitCreep::onPlayerScoreE);
RD_STATIC_EVENT(Event<const GainResourcePos&>, UnitCreep::onGainResourceE);
RD_LEVEL_STATIC(int, UnitCreep::nextUnitID_, 0);

namespace {

// A point closer than this is reached; world units.
constexpr float kReachDistance = 0.15f;
// Chained paths followed within one step before the creep gives up until the
// next: a loop of paths without sections would otherwise never end the step.
// No designed chain is anywhere near this long.
constexpr int kMaxPathHops = 32;
constexpr int kSpawnLayer = 1;
constexpr int kMoveLayer = 0;
constexpr int kReactionLayer = 3;  // hit, death and score
constexpr int kAttackLayer = 5;
constexpr int kIdleLayer = -1;

float FrameTime() { return Time::deltaTime(); }

// The rotation whose forward (+z) points along `dir`, y kept up; the same
// convention as Transform::LookAt.
glm::quat LookRotation(glm::vec3 dir) {
  const glm::vec3 flat(dir.x, 0, dir.z);
  // Straight up or down: keep the heading, the rotation would be undefined.
  if (glm::dot(flat, flat) < 1e-12f) return glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 0, 1));
  return glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0, 1, 0));
}

}  // namespace

void UnitCreep::Describe(Fields<UnitCreep>& f) {
  f.Inherit<Unit>();
  f.Add("unitID", &UnitCreep::unitID);
  f.Add("waveID", &UnitCreep::waveID);
  f.Add("distanceMoved", &UnitCreep::distanceMoved);
  f.Add("lastPosition", &UnitCreep::lastPosition);
  f.Add("moveSpeed", &UnitCreep::moveSpeed);
  f.Add("flying", &UnitCreep::flying);
  f.Add("flightHeightOffset", &UnitCreep::flightHeightOffset);
  f.Add("value", &UnitCreep::value);
  f.Add("valueMin", &UnitCreep::valueMin);
  f.Add("valueMax", &UnitCreep::valueMax);
  f.Add("scoreValue", &UnitCreep::scoreValue);
  f.Add("scoreCost", &UnitCreep::scoreCost);
  f.Add("lifeCost", &UnitCreep::lifeCost);
  f.Add("spawnEffect", &UnitCreep::spawnEffect);
  f.Add("deadEffect", &UnitCreep::deadEffect);
  f.Add("scoreEffect", &UnitCreep::scoreEffect);
  f.Add("animationBody", &UnitCreep::animationBody);
  f.Add("animationSpawn", &UnitCreep::animationSpawn);
  f.Add("animationMove", &UnitCreep::animationMove);
  f.Add("animationHit", &UnitCreep::animationHit);
  f.Add("animationDead", &UnitCreep::animationDead);
  f.Add("animationScore", &UnitCreep::animationScore);
  f.Add("animationAttack", &UnitCreep::animationAttack);
  f.Add("animationIdle", &UnitCreep::animationIdle);
  f.Add("moveAnimationModifier", &UnitCreep::moveAnimationModifier);
  f.Add("audioSpawn", &UnitCreep::audioSpawn);
  f.Add("audioHit", &UnitCreep::audioHit);
  f.Add("audioDead", &UnitCreep::audioDead);
  f.Add("audioScore", &UnitCreep::audioScore);
  f.Add("dynamicOffset", &UnitCreep::dynamicOffset);
  f.Add("pathLooping", &UnitCreep::pathLooping);
  f.Add("spawnUponDestroyed", &UnitCreep::spawnUponDestroyed);
  f.Add("spawnNumber", &UnitCreep::spawnNumber);
  f.Add("stopForSpawnAnimation", &UnitCreep::stopForSpawnAnimation);
  f.Add("subPath", &UnitCreep::subPath);
  f.Add("currentPathID", &UnitCreep::currentPathID);
  f.Add("subWPCounter", &UnitCreep::subWPCounter);
  f.Add("rotateSpeed", &UnitCreep::rotateSpeed);
  f.Add("currentHitAnimationID", &UnitCreep::currentHitAnimationID);
  f.Add("activeBuffList", &UnitCreep::activeBuffList);
}

// ---- lifecycle ---------------------------------------------------------------

void UnitCreep::OnCreate() {
  // The subclass is known before the unit core prepares HP and shield, so
  // the creep factors apply from the first figures on.
  SetSubClassInt(this);
  Unit::OnCreate();
  // No attack component exists yet; a creep attack sets this when it does.
  unitCreepAttack = nullptr;

  if (!GetComponent<Collider>()) {
    auto* sphere = object().AddComponent<SphereCollider>();
    sphere->radius = 0.25f;
    sphere->center = glm::vec3(0);
    sphere->Refresh();
  }

  if (Object* body = animationBody.get()) {
    aniBody = body->GetComponent<Animation>();
    if (!aniBody) aniBody = body->AddComponent<Animation>();
    for (const std::string& c : animationSpawn) RegisterClip(c, kSpawnLayer, WrapMode::Once);
    for (const std::string& c : animationMove) RegisterClip(c, kMoveLayer, WrapMode::Loop);
    for (const std::string& c : animationHit) RegisterClip(c, kReactionLayer, WrapMode::Once);
    for (const std::string& c : animationDead) RegisterClip(c, kReactionLayer, WrapMode::Once);
    for (const std::string& c : animationScore) RegisterClip(c, kReactionLayer, WrapMode::Once);
  }

  // Non-cumulative: many creeps share the effects, five spares each suffice.
  if (Object* e = spawnEffect.get()) ObjectPoolManager::New(e, 5, false);
  if (Object* e = deadEffect.get()) ObjectPoolManager::New(e, 5, false);
  if (Object* e = scoreEffect.get()) ObjectPoolManager::New(e, 5, false);

  designed_.fullHPDefault = HPAttribute.fullHPDefault;
  designed_.fullShieldDefault = HPAttribute.fullShieldDefault;
  designed_.moveSpeed = moveSpeed;
  designed_.currentMoveSpd = currentMoveSpd;
  designed_.lifeCost = lifeCost;
  designed_.scoreCost = scoreCost;
  designed_.scoreValue = scoreValue;
  designed_.pathLooping = pathLooping;
  designed_.value = value;
  designed_.valueMin = valueMin;
  designed_.valueMax = valueMax;
}

void UnitCreep::OnActivate() { ResetToTemplate(); }

void UnitCreep::ResetToTemplate() {
  ++life_;
  HPAttribute.fullHPDefault = designed_.fullHPDefault;
  HPAttribute.fullShieldDefault = designed_.fullShieldDefault;
  moveSpeed = designed_.moveSpeed;
  currentMoveSpd = designed_.currentMoveSpd;
  lifeCost = designed_.lifeCost;
  scoreCost = designed_.scoreCost;
  scoreValue = designed_.scoreValue;
  pathLooping = designed_.pathLooping;
  // Assignments, not copies: the lists keep their storage from life to life.
  value.assign(designed_.value.begin(), designed_.value.end());
  valueMin.assign(designed_.valueMin.begin(), designed_.valueMin.end());
  valueMax.assign(designed_.valueMax.begin(), designed_.valueMax.end());
  // What a buff's attack part multiplied is restored with the attack itself
  // once creeps have one; the regen routines end when they miss their buff.
  activeBuffList.clear();
  dmgReducMod = 0;
  dmgReducVal = 0;
  incShootObj.clear();
  distanceMoved = 0;
  paid_ = false;
  unspawning_ = false;
}

void UnitCreep::OnFirstFrame() {
  object().SetLayer(flying ? LayerManager::LayerCreepF() : LayerManager::LayerCreep());
  Unit::OnFirstFrame();
}

void UnitCreep::Init(PathTD* p, int uID, int wID) {
  // Normally taken on creation; a creep initialised before it ever ran
  // takes them here.
  thisT = &transform();
  thisObj = &object();
  Unit::Init();
  ++life_;
  paid_ = false;
  unspawning_ = false;
  distanceMoved = 0;
  for (RoutineHandle* h : {&startMovingH_, &armorReducH_}) {
    if (h->valid()) StopRoutine(*h);
    *h = RoutineHandle();
  }

  wpCounter = 0;
  currentPS = nullptr;
  unitID = uID;
  waveID = wID;
  path = p;
  wpMode = false;
  subPath.clear();
  subWPCounter = 0;
  walkIndex_ = -1;

  if (flying) thisT->Translate(glm::vec3(0, flightHeightOffset, 0));

  if (Animation* ani = aniBody.get()) {
    const float speed =
        std::max(moveSpeed * GlobalStatsModifier::CreepMoveSpd, currentMoveSpd) * moveAnimationModifier;
    for (const std::string& c : animationMove)
      if (AnimationState* s = ani->GetState(c)) s->speed = speed;
  }

  dynamicOffset = glm::vec3(0);
  if (p && p->dynamicWP > 0) {
    const float x = Random::Range(-p->dynamicWP, p->dynamicWP);
    const float z = Random::Range(-p->dynamicWP, p->dynamicWP);
    dynamicOffset = glm::vec3(x, 0, z);
    thisT->Translate(dynamicOffset);
  }

  if (Object* e = spawnEffect.get()) ObjectPoolManager::Spawn(e, thisT->position(), glm::quat(1, 0, 0, 0));

  const float t = PlaySpawn();
  if (object().activeInHierarchy())
    startMovingH_ = StartRoutine(StartMovingRoutine(stopForSpawnAnimation ? t : 0, life_), "CreepStartMoving");

  lastPosition = thisT->position();
}

Routine UnitCreep::StartMovingRoutine(float delay, uint32_t life) {
  co_await WaitSeconds(delay);
  if (life != life_) co_return;
  if (!stopMoving) currentMoveSpd = moveSpeed * GlobalStatsModifier::CreepMoveSpd;
  PlayMove();
}

void UnitCreep::InitValue(int rscCount) {
  const auto n = static_cast<size_t>(std::max(0, rscCount));
  if (value.size() != n) value.resize(n, 0);
  valueMin.resize(n, 0);
  valueMax.resize(n, 0);
}

// ---- walking -----------------------------------------------------------------

void UnitCreep::OnFrame() {
  if (!stunned && !dead) {
    if (wpMode) {
      StepWaypoints();
    } else {
      StepPath();
    }
  }
  const glm::vec3 pos = thisT->position();
  distanceMoved += glm::length(pos - lastPosition);
  lastPosition = pos;
}

void UnitCreep::StepWaypoints() {
  if (wpCounter >= static_cast<int>(wp.size())) {
    if (!scored) Score();
    return;
  }
  if (MoveToPoint(wp[static_cast<size_t>(wpCounter)])) wpCounter += 1;
}

bool UnitCreep::EnterSection() {
  for (int hop = 0; hop < kMaxPathHops; ++hop) {
    PathTD* p = path.get();
    if (!p) return false;
    std::vector<PathSection>& sections = p->GetPath();
    if (wpCounter < static_cast<int>(sections.size())) {
      currentPS = &sections[static_cast<size_t>(wpCounter)];
      // Copy-assigned into the storage of the previous section, so walking
      // on allocates only when a route is longer than any before it.
      subPath = currentPS->GetSectionPath();
      currentPathID = currentPS->GetPathID();
      subWPCounter = 0;
      walkIndex_ = -1;
      stranded_ = false;
      return true;
    }
    if (PathTD* next = p->GetNextPath()) {
      path = next;
      wpCounter = 0;
      continue;
    }
    if (!scored) Score();
    return false;
  }
  return false;
}

void UnitCreep::StepPath() {
  if (!currentPS && !EnterSection()) return;
  // A looping creep scored and warped inside EnterSection has no section.
  if (!currentPS) return;

  if (currentPathID != currentPS->GetPathID()) {
    currentPathID = currentPS->GetPathID();
    if (subPath.empty() && !stranded_) {
      // Nothing walked on this platform yet (its first route arrived while
      // the creep waited at the edge): the platform's route is the route.
      subPath = currentPS->GetSectionPath();
      subWPCounter = 0;
      walkIndex_ = -1;
    } else {
      RequestRoute();
    }
  }

  // No route yet, or an empty answer: wait on the spot.
  if (subPath.empty()) return;
  const int count = static_cast<int>(subPath.size());
  if (!MoveToPoint(WalkPoint(std::min(count - 1, subWPCounter)))) return;

  // A flyer crosses a platform straight over its entry point.
  if (flying && subWPCounter == 0) {
    subWPCounter = count;
  } else {
    subWPCounter += 1;
  }
  if (subWPCounter >= count) {
    currentPS = nullptr;
    wpCounter += 1;
  }
}

glm::vec3 UnitCreep::WalkPoint(int index) {
  if (index != walkIndex_ || subPath.data() != walkFrom_ || static_cast<int>(subPath.size()) != walkCount_) {
    walkPoint_ = subPath[static_cast<size_t>(index)];
    walkIndex_ = index;
    walkFrom_ = subPath.data();
    walkCount_ = static_cast<int>(subPath.size());
  }
  return walkPoint_;
}

void UnitCreep::RequestRoute() {
  PlatformTD* platform = currentPS->platform.get();
  if (!platform) return;
  const glm::vec3 from = thisT->position() + thisT->forward() * BuildGrid::GetGridSize();
  if (!subPath.empty()) routeGoal_ = subPath.back();
  const glm::vec3 goal = routeGoal_;
  const uint32_t ticket = ++routeTicket_;
  const uint32_t life = life_;
  const PathSection* section = currentPS;
  if (!CreepRouteFinder::Current()) {
    // The level's own finder: the callback carries the ticket, so an older
    // question's answer is dropped there; life and section are checked on
    // arrival.
    routeLife_ = life;
    routeSection_ = section;
    PathFinderTD::GetPath(from, goal, platform->GetNodeGraph(),
                          PathCallback::To<&UnitCreep::OnPathFinderAnswer, &UnitCreep::routeTicket_>(this));
    return;
  }
  Ref<UnitCreep> self(this);
  // An answer for a dead creep, a later life, another section or an older
  // question is dropped.
  CreepRouteFinder::Request(from, goal, platform->GetNodeGraph(),
                            [self, ticket, life, section](const std::vector<glm::vec3>& route) {
                              UnitCreep* c = self.get();
                              if (!c || c->life_ != life || c->routeTicket_ != ticket || c->currentPS != section)
                                return;
                              c->OnRouteFound(route);
                            });
}

void UnitCreep::OnPathFinderAnswer(const std::vector<glm::vec3>& route) {
  if (life_ != routeLife_ || currentPS != routeSection_) return;
  OnRouteFound(route);
}

void UnitCreep::OnRouteFound(const std::vector<glm::vec3>& route) {
  subPath = route;
  stranded_ = route.empty();
  subWPCounter = 0;
  walkIndex_ = -1;
  // The rule reads "each near point i, or i + 1 when that is near too, the
  // last one winning", which always lands on the last near point: searched
  // from the end.
  const float grid = BuildGrid::GetGridSize();
  const glm::vec3 pos = thisT->position();
  for (size_t i = subPath.size(); i-- > 0;) {
    if (glm::distance(subPath[i], pos) < grid) {
      subWPCounter = static_cast<int>(i);
      break;
    }
  }
}

glm::vec3 UnitCreep::Raised(glm::vec3 p) const {
  if (flying) p.y += flightHeightOffset;
  return p;
}

bool UnitCreep::MoveToPoint(glm::vec3 point) {
  const glm::vec3 target = Raised(point + dynamicOffset);
  const glm::vec3 pos = thisT->position();
  const glm::vec3 delta = target - pos;
  const float d = glm::length(delta);
  if (d < kReachDistance) return true;
  if (currentMoveSpd <= 0) return false;

  const float dt = FrameTime();
  const glm::vec3 dir = delta / d;
  const glm::vec3 next = pos + dir * std::min(d, currentMoveSpd * dt * slowModifier);
  if (glm::dot(dir, facingDir_) < 0.999999f) {
    facingDir_ = dir;
    facingRot_ = LookRotation(dir);
  }
  const glm::quat current = thisT->rotation();
  // Within a twentieth of a degree the turn is done: the interpolation would
  // only creep closer for ever. The last bit is snapped once, and a creep
  // facing its way only moves.
  const float alignment = std::abs(glm::dot(current, facingRot_));
  if (alignment >= 1 - 1e-7f) {
    thisT->SetPosition(next);
  } else if (alignment >= 1 - 1e-6f) {
    thisT->SetPositionAndRotation(next, facingRot_);
  } else {
    thisT->SetPositionAndRotation(next, glm::slerp(current, facingRot_, std::clamp(rotateSpd * dt, 0.0f, 1.0f)));
  }
  return false;
}

// ---- the end of the path -------------------------------------------------------

void UnitCreep::Score() {
  if (scored || dead) return;
  if (pathLooping) {
    WarpBackToSpawnPoint();
    onScoreE.Raise(-1);
  } else {
    scored = true;
    const glm::vec3 pos = thisT->position();
    if (Object* e = scoreEffect.get()) ObjectPoolManager::Spawn(e, pos, glm::quat(1, 0, 0, 0));
    UnspawnAfter(PlayScore());
    onScoreE.Raise(waveID);
  }
  onScoreDeductLifeE.Raise(lifeCost);
  onPlayerScoreE.Raise(-scoreCost);
}

void UnitCreep::WarpBackToSpawnPoint() {
  const PathTD* p = path.get();
  const Object* first = p && !p->waypoints.empty() ? p->waypoints[0].get() : nullptr;
  if (first) {
    thisT->SetPositionAndRotation(Raised(first->transform().position() + dynamicOffset), first->transform().rotation());
  } else if (!wp.empty()) {
    const glm::vec3 start = Raised(wp[0] + dynamicOffset);
    thisT->SetPosition(start);
    if (wp.size() > 1) thisT->LookAt(Raised(wp[1] + dynamicOffset));
  }
  // The warp is no walk: the distance for targeting counts on from here.
  lastPosition = thisT->position();
  wpCounter = 0;
  currentPS = nullptr;
}

void UnitCreep::UnspawnAfter(float delay) {
  if (unspawning_) return;
  unspawning_ = true;
  if (object().activeInHierarchy()) {
    StartRoutine(UnspawnRoutine(delay, life_), "CreepUnspawn");
  } else {
    ObjectPoolManager::Unspawn(&object());
  }
}

Routine UnitCreep::UnspawnRoutine(float delay, uint32_t life) {
  co_await WaitSeconds(delay);
  if (life != life_) co_return;
  ObjectPoolManager::Unspawn(&object());
}

// ---- death ---------------------------------------------------------------------

void UnitCreep::Dead() {
  if (paid_ || scored) return;
  paid_ = true;
  dead = true;
  const glm::vec3 pos = thisT->position();

  onPlayerScoreE.Raise(scoreValue);

  std::vector<int> reward(valueMin.size());
  for (size_t i = 0; i < valueMin.size(); ++i) {
    const int hi = i < valueMax.size() ? valueMax[i] : valueMin[i];
    reward[i] = Random::Range(valueMin[i], hi);
  }
  ResourceGainPerks::Apply(reward, ResourceGainPerks::Source::Creep);
  for (int r : reward)
    if (r != 0) [[maybe_unused]] EffectOverlay text(pos, std::to_string(r), EffectOverlay::kResourceGain);
  // The units' floor is below the game controller's facade, so the gain
  // goes to the resource records directly, as the facade would pass it on.
  ResourceManager::GainResource(reward);
  onGainResourceE.Raise(GainResourcePos{pos, value});

  if (Object* e = deadEffect.get()) ObjectPoolManager::Spawn(e, pos, glm::quat(1, 0, 0, 0));
  UnspawnAfter(PlayDead());

  Split();
}

void UnitCreep::Split() {
  Object* tmpl = spawnUponDestroyed.get();
  if (!tmpl || spawnNumber <= 0) return;
  CreepSpawnHooks* hooks = CreepSpawnHooks::Current();
  if (hooks) hooks->AddActiveUnit(waveID, spawnNumber);

  RouteState route{wpMode, wp, wpCounter, currentPS, subPath, currentPathID, subWPCounter};
  const float half = BuildGrid::GetGridSize() / 2;
  const glm::vec3 pos = thisT->position();
  const glm::quat rot = thisT->rotation();
  PathTD* p = path.get();
  for (int i = 0; i < spawnNumber; ++i) {
    const float x = Random::Range(-half, half);
    const float z = Random::Range(-half, half);
    Object* o = ObjectPoolManager::Spawn(tmpl, pos + glm::vec3(x, 0, z), rot);
    UnitCreep* child = o ? o->GetComponent<UnitCreep>() : nullptr;
    if (!child) continue;
    child->Init(p, hooks ? hooks->NewUnitID() : nextUnitID_++, waveID);
    child->StartRoutine(child->TakeOverRoute(route, child->life_), "CreepTakeOverRoute");
  }
}

Routine UnitCreep::TakeOverRoute(RouteState route, uint32_t life) {
  // One frame later, after the child's own first steps set it up on the
  // path's start.
  co_await NextFrame();
  if (life != life_) co_return;
  wpMode = route.wpMode;
  wp = std::move(route.wp);
  wpCounter = route.wpCounter;
  currentPS = route.currentPS;
  subPath = std::move(route.subPath);
  currentPathID = route.currentPathID;
  subWPCounter = route.subWPCounter;
  walkIndex_ = -1;
}

// ---- buffs and abilities ---------------------------------------------------------

void UnitCreep::Buff(const BuffStat& b) {
  if (std::find(activeBuffList.begin(), activeBuffList.end(), b) != activeBuffList.end()) return;
  activeBuffList.push_back(b);
  // The attack part (damage, range, cooldown) applies once creeps carry an
  // attack; unitCreepAttack stays null until then.
  if (b.regenHP > 0 && object().activeInHierarchy()) StartRoutine(RegenRoutine(b, life_), "CreepRegen");
}

Routine UnitCreep::RegenRoutine(BuffStat buff, uint32_t life) {
  while (life == life_ && std::find(activeBuffList.begin(), activeBuffList.end(), buff) != activeBuffList.end()) {
    GainHP(buff.regenHP * FrameTime());
    co_await NextFrame();
  }
}

void UnitCreep::UnBuff(int buffID) {
  auto it = std::find_if(activeBuffList.begin(), activeBuffList.end(),
                         [buffID](const BuffStat& b) { return b.buffID == buffID; });
  if (it == activeBuffList.end()) return;
  activeBuffList.erase(it);
}

void UnitCreep::AbilityArmorReduc(float val, _ModifierType modType, float duration) {
  if (modType == _ModifierType::value) {
    dmgReducVal = val;
  } else {
    dmgReducMod = val;
  }
  // One expiry for both figures: the latest reduction's duration decides, so
  // an earlier, shorter one cannot lift a fresh one early.
  if (armorReducH_.valid()) StopRoutine(armorReducH_);
  armorReducH_ = RoutineHandle();
  if (object().activeInHierarchy()) armorReducH_ = StartRoutine(ArmorReducRoutine(duration, life_), "CreepArmorReduc");
}

Routine UnitCreep::ArmorReducRoutine(float duration, uint32_t life) {
  co_await WaitSeconds(duration);
  if (life != life_) co_return;
  dmgReducVal = 0;
  dmgReducMod = 0;
}

// ---- animation and sound -----------------------------------------------------------

void UnitCreep::RegisterClip(const std::string& name, int layer, WrapMode wrapMode) {
  Animation* ani = aniBody.get();
  if (!ani) return;
  AnimationState* s = ani->GetState(name);
  if (!s) {
    Log::Write("creep " + object().DebugName() + ": clip \"" + name + "\" is not on the Animation of " +
               ani->object().DebugName() + "; it will not play");
    return;
  }
  s->layer = layer;
  s->wrapMode = wrapMode;
}

int UnitCreep::PickClip(size_t count) {
  if (count == 0) return -1;
  // The last clip is picked only when it is the only one: designers list
  // the rare variant last.
  return Random::Range(0, static_cast<int>(count) - 1);
}

float UnitCreep::PlaySpawn() {
  float length = 0;
  Animation* ani = aniBody.get();
  if (ani && !animationSpawn.empty()) {
    const std::string& c = animationSpawn[static_cast<size_t>(PickClip(animationSpawn.size()))];
    ani->CrossFade(c);
    length = ani->GetClipLength(c);
  }
  if (audioSpawn) AudioManager::PlaySound(audioSpawn, thisT->position());
  return length;
}

void UnitCreep::PlayHit() {
  Animation* ani = aniBody.get();
  if (ani && !animationHit.empty()) {
    if (currentHitAnimationID >= 0 && currentHitAnimationID < static_cast<int>(animationHit.size()))
      ani->Stop(animationHit[static_cast<size_t>(currentHitAnimationID)]);
    currentHitAnimationID = PickClip(animationHit.size());
    ani->CrossFade(animationHit[static_cast<size_t>(currentHitAnimationID)]);
  }
  if (audioHit) AudioManager::PlaySound(audioHit, thisT->position());
}

float UnitCreep::PlayDead() {
  float length = 0;
  if (Animation* ani = aniBody.get()) {
    ani->Stop();
    int index = -1;
    if (designatedDeathAni >= 0) {
      if (designatedDeathAni < static_cast<int>(animationDead.size())) index = designatedDeathAni;
    } else {
      index = PickClip(animationDead.size());
    }
    if (index >= 0) {
      const std::string& c = animationDead[static_cast<size_t>(index)];
      ani->CrossFade(c);
      length = ani->GetClipLength(c);
    }
  }
  if (audioDead) AudioManager::PlaySound(audioDead, thisT->position());
  return length;
}

float UnitCreep::PlayScore() {
  float length = 0;
  Animation* ani = aniBody.get();
  if (ani && !animationScore.empty()) {
    const std::string& c = animationScore[static_cast<size_t>(PickClip(animationScore.size()))];
    ani->CrossFade(c);
    length = ani->GetClipLength(c);
  }
  if (audioScore) {
    AudioManager::PlaySound(audioScore, thisT->position());
    length = std::max(length, static_cast<float>(audioScore->length));
  }
  return length;
}

void UnitCreep::PlayMove() {
  Animation* ani = aniBody.get();
  if (!ani || animationMove.empty()) return;
  ani->Play(animationMove[static_cast<size_t>(PickClip(animationMove.size()))]);
}

bool UnitCreep::PlayAttack() {
  Animation* ani = aniBody.get();
  if (!ani || animationAttack.empty()) return false;
  return ani->CrossFade(animationAttack[static_cast<size_t>(PickClip(animationAttack.size()))]);
}

void UnitCreep::StopAnimation() {
  Animation* ani = aniBody.get();
  if (!ani) return;
  ani->Stop();
  if (!animationIdle.empty()) ani->Play(animationIdle);
}

void UnitCreep::ResumeAnimation() {
  StopAnimation();
  PlayMove();
}

void UnitCreep::Stunned() {
  Animation* ani = aniBody.get();
  if (!ani) return;
  for (const std::string& c : animationMove) ani->Stop(c);
}

void UnitCreep::UpdateMoveAnimationSpeed() {
  Animation* ani = aniBody.get();
  if (!ani) return;
  const float speed = currentMoveSpd * slowModifier * moveAnimationModifier;
  for (const std::string& c : animationMove)
    if (AnimationState* s = ani->GetState(c)) s->speed = speed;
}

void UnitCreep::SetAttackAnimation(const std::string& clip) { SetAttackAnimation(std::vector<std::string>{clip}); }

void UnitCreep::SetAttackAnimation(const std::vector<std::string>& clips) {
  animationAttack = clips;
  Object* body = animationBody.get();
  if (!body) return;
  if (!aniBody) {
    aniBody = body->GetComponent<Animation>();
    if (!aniBody) aniBody = body->AddComponent<Animation>();
  }
  for (const std::string& c : animationAttack) {
    const AnimationState* s = aniBody->GetState(c);
    if (!s || s->layer != kAttackLayer) RegisterClip(c, kAttackLayer, WrapMode::Once);
  }
}

void UnitCreep::SetIdleAnimation(const std::string& clip) {
  animationIdle = clip;
  Object* body = animationBody.get();
  if (!body || clip.empty()) return;
  if (!aniBody) {
    aniBody = body->GetComponent<Animation>();
    if (!aniBody) aniBody = body->AddComponent<Animation>();
  }
  RegisterClip(clip, kIdleLayer, WrapMode::Loop);
}

}  // namespace rd
