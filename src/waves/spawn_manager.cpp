/*
 * Runs a level's creep waves from the player's request to the reward for a cleared wave. Waves
 * come designed from the scene, generated before play for a finite level, or generated one at a
 * time for an endless one. Spawn checks the gate isClearForSpawning and starts a mode routine or
 * the next wave; SpawnWave then starts a routine for each usable sub-wave and one that watches for
 * the last creep to be out. Deaths and scores come back as events that count creeps off until
 * ClearWave pays out. Routines and handlers share the wave lists, so they hold wave IDs across
 * waits and look the wave up again.
 */
#include "waves/spawn_manager.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "level/services/audio_manager.h"
#include "level/services/level_phase.h"
#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "level/services/resource_gain_perks.h"
#include "level/services/resource_manager.h"
#include "paths/path_td.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "units/unit_creep.h"
#include "waves/creep_list_prefab.h"

namespace rd {

// Before the level controller's first frame, which reads the wave count: a
// procedural finite level has its waves only once this one has run.
RD_REGISTER_COMPONENT_ORDERED(SpawnManager, -1)

RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveStartSpawnE);
// The payloads differ: onWaveSpawnedE and onWaveClearedE carry the zero-based wave ID,
// onClearForSpawningE the gate's value, onContinousWaveSkippedE the seconds that were still to
// wait, and onWaveClearedSkippedE the active creeps of the newest wave.
RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveSpawnedE);
RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveClearedE);
RD_STATIC_EVENT(Event<bool>, SpawnManager::onClearForSpawningE);
RD_STATIC_EVENT(Event<float>, SpawnManager::onContinousWaveSkippedE);
RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveClearedSkippedE);
RD_LEVEL_STATIC(Ref<SpawnManager>, SpawnManager::spawnManager);

namespace {

// Counts the waypoints that still exist, not the slots: three entries with one empty count as 2,
// which is just enough for CanSpawn.
int WaypointCount(const PathTD& path) {
  int n = 0;
  for (const Ref<Object>& wp : path.waypoints)
    if (wp) ++n;
  return n;
}

// The spawn point: the first waypoint that exists.
const Object* FirstWaypoint(const PathTD& path) {
  for (const Ref<Object>& wp : path.waypoints)
    if (const Object* o = wp.get()) return o;
  return nullptr;
}

std::string Quote(const std::string& name) { return "'" + name + "'"; }

// Generation truncates toward zero, as the figures are meant to be read.
int Trunc(float v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

// The strings are the names the fields are registered under, so they stay as spelled even where
// the spelling is odd. Running state such as currentWave and spawnedWaves is registered beside the
// designer's figures.
void SpawnManager::Describe(Fields<SpawnManager>& f) {
  f.Add("autoGenWave", &SpawnManager::autoGenWave);
  f.Add("spawnLimit", &SpawnManager::spawnLimit);
  f.Add("spawnMode", &SpawnManager::spawnMode);
  f.Add("pathLooing", &SpawnManager::pathLooing);
  f.Add("defaultPath", &SpawnManager::defaultPath);
  f.Add("waves", &SpawnManager::waves);
  f.Add("autoGenFiniteWaveCount", &SpawnManager::autoGenFiniteWaveCount);
  f.Add("isClearForSpawning", &SpawnManager::isClearForSpawning);
  f.Add("currentWave", &SpawnManager::currentWave);
  f.Add("timeLastSpawn", &SpawnManager::timeLastSpawn);
  f.Add("waitDuration", &SpawnManager::waitDuration);
  f.Add("totalSpawnCount", &SpawnManager::totalSpawnCount);
  f.Add("showDebugMessage", &SpawnManager::showDebugMessage);
  f.Add("spawnedWaves", &SpawnManager::spawnedWaves);
  f.Add("waveCD", &SpawnManager::waveCD);
  f.Add("waveCDDev", &SpawnManager::waveCDDev);
  f.Add("creepParameter", &SpawnManager::creepParameter);
  f.Add("creepList", &SpawnManager::creepList);
  f.Add("allPath", &SpawnManager::allPath);
  f.Add("infinitePrespawnCount", &SpawnManager::infinitePrespawnCount);
  f.Add("startHPSum", &SpawnManager::startHPSum);
  f.Add("HPIncrement", &SpawnManager::HPIncrement);
  f.Add("rscGain", &SpawnManager::rscGain);
  f.Add("rscInc", &SpawnManager::rscInc);
  f.Add("rscDev", &SpawnManager::rscDev);
  f.Add("unitCount", &SpawnManager::unitCount);
  f.Add("countIncrement", &SpawnManager::countIncrement);
  f.Add("countDevMod", &SpawnManager::countDevMod);
  f.Add("scoreValue", &SpawnManager::scoreValue);
  f.Add("scoreValueInc", &SpawnManager::scoreValueInc);
  f.Add("scoreValueDev", &SpawnManager::scoreValueDev);
  f.Add("subWaveCount", &SpawnManager::subWaveCount);
  f.Add("subWaveCountInc", &SpawnManager::subWaveCountInc);
  f.Add("maxSubWaveCount", &SpawnManager::maxSubWaveCount);
}

// ---- lifecycle -------------------------------------------------------------

void SpawnManager::OnCreate() {
  // The static queries and Spawn reach the manager through this reference, and answer with
  // defaults while it is empty. A manager created later takes the place of an earlier one.
  spawnManager = this;
  CreepSpawnHooks::Install(this);
}

void SpawnManager::OnDestroyed() { CreepSpawnHooks::Uninstall(this); }

// A death goes straight to the count; a score passes through OnSCheckIsWaveCleared first, which
// marks the wave as no longer clean and then counts the creep off in the same way.
void SpawnManager::OnActivate() {
  ListenWhileActive(Unit::onDeadE, &SpawnManager::OnCheckIsWaveCleared);
  ListenWhileActive(UnitCreep::onScoreE, &SpawnManager::OnSCheckIsWaveCleared);
}

// The order matters: the resource count comes first because the generator's lists and the creeps'
// values are sized by it, and the default path comes before InitAutoGenCreepPara, which falls back
// on it when allPath is empty.
void SpawnManager::OnFirstFrame() {
  rscCount_ = ResourceManager::GetResourceCount();

  if (!defaultPath) {
    if (Engine* engine = object().engine()) defaultPath = engine->FindComponent<PathTD>();
  }

  if (autoGenWave) {
    InitAutoGenCreepPara();
    // A finite generated level gets all its waves here, so their number is known from the start
    // and any waves set in the scene are dropped. An endless level generates each wave as it
    // starts.
    if (spawnLimit == _SpawnLimit::Finite) {
      waves.clear();
      for (int i = 0; i < autoGenFiniteWaveCount; ++i) {
        waves.push_back(GenerateWave(i));
        waves.back().InitUnitCountStats();
      }
    }
  } else {
    // Designed waves need their unit totals before play, since clearing compares against them.
    // Each usable template also gets its resource value set up and its pool stocked with the
    // sub-wave's count, so that work is not left to the first spawn.
    for (Wave& wave : waves) {
      wave.InitUnitCountStats();
      for (SubWave& sw : wave.subWaves) {
        Object* unit = sw.unit.get();
        UnitCreep* creep = unit ? unit->GetComponent<UnitCreep>() : nullptr;
        if (!creep) continue;
        creep->InitValue(rscCount_);
        ObjectPoolManager::New(unit, sw.count);
      }
    }
  }

  // Without any path the flag makes both SpawnFinite and SpawnEndless refuse every request, and
  // the detailed reports are left out because this one already explains the silence.
  if (!HasAnyPath()) {
    reportedNoPath_ = true;
    Log::Write(SceneFile() +
               ": SpawnManager defaultPath: expected a path, found none (it is unset and the scene has no "
               "PathTD); no wave will spawn");
    return;
  }
  if (autoGenWave) ReportGeneratorPaths();
  else ReportDesignedWaves();
}

// ---- reports ---------------------------------------------------------------

std::string SpawnManager::SceneFile() const {
  const Engine* engine = object().engine();
  if (!engine || engine->sceneName().empty()) return "(no scene file)";
  // Named from the content folder on, as the loader's own messages read:
  // short enough for a log line, and the folder says which content it was.
  std::filesystem::path root = const_cast<Engine*>(engine)->resources().root().lexically_normal();
  // A root ending in a slash has an empty last part, so the parent is taken to get the folder's
  // name. The root "game/content/" and the scene "level1" give "content/scenes/level1.json".
  if (root.filename().empty()) root = root.parent_path();
  return (root.filename() / "scenes" / (engine->sceneName() + ".json")).generic_string();
}

// Applies the same conditions as CanSpawn, but says which one failed. Each sub-wave is reported
// for its first fault only, and a default path that is too short is reported once however many
// sub-waves rely on it.
void SpawnManager::ReportDesignedWaves() {
  const std::string file = SceneFile();
  bool reportedDefault = false;
  for (size_t i = 0; i < waves.size(); ++i) {
    const std::string at = file + ": SpawnManager waves[" + std::to_string(i) + "]";
    if (waves[i].subWaves.empty()) {
      Log::Write(at + ".subWaves: expected one sub-wave or more, found none; the wave clears as soon as it starts");
      continue;
    }
    for (size_t j = 0; j < waves[i].subWaves.size(); ++j) {
      const SubWave& sw = waves[i].subWaves[j];
      const std::string sub = at + ".subWaves[" + std::to_string(j) + "]";
      const Object* unit = sw.unit.get();
      if (!unit) {
        Log::Write(sub + ".unit: expected a creep template, found none; the sub-wave is skipped");
        continue;
      }
      if (!unit->GetComponent<UnitCreep>()) {
        Log::Write(sub + ".unit: expected a creep template, found " + Quote(unit->name()) +
                   " without a UnitCreep; the sub-wave is skipped");
        continue;
      }
      if (sw.count < 1) {
        Log::Write(sub + ".count: expected 1 or more, found " + std::to_string(sw.count) +
                   "; the sub-wave is skipped");
        continue;
      }
      if (const PathTD* own = sw.path.get()) {
        if (WaypointCount(*own) < 2)
          Log::Write(sub + ".path: expected a path of two waypoints or more, found " + Quote(own->name()) + " with " +
                     std::to_string(WaypointCount(*own)) + "; the sub-wave is skipped");
      } else if (const PathTD* def = defaultPath.get(); def && WaypointCount(*def) < 2 && !reportedDefault) {
        reportedDefault = true;
        Log::Write(file + ": SpawnManager defaultPath: expected a path of two waypoints or more, found " +
                   Quote(def->name()) + " with " + std::to_string(WaypointCount(*def)) +
                   "; sub-waves without a path of their own are skipped");
      }
    }
  }
}

// Reported entries stay in allPath, so the indices PathAssignment hands out keep matching the list
// as the designer wrote it.
void SpawnManager::ReportGeneratorPaths() {
  const std::string file = SceneFile();
  for (size_t i = 0; i < allPath.size(); ++i) {
    const PathTD* p = allPath[i].get();
    if (p && WaypointCount(*p) >= 2) continue;
    Log::Write(file + ": SpawnManager allPath[" + std::to_string(i) + "]: expected a path of two waypoints or more, " +
               (p ? "found " + Quote(p->name()) + " with " + std::to_string(WaypointCount(*p)) : "found none") +
               "; sub-waves drawn on it are skipped");
  }
}

void SpawnManager::Debug(const std::string& line) const {
  if (showDebugMessage) Log::Write(line);
}

// ---- small helpers ---------------------------------------------------------

float SpawnManager::Now() const {
  const Engine* engine = object().engine();
  return engine ? static_cast<float>(engine->time().time) : 0.0f;
}

// The engine is searched once and the result kept, found or not, so asking every frame stays
// cheap. phase_ is a bare interface pointer; phaseHost_ is the same object seen as a component and
// decides whether the pointer may still be handed out.
LevelPhase* SpawnManager::Phase() {
  if (!phaseLooked_) {
    phaseLooked_ = true;
    if (const Engine* engine = object().engine()) {
      phase_ = LevelPhase::Find(*engine);
      phaseHost_ = dynamic_cast<Component*>(phase_);
    }
  }
  return phaseHost_ ? phase_ : nullptr;
}

// A level without a phase object counts as not ended, so waves can run there without a controller.
bool SpawnManager::LevelEnded() {
  const LevelPhase* phase = Phase();
  return phase && phase->HasEnded();
}

PathTD* SpawnManager::PathFor(const SubWave& subWave) const {
  if (PathTD* own = subWave.path.get()) return own;
  return defaultPath.get();
}

// Decides whether SpawnWave starts a routine for the sub-wave. Two waypoints are the least that
// make a route: one to appear at and one to walk to.
bool SpawnManager::CanSpawn(const SubWave& subWave) const {
  const Object* unit = subWave.unit.get();
  if (!unit || !unit->GetComponent<UnitCreep>() || subWave.count < 1) return false;
  const PathTD* path = PathFor(subWave);
  return path && WaypointCount(*path) >= 2;
}

// Asks only whether some path is set, not whether it is long enough. A path of one waypoint passes
// here and is turned down later by CanSpawn.
bool SpawnManager::HasAnyPath() const {
  if (defaultPath) return true;
  return std::any_of(allPath.begin(), allPath.end(), [](const Ref<PathTD>& p) { return static_cast<bool>(p); });
}

bool SpawnManager::Endless() const { return spawnLimit == _SpawnLimit::Infinite; }

// In a finite level the ID is the index into waves. In an endless one cleared waves are erased, so
// IDs and positions drift apart and the list is searched, newest first: with waves 3 and 5 left,
// ID 4 gives null. The pointer leads into the list, so look it up again after anything that may
// add or remove a wave.
const Wave* SpawnManager::FindWave(int waveID) const {
  if (Endless()) {
    for (auto it = spawnedWaves.rbegin(); it != spawnedWaves.rend(); ++it)
      if (it->waveID == waveID) return &*it;
    return nullptr;
  }
  if (waveID < 0 || waveID >= static_cast<int>(waves.size())) return nullptr;
  return &waves[static_cast<size_t>(waveID)];
}

Wave* SpawnManager::LiveWave(int waveID) { return const_cast<Wave*>(FindWave(waveID)); }

// ---- starting waves --------------------------------------------------------

bool SpawnManager::Spawn() {
  // True means the request was accepted, not that creeps appeared: a wave whose sub-waves are all
  // skipped still counts as started.
  SpawnManager* sm = spawnManager.get();
  if (!sm) return false;
  // A level controller made after the last look (tests build levels in
  // either order) is found at the player's next request, not every frame.
  if (!sm->phaseHost_) sm->phaseLooked_ = false;
  return sm->autoGenWave && sm->Endless() ? sm->SpawnEndless() : sm->SpawnFinite();
}

bool SpawnManager::SpawnFinite() {
  if (!isClearForSpawning || LevelEnded() || reportedNoPath_) {
    Log::Write("SpawnManager is not ready to spawn next wave");
    return false;
  }
  // Keeps currentWave a valid index for what follows; StartOrSkip and the routines it starts read
  // waves[currentWave] without a check of their own.
  if (currentWave >= static_cast<int>(waves.size())) {
    Debug("All wave has been spawned");
    return false;
  }
  StartOrSkip(false);
  return true;
}

bool SpawnManager::SpawnEndless() {
  if (!isClearForSpawning || reportedNoPath_) {
    Log::Write("SpawnManager is not ready to spawn next wave");
    return false;
  }
  StartOrSkip(true);
  return true;
}

// The accepted request, finite or endless: the first starts the mode's
// routine, later ones start the next wave early.
void SpawnManager::StartOrSkip(bool endless) {
  // currentWave counts the waves started so far, so zero means the level has not begun. SpawnWave
  // raises it, which is why the answer is taken before anything is started.
  const bool first = currentWave == 0;
  if (first) {
    if (LevelPhase* phase = Phase()) phase->MarkStarted();
    Debug("game started");
  }
  // The skip branches are reached only in the skippable modes. SpawnWave closes the gate, and in
  // plain Continuous and WaveCleared nothing opens it again, so there the first request is the
  // only one accepted.
  switch (spawnMode) {
    case _SpawnMode::Continuous:
    case _SpawnMode::SkippableContinuous:
      if (first) StartRoutine(endless ? ContinuousEndlessRoutine() : ContinuousRoutine(), "ContinuousRoutine");
      else if (endless) SkipContinuousEndless();
      else SkipContinuous();
      break;
    case _SpawnMode::WaveCleared:
    case _SpawnMode::SkippableWaveCleared:
      if (first) StartRoutine(endless ? WaveClearedEndlessRoutine() : WaveClearedRoutine(), "WaveClearedRoutine");
      else if (endless) SkipWaveClearedEndless();
      else SkipWaveCleared();
      break;
    // This mode has no routine: each accepted request starts exactly one wave, and ClearWave opens
    // the gate for the next.
    case _SpawnMode::RoundBased:
      if (endless) SpawnGeneratedWave();
      else SpawnWave(waves[static_cast<size_t>(currentWave)]);
      break;
  }
}

// Expects the wave to be in its list already, since everything after the first lines finds it by
// ID. An endless wave must therefore be pushed to spawnedWaves before it comes here.
void SpawnManager::SpawnWave(Wave& wave) {
  wave.waveID = currentWave;
  const int id = wave.waveID;
  AudioManager::PlayNewWaveSound();
  // The gate closes before listeners are told and before any creep spawns, so a Spawn call made
  // from one of those handlers is refused instead of starting a second wave inside this one.
  isClearForSpawning = false;
  onClearForSpawningE.Raise(false);

  // A routine runs up to its first wait as it starts and may raise events on
  // the way, so the wave is looked up again rather than held.
  const size_t subCount = wave.subWaves.size();
  for (size_t i = 0; i < subCount; ++i) {
    Wave* w = LiveWave(id);
    if (!w || i >= w->subWaves.size()) break;
    SubWave& sw = w->subWaves[i];
    if (CanSpawn(sw)) {
      StartRoutine(SubWaveRoutine(id, static_cast<int>(i)), "SubWaveRoutine");
      continue;
    }
    // Reported before the first frame; it spawns nothing, so the creeps it
    // was counted for are taken off, or the wave could never clear.
    if (sw.unit && sw.count > 0) w->totalUnitCount -= sw.count;
    // SpawnCheckRoutine waits until all sub-waves carry this flag, so a skipped one must set it
    // too or the wave would never count as spawned.
    sw.spawned = true;
  }
  // The check waits a frame before it looks, so currentWave has been raised by the time it reads
  // it. A wave without sub-waves is found complete on that first look.
  StartRoutine(SpawnCheckRoutine(id), "SpawnCheckRoutine");
  currentWave += 1;
  onWaveStartSpawnE.Raise(currentWave + 1);
}

// The duration is taken before the wave is moved into the list, and returned because the caller's
// timer needs it after the wave has started.
float SpawnManager::SpawnGeneratedWave() {
  Wave wave = GenerateWave(currentWave);
  wave.InitUnitCountStats();
  const float duration = wave.CalculateSpawnDuration();
  spawnedWaves.push_back(std::move(wave));
  SpawnWave(spawnedWaves.back());
  return duration;
}

// The pause is counted from the end of the spawning, not from its start. A wave that takes 12
// seconds to come out, with waveCD 10 and waveCDDev 2, is followed by the next after 20 to 24
// seconds.
void SpawnManager::ResetEndlessTimer(float spawnDuration) {
  timeLastSpawn = Now();
  waitDuration = spawnDuration + waveCD + Random::Range(-waveCDDev, waveCDDev);
}

// ---- the spawn modes -------------------------------------------------------

Routine SpawnManager::ContinuousRoutine() {
  waitDuration = waves[static_cast<size_t>(currentWave)].waveInterval;
  // Setting the last spawn a full wait into the past makes the first wave due at once: with a wait
  // of 20 and the clock at 3, 3 + 20 is at least 20.
  timeLastSpawn = -waitDuration;
  while (currentWave < static_cast<int>(waves.size()) && !LevelEnded()) {
    const float now = Now();
    if (now - timeLastSpawn >= waitDuration) {
      timeLastSpawn = now;
      // Read before SpawnWave raises currentWave, so a wave's interval is the wait after it. With
      // intervals of 20 and 30, wave 1 comes 20 seconds after wave 0 and wave 2 comes 30 seconds
      // after wave 1.
      waitDuration = waves[static_cast<size_t>(currentWave)].waveInterval;
      SpawnWave(waves[static_cast<size_t>(currentWave)]);
    }
    co_await NextFrame();
  }
}

void SpawnManager::SkipContinuous() {
  if (LevelEnded()) {
    Debug("The game is over");
    return;
  }
  const float now = Now();
  // Sends the time the player gave up, so it must come before the timer is overwritten: a wait of
  // 20 with 5 seconds gone sends 15. ContinuousRoutine reads the same two fields, so its next wave
  // is counted from this skip.
  onContinousWaveSkippedE.Raise(waitDuration - (now - timeLastSpawn));
  timeLastSpawn = now;
  waitDuration = waves[static_cast<size_t>(currentWave)].waveInterval;
  SpawnWave(waves[static_cast<size_t>(currentWave)]);
}

Routine SpawnManager::ContinuousEndlessRoutine() {
  // Minus infinity makes the first check pass whatever waitDuration holds, as no wave has yet set
  // a wait. The argument is evaluated first, so each wave starts before the timer is reset with
  // its duration.
  timeLastSpawn = -std::numeric_limits<float>::infinity();
  while (!LevelEnded()) {
    if (Now() - timeLastSpawn >= waitDuration) ResetEndlessTimer(SpawnGeneratedWave());
    co_await NextFrame();
  }
}

void SpawnManager::SkipContinuousEndless() {
  if (LevelEnded()) {
    Debug("The game is over");
    return;
  }
  // Both fields still describe the running wait here; the reset on the next line replaces them.
  onContinousWaveSkippedE.Raise(timeLastSpawn + waitDuration - Now());
  ResetEndlessTimer(SpawnGeneratedWave());
}

Routine SpawnManager::WaveClearedRoutine() {
  SpawnWave(waves[static_cast<size_t>(currentWave)]);
  while (true) {
    co_await NextFrame();
    if (currentWave >= static_cast<int>(waves.size()) || LevelEnded()) break;
    // Looks only at the newest wave. After a skip, older waves may still have creeps on the field
    // without holding back the next one. The first SpawnWave has made currentWave at least 1, so
    // the index cannot go below zero.
    if (waves[static_cast<size_t>(currentWave - 1)].cleared) SpawnWave(waves[static_cast<size_t>(currentWave)]);
  }
}

void SpawnManager::SkipWaveCleared() {
  if (LevelEnded()) {
    Debug("The game is over");
    return;
  }
  onWaveClearedSkippedE.Raise(waves[static_cast<size_t>(currentWave - 1)].activeUnitCount);
  SpawnWave(waves[static_cast<size_t>(currentWave)]);
}

Routine SpawnManager::WaveClearedEndlessRoutine() {
  SpawnGeneratedWave();
  while (true) {
    co_await NextFrame();
    if (LevelEnded()) break;
    // ClearWave erases endless waves, so an empty list means that all of them are cleared. Unlike
    // the finite routine, this one also waits for the older waves left behind by a skip.
    if (spawnedWaves.empty()) SpawnGeneratedWave();
  }
}

void SpawnManager::SkipWaveClearedEndless() {
  if (LevelEnded()) {
    Debug("The game is over");
    return;
  }
  onWaveClearedSkippedE.Raise(spawnedWaves.empty() ? 0 : spawnedWaves.back().activeUnitCount);
  SpawnGeneratedWave();
}

// ---- one wave's routines ---------------------------------------------------

Routine SpawnManager::SubWaveRoutine(int waveID, int subWaveIndex) {
  // Only the wave ID and the index are kept across waits. The wave is found anew after each one,
  // and the routine ends quietly if it is gone.
  const size_t index = static_cast<size_t>(subWaveIndex);
  float delay = 0;
  if (const Wave* w = LiveWave(waveID); w && index < w->subWaves.size()) delay = w->subWaves[index].delay;
  else co_return;
  // A wait of 0 would still cost a step; an undelayed sub-wave spawns as
  // its wave starts.
  if (delay > 0) co_await WaitSeconds(delay);

  for (int spawned = 0;; ++spawned) {
    Wave* w = LiveWave(waveID);
    if (!w || index >= w->subWaves.size()) co_return;
    SubWave& sw = w->subWaves[index];
    if (spawned >= sw.count) break;

    // Copied out: spawning runs the creep's hooks, which may raise events
    // that move the wave lists.
    PathTD* path = PathFor(sw);
    const Object* unit = sw.unit.get();
    const float interval = sw.interval;
    const int count = sw.count;
    const SubWave overrides = sw;
    const Object* spawnPoint = path ? FirstWaypoint(*path) : nullptr;
    // The template or the path can disappear while the wave is running. The creeps not yet sent
    // are then taken off the total, so with 4 of 10 out it drops by 6 and the wave can still
    // clear. Breaking out, rather than returning, still marks the sub-wave as spawned below.
    if (!unit || !spawnPoint) {
      w->totalUnitCount -= count - spawned;
      break;
    }

    Object* o = ObjectPoolManager::Spawn(unit, spawnPoint->transform().position(), spawnPoint->transform().rotation());
    UnitCreep* creep = o ? o->GetComponent<UnitCreep>() : nullptr;
    if (!creep) {
      Log::Write("SpawnManager: the pool gave no creep for " + Quote(unit->name()) + "; one creep of wave " +
                 std::to_string(waveID) + " is not spawned");
      // A creep the pool could not supply will never die or score, so it must leave the total. The
      // loop goes on with the next one.
      if (Wave* again = LiveWave(waveID)) again->totalUnitCount -= 1;
    } else {
      // For HP, shield and speed, zero or less keeps the template's figure. Life and score cost
      // accept zero as a real value, a creep that costs nothing, so only a negative number keeps
      // the template's. The value list is applied only if some entry is 1 or more.
      if (overrides.overrideHP > 0) creep->SetFullHP(overrides.overrideHP);
      if (overrides.overrideShield > 0) creep->SetFullShield(overrides.overrideShield);
      if (overrides.overrideMoveSpd > 0) creep->SetMoveSpeed(overrides.overrideMoveSpd);
      if (overrides.overrideLifeCost >= 0) creep->SetLifeCost(overrides.overrideLifeCost);
      if (overrides.overrideScoreCost >= 0) creep->SetScoreCost(overrides.overrideScoreCost);
      if (std::any_of(overrides.overrideValue.begin(), overrides.overrideValue.end(), [](int v) { return v >= 1; }))
        creep->SetValue(overrides.overrideValue);
      // The unit ID comes from the counter that NewUnitID also draws on, so wave creeps and
      // independent ones share one numbering.
      creep->Init(path, totalSpawnCount, waveID);
      creep->pathLooping = pathLooing;
      totalSpawnCount += 1;
      // Looked up again because the creep's set-up above may have moved the list since w was read.
      if (Wave* again = LiveWave(waveID)) again->activeUnitCount += 1;
    }
    // There is no wait after the last creep, so the sub-wave is marked as spawned at once: 5
    // creeps at an interval of 2 take 8 seconds, not 10.
    if (spawned + 1 < count) co_await WaitSeconds(interval);
  }
  if (Wave* w = LiveWave(waveID); w && index < w->subWaves.size()) w->subWaves[index].spawned = true;
}

Routine SpawnManager::SpawnCheckRoutine(int waveID) {
  while (true) {
    co_await NextFrame();
    const Wave* w = LiveWave(waveID);
    if (!w) co_return;
    if (std::all_of(w->subWaves.begin(), w->subWaves.end(), [](const SubWave& s) { return s.spawned; })) break;
  }
  Debug("wave " + std::to_string(currentWave - 1) + " has done spawning");
  Wave* w = LiveWave(waveID);
  // From here on a death or a score may clear the wave. Nothing has waited since the lookup in the
  // loop, so the wave is still there.
  w->spawned = true;
  // Creeps that died while their wave was still spawning found it not yet
  // spawned, so none of them could clear it: the last one to go leaves the
  // clear to this point.
  if (!w->cleared && w->activeUnitCount <= 0 && w->clearedUnitCount >= w->totalUnitCount && !LevelEnded())
    ClearWave(waveID);

  // Once the last designed wave has started there is nothing left to ask for, so the gate stays
  // closed and the two events below are not raised. The clear above has already been dealt with.
  if (!autoGenWave && currentWave >= static_cast<int>(waves.size())) co_return;
  // RoundBased is left to ClearWave, which opens the gate when the wave is gone rather than when
  // it is out. The other two modes keep it closed.
  if (spawnMode == _SpawnMode::SkippableContinuous || spawnMode == _SpawnMode::SkippableWaveCleared)
    isClearForSpawning = true;
  // Uses the ID and not w, because ClearWave may have erased an endless wave by now.
  onWaveSpawnedE.Raise(waveID);
  onClearForSpawningE.Raise(isClearForSpawning);
}

// ---- clearing --------------------------------------------------------------

void SpawnManager::OnSCheckIsWaveCleared(int waveID) {
  // A negative ID belongs to a creep outside any wave, such as one from SpawnIndependentUnit.
  if (waveID < 0) return;
  if (Endless()) {
    for (Wave& w : spawnedWaves)
      if (w.waveID == waveID) w.cleanWave = false;
  } else if (Wave* w = LiveWave(waveID)) {
    w->cleanWave = false;
  }
  // The clean mark has to be gone before this call, since it may clear the wave and, in an endless
  // level, erase it.
  OnCheckIsWaveCleared(waveID);
}

void SpawnManager::OnCheckIsWaveCleared(int waveID) {
  if (waveID < 0 || LevelEnded()) return;
  Wave* w = LiveWave(waveID);
  if (!w) {
    Log::Write("Error, wave with ID " + std::to_string(waveID) + " doesnt eixt?");
    return;
  }
  w->clearedUnitCount += 1;
  w->activeUnitCount -= 1;
  // No active creeps is not enough on its own: if 7 of 10 are out and all 7 die, the count is zero
  // while 3 are still to come. The spawned flag tells the two cases apart, and SpawnCheckRoutine
  // handles the wave that empties before the flag is set.
  if (w->spawned && !w->cleared && w->activeUnitCount == 0) ClearWave(waveID);
}

void SpawnManager::ClearWave(int waveID) {
  Wave* w = LiveWave(waveID);
  if (!w) return;
  // Set before the reward and the events, so that a handler that leads back to the count cannot
  // clear and pay the same wave twice.
  w->cleared = true;

  // The perks work on a copy, which leaves the wave's own gain as it was set.
  std::vector<int> reward = w->resourceGain;
  ResourceGainPerks::Apply(reward, ResourceGainPerks::Source::Wave);
  // A wave that pays nothing says nothing: a level without resource kinds
  // would otherwise log an unconfigured kind for every cleared wave.
  if (std::any_of(reward.begin(), reward.end(), [](int v) { return v != 0; })) ResourceManager::GainResource(reward);

  // Erasing keeps the list to the waves still in play and is what WaveClearedEndlessRoutine waits
  // for. After this w must not be used; the lines below need only the ID.
  if (Endless()) {
    for (auto it = spawnedWaves.rbegin(); it != spawnedWaves.rend(); ++it)
      if (it->waveID == waveID) {
        // A reverse iterator's base lies one past its element, so the step forward makes base()
        // point at the wave itself. For the last of three waves, it.base() is the end and
        // std::next(it).base() is position 2. The loop must stop here because the erase
        // invalidates its iterators.
        spawnedWaves.erase(std::next(it).base());
        break;
      }
  }
  Debug("Wave " + std::to_string(waveID) + " has been cleared");
  onWaveClearedE.Raise(waveID);
  AudioManager::PlayWaveClearedSound();

  // Only RoundBased waits for the clear to open the gate, and a finite level opens it only while
  // waves are left.
  if (spawnMode == _SpawnMode::RoundBased &&
      (Endless() || currentWave < static_cast<int>(waves.size()))) {
    // Set before the event, so a handler may ask for the next wave straight away.
    isClearForSpawning = true;
    onClearForSpawningE.Raise(true);
  }
}

// Raises the active count and the total together, so the added units must also go before the wave
// clears: 10 with 3 added needs 13 gone. Call it before the last active creep is counted off, or a
// wave that is done spawning clears without them.
void SpawnManager::AddActiveUnit(int waveID, int num) {
  if (waveID < 0) return;
  auto add = [num](Wave& w) {
    w.activeUnitCount += num;
    w.totalUnitCount += num;
  };
  if (Endless()) {
    for (Wave& w : spawnedWaves)
      if (w.waveID == waveID) add(w);
  } else if (Wave* w = LiveWave(waveID)) {
    add(*w);
  }
}

int SpawnManager::NewUnitID() { return totalSpawnCount++; }

// ---- queries ---------------------------------------------------------------

int SpawnManager::GetTotalWaveCount() {
  const SpawnManager* sm = spawnManager.get();
  if (!sm) return 0;
  // Minus one stands for a level without a last wave, while zero is the answer when there is no
  // manager.
  if (sm->Endless()) return -1;
  return static_cast<int>(sm->waves.size());
}

int SpawnManager::GetScoreOnWave(int waveID) {
  const SpawnManager* sm = spawnManager.get();
  const Wave* w = sm ? sm->FindWave(waveID) : nullptr;
  return w ? w->scoreGain : 0;
}

bool SpawnManager::IsBossWave(int waveID) {
  const SpawnManager* sm = spawnManager.get();
  const Wave* w = sm ? sm->FindWave(waveID) : nullptr;
  return w && w->bossWave;
}

bool SpawnManager::IsCleanWave(int waveID) {
  const SpawnManager* sm = spawnManager.get();
  const Wave* w = sm ? sm->FindWave(waveID) : nullptr;
  return w && w->cleared && w->cleanWave;
}

bool SpawnManager::IsClearForSpawning() { return spawnManager && spawnManager->isClearForSpawning; }

// currentWave is one past the newest wave: after three starts it is 3, the current wave is
// waves[2] and GetNextWave gives waves[3]. Endless levels get null from both.
Wave* SpawnManager::GetCurrentWave() {
  SpawnManager* sm = spawnManager.get();
  if (!sm || sm->Endless() || sm->currentWave <= 0) return nullptr;
  if (sm->currentWave > static_cast<int>(sm->waves.size())) return nullptr;
  return &sm->waves[static_cast<size_t>(sm->currentWave - 1)];
}

Wave* SpawnManager::GetNextWave() {
  SpawnManager* sm = spawnManager.get();
  if (!sm || sm->Endless() || sm->currentWave >= static_cast<int>(sm->waves.size())) return nullptr;
  return &sm->waves[static_cast<size_t>(sm->currentWave)];
}

std::vector<Wave>* SpawnManager::GetAllWaves() {
  return spawnManager ? &spawnManager->waves : nullptr;
}

// Counts from one, unlike the wave IDs, and gives 1 before the first wave has started as well as
// during it.
int SpawnManager::GetCurrentWaveID() { return spawnManager ? std::max(1, spawnManager->currentWave) : 1; }

// Minus one means no manager or no wave left. Otherwise it is the time still to wait, which
// follows the play only in the continuous modes, as only they set the two fields.
float SpawnManager::GetTimeNextSpawn() {
  const SpawnManager* sm = spawnManager.get();
  if (!sm) return -1;
  if (!sm->Endless() && sm->currentWave >= static_cast<int>(sm->waves.size())) return -1;
  return sm->timeLastSpawn + sm->waitDuration - sm->Now();
}

_SpawnMode SpawnManager::GetSpawnMode() { return spawnManager ? spawnManager->spawnMode : _SpawnMode::Continuous; }

// Spawns a creep that belongs to no wave. The ID of -1 makes the death and score handlers return
// early, so it neither holds a wave open nor clears one. One existing waypoint is enough here,
// while a sub-wave needs two.
void SpawnManager::SpawnIndependentUnit(const Object* unitTemplate, PathTD* path) {
  SpawnManager* sm = spawnManager.get();
  if (!sm) {
    Log::Write("error, no instance of SpawnManager is found");
    return;
  }
  const Object* spawnPoint = path ? FirstWaypoint(*path) : nullptr;
  if (!unitTemplate || !spawnPoint) return;
  Object* o =
      ObjectPoolManager::Spawn(unitTemplate, spawnPoint->transform().position(), spawnPoint->transform().rotation());
  if (UnitCreep* creep = o ? o->GetComponent<UnitCreep>() : nullptr) creep->Init(path, sm->NewUnitID(), -1);
}

int SpawnManager::GetTotalUnitInWave(int ID) {
  const SpawnManager* sm = spawnManager.get();
  const Wave* w = sm ? sm->FindWave(ID) : nullptr;
  return w ? w->totalUnitCount : 0;
}

int SpawnManager::GetAcitveUnitInWave(int ID) {
  const SpawnManager* sm = spawnManager.get();
  const Wave* w = sm ? sm->FindWave(ID) : nullptr;
  return w ? w->activeUnitCount : 0;
}

int SpawnManager::GetClearedUnitInWave(int ID) {
  const SpawnManager* sm = spawnManager.get();
  const Wave* w = sm ? sm->FindWave(ID) : nullptr;
  return w ? w->clearedUnitCount : 0;
}

int SpawnManager::GetRemainingUnitInWave(int ID) {
  const SpawnManager* sm = spawnManager.get();
  const Wave* w = sm ? sm->FindWave(ID) : nullptr;
  return w ? w->GetRemainingUnit() : 0;
}

// ---- procedural generation -------------------------------------------------

void SpawnManager::InitAutoGenCreepPara() {
  // The lists are fitted to the level's resource kinds first, so rscCount_ must already be set.
  rscGain = MatchRscLength(rscGain);
  rscInc = MatchRscLength(rscInc);
  rscDev = MatchRscLength(rscDev);
  LoadCreep();
  for (const UnitParameter& row : creepParameter)
    if (row.enabled && row.unit) ObjectPoolManager::New(row.unit.get(), infinitePrespawnCount);
  // PathAssignment then has an entry to hand out even when the designer listed none.
  if (allPath.empty()) allPath.push_back(defaultPath);
}

// Missing kinds get zero and surplus ones are cut: {5, 3} becomes {5, 3, 0} for three kinds and
// {5} for one. A negative count is raised to zero, since as a size it would turn into a huge
// number.
std::vector<float> SpawnManager::MatchRscLength(const std::vector<float>& list) const {
  std::vector<float> out(static_cast<size_t>(std::max(0, rscCount_)), 0.0f);
  for (size_t i = 0; i < out.size() && i < list.size(); ++i) out[i] = list[i];
  return out;
}

// The scene's own creepList stays as it is when the template or its component cannot be found.
// Otherwise it is replaced, without the null entries.
void SpawnManager::LoadCreep() {
  Engine* engine = object().engine();
  if (!engine) return;
  std::string error;
  Object* list = engine->resources().LoadTemplate(CreepListPrefab::kResourcePath, &error);
  const CreepListPrefab* prefab = list ? list->GetComponent<CreepListPrefab>() : nullptr;
  if (!prefab) return;
  creepList.clear();
  for (const Ref<UnitCreep>& c : prefab->creepList)
    if (c) creepList.push_back(c);
}

void SpawnManager::InitCreepParameter2(const std::vector<Ref<UnitCreep>>& creeps) {
  for (const Ref<UnitCreep>& c : creeps) {
    UnitCreep* creep = c.get();
    if (!creep) continue;
    Object* unit = &creep->object();
    // The search includes rows added earlier in this loop, so a creep given twice gets one row,
    // and a row the designer already filled in keeps its figures.
    const bool listed = std::any_of(creepParameter.begin(), creepParameter.end(),
                                    [unit](const UnitParameter& row) { return row.unit.get() == unit; });
    if (listed) continue;
    UnitParameter row;
    row.unit = unit;
    creepParameter.push_back(row);
  }
}

// The pointers lead into creepParameter, which must not grow or shrink while they are in use.
// minWave is compared with the zero-based wave number, so a row with minWave 1 first appears in
// the second wave.
std::vector<const UnitParameter*> SpawnManager::GenerateCreepListForWave(int waveNum) const {
  std::vector<const UnitParameter*> rows;
  for (const UnitParameter& row : creepParameter)
    if (row.enabled && row.unit && row.minWave <= waveNum) rows.push_back(&row);
  return rows;
}

// Returns one index into allPath for each sub-wave. With fewer paths than sub-waves they are dealt
// in turn, so 5 on 2 paths gives 0, 1, 0, 1, 0; otherwise each sub-wave gets a different path at
// random. Without paths the index is 0, which GenerateWave turns into the default path.
std::vector<int> SpawnManager::PathAssignment(int count) {
  const int paths = static_cast<int>(allPath.size());
  std::vector<int> out;
  if (count <= 0) return out;
  out.reserve(static_cast<size_t>(count));
  if (paths <= 0) {
    out.assign(static_cast<size_t>(count), 0);
  } else if (paths < count) {
    for (int i = 0; i < count; ++i) out.push_back(i % paths);
  } else {
    // Redrawn until distinct: at most `count` of `paths` >= count values are
    // taken, so each draw hits a free one with a chance of at least 1/paths.
    while (static_cast<int>(out.size()) < count) {
      const int p = Random::Range(0, paths);
      if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
  }
  return out;
}

Wave SpawnManager::GenerateWave(int waveNum) { return GenerateWave(waveNum, rscCount_); }

Wave SpawnManager::GenerateWave(int waveNum, int rscCount) {
  const float n = static_cast<float>(waveNum);
  Wave wave;
  wave.waveID = waveNum;
  wave.subWaves.clear();

  wave.resourceGain.assign(static_cast<size_t>(std::max(0, rscCount)), 0);
  // The generator's lists may be shorter than the requested count, so missing entries read as
  // zero. A gain of 10 growing by 2 with a deviation of 1 pays 15 to 17 in wave 3.
  for (size_t i = 0; i < wave.resourceGain.size(); ++i) {
    const float gain = i < rscGain.size() ? rscGain[i] : 0;
    const float inc = i < rscInc.size() ? rscInc[i] : 0;
    const float dev = i < rscDev.size() ? rscDev[i] : 0;
    wave.resourceGain[i] = Trunc(gain + inc * n + Random::Range(-dev, dev));
  }
  wave.scoreGain = Trunc((1 + Random::Range(-scoreValueDev, scoreValueDev)) *
                         static_cast<float>(scoreValue + scoreValueInc * (waveNum - 1)));
  // Truncated twice, before and after the random factor. With unitCount 10, countIncrement 1.5 and
  // wave 4, 14.5 becomes 14, and a deviation of 0.2 then gives 11 to 16.
  const int baseCount = Trunc((1 + Random::Range(-countDevMod, countDevMod)) *
                              static_cast<float>(Trunc(countIncrement * (n - 1) + static_cast<float>(unitCount))));
  const int cap = Trunc(std::min(subWaveCount + subWaveCountInc * n, static_cast<float>(maxSubWaveCount)));
  // The integer Range leaves out its upper bound, as the index draws below also rely on, so a cap
  // of 4 gives 1 to 3 sub-waves. At least one is required: the distribution further down indexes
  // the sub-waves and divides by their number.
  int k = std::max(1, Random::Range(1, cap));
  std::vector<int> paths = PathAssignment(k);
  std::vector<const UnitParameter*> rows = GenerateCreepListForWave(waveNum);

  if (rows.empty()) {
    // No row may appear yet: rather than a wave of nothing, the row that
    // appears first stands in, once.
    const UnitParameter* earliest = nullptr;
    for (const UnitParameter& row : creepParameter)
      if (row.enabled && row.unit && (!earliest || row.minWave < earliest->minWave)) earliest = &row;
    if (!earliest) {
      if (!reportedNoCreepRow_) {
        reportedNoCreepRow_ = true;
        Log::Write(SceneFile() +
                   ": SpawnManager creepParameter: expected an enabled row with a creep template, found none; "
                   "generated waves are empty and clear as soon as they start");
      }
      // Nothing will spawn, so the interval is the cooldown alone.
      wave.waveInterval = waveCD + Random::Range(-waveCDDev, waveCDDev);
      return wave;
    }
    Log::Write(SceneFile() + ": SpawnManager creepParameter: no row may appear in wave " + std::to_string(waveNum) +
               "; its " + std::to_string(k) + " sub-wave(s) are skipped and one sub-wave of the earliest row " +
               "(minWave " + std::to_string(earliest->minWave) + ") takes their place");
    // Rows, k and paths are cut down together because the loop below uses all three. baseCount
    // stays, so the single sub-wave receives the wave's extra creeps.
    rows.assign(1, earliest);
    k = 1;
    paths.resize(1);
  }

  for (int j = 0; j < k; ++j) {
    SubWave sw;
    sw.count = 1;
    const size_t p = static_cast<size_t>(paths[static_cast<size_t>(j)]);
    sw.path = p < allPath.size() ? allPath[p] : defaultPath;
    // Drawn anew for each sub-wave, so the same creep may come up more than once in a wave.
    const UnitParameter& row = *rows[static_cast<size_t>(Random::Range(0, static_cast<int>(rows.size())))];
    sw.unit = row.unit;
    sw.SetUnitComponent();
    // Grows in a straight line with the wave number and never falls below the row's minimum:
    // startHP 50 with an increment of 10 and a deviation of 5 gives 85 to 95 in wave 4, or 100 if
    // minHP is 100. Speed and shield follow the same pattern.
    sw.overrideHP =
        std::max(row.minHP, row.startHP + row.HPIncrement * n + Random::Range(-row.HPDeviation, row.HPDeviation));
    sw.overrideMoveSpd = std::max(
        row.minSpd, row.startSpd + row.spdIncrement * n + Random::Range(-row.spdDeviation, row.spdDeviation));
    // minShd is also the switch: at zero the shield is left alone, whatever startShd says.
    if (row.minShd > 0)
      sw.overrideShield = std::max(
          row.minShd, row.startShd + row.shdIncrement * n + Random::Range(-row.shdDeviation, row.shdDeviation));
    sw.interval = Random::Range(row.minInterval, row.maxInterval);
    // Only the first sub-wave is delayed; the others begin with the wave.
    sw.delay = j == 0 ? Random::Range(row.minDelay, row.maxDelay) : 0;
    wave.subWaves.push_back(std::move(sw));
  }

  // The creeps beyond one per sub-wave go out in chunks of a fifth to
  // three tenths of them, round the sub-waves in order.
  const int extra = baseCount + k;
  if (extra >= 1) {
    int distributed = 0;
    size_t j = 0;
    while (distributed < extra) {
      const float e = static_cast<float>(extra);
      // For baseCount 10 and k 2, extra is 12 and a chunk is 2 or 3, which with the one each
      // already had makes 14 creeps. The lower limit of 1 keeps the loop moving when a fifth of
      // extra is below one, and the other limit keeps the last chunk from overshooting.
      const int chunk = std::max(1, std::min(Trunc(Random::Range(0.2f * e, 0.3f * e)), extra - distributed));
      wave.subWaves[j].count += chunk;
      distributed += chunk;
      j = (j + 1) % wave.subWaves.size();
    }
  }

  // Topped up towards the wave's HP target; the shares are drawn for all but
  // the last sub-wave, which keeps what it drew.
  auto templateHP = [](SubWave& sw) {
    const Unit* u = sw.GetUnitComponent();
    return u ? u->GetFullHP() : 0.0f;
  };
  float total = 0;
  // The total uses the templates' HP, not the overrides drawn above.
  for (SubWave& sw : wave.subWaves) total += templateHP(sw) * static_cast<float>(sw.count);
  const float target = startHPSum + std::trunc(HPIncrement * n);
  if (target > total) {
    std::vector<float> share;
    float sum = 0;
    for (int j = 0; j + 1 < k; ++j) {
      // Each share is drawn from what the earlier ones left, so together they stay within the
      // whole.
      share.push_back(Random::Range(0.0f, 1 - sum));
      sum += share.back();
    }
    for (int j = 0; j + 1 < k; ++j) {
      SubWave& sw = wave.subWaves[static_cast<size_t>(j)];
      // The share is split among the sub-wave's creeps and added to the template's HP. With target
      // 1000, total 600, a share of 0.5, 4 creeps and a template of 50, each gets 50 + 400 * 0.5 /
      // 4 = 100, unless the HP drawn earlier is higher. A wave with one sub-wave is not topped up.
      sw.overrideHP = std::max(sw.overrideHP, templateHP(sw) + (target - total) * share[static_cast<size_t>(j)] /
                                                                   static_cast<float>(sw.count));
    }
  }

  // Worked out last, once the counts, intervals and delays are final. ContinuousRoutine uses it as
  // the wait after this wave.
  wave.waveInterval = wave.CalculateSpawnDuration() + waveCD + Random::Range(-waveCDDev, waveCDDev);
  return wave;
}

}  // namespace rd
