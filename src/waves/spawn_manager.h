// The spawn manager: turns the level's waves into creeps. It owns the wave
// list (designed, or generated at start for a finite procedural level, or
// generated one by one in endless play), the five spawn modes that decide
// when the next wave starts, the player's early start, the creep counts of
// every wave and the clear check with its reward, and the six wave events
// the level controller, score keeper, abilities, perks and interface hear.
//
// It does not walk or kill creeps (units/unit_creep.h), keep score or decide
// the level's end (level/control): it announces, and answers queries. It
// reads whether the level has ended, and marks it started, through the
// level controller's LevelPhase face (level/services/level_phase.h). Its
// first frame runs before the controller's, which reads the wave count.
//
// Timed work is its own routines, one per sub-wave, one spawn check per wave
// and one for the spawn mode; they wait on game time and frames only, and
// die with the manager. A wave that cannot spawn (no template, no count, no
// path) is reported once before the first frame, naming the scene file and
// the field, and skipped.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/core/event.h"
#include "platform/core/live_table.h"
#include "platform/core/routine.h"
#include "units/creep_spawn_hooks.h"
#include "waves/unit_parameter.h"
#include "waves/wave.h"

namespace rd {

class LevelPhase;
class PathTD;
class UnitCreep;

enum class _SpawnMode : int32_t {
  Continuous = 0,            // waves follow each other on a timer
  WaveCleared = 1,           // the next wave starts when the previous one is cleared
  RoundBased = 2,            // the player starts every wave
  SkippableContinuous = 3,   // Continuous, with an early start once a wave has spawned
  SkippableWaveCleared = 4,  // WaveCleared, with the same early start
};

enum class _SpawnLimit : int32_t { Finite = 0, Infinite = 1 };

class SpawnManager final : public Component, public CreepSpawnHooks {
  RD_COMPONENT(SpawnManager)
 public:
  // ---- level settings (designer) and state; defaults are a new manager's ----
  bool autoGenWave = false;
  _SpawnLimit spawnLimit = _SpawnLimit::Finite;
  _SpawnMode spawnMode = _SpawnMode::Continuous;
  bool pathLooing = false;  // copied into every spawned creep's pathLooping
  Ref<PathTD> defaultPath;  // any path of the scene when unset
  std::vector<Wave> waves = std::vector<Wave>(1);  // the finite list; one empty slot by default
  int autoGenFiniteWaveCount = 3;
  bool isClearForSpawning = true;  // the player may start a wave now
  int currentWave = 0;             // waves started so far
  float timeLastSpawn = 0;         // game seconds
  float waitDuration = 0;          // game seconds
  int totalSpawnCount = 0;         // creeps spawned so far; the source of unit ids
  bool showDebugMessage = false;
  std::vector<Wave> spawnedWaves;  // endless play: generated waves not yet cleared
  float waveCD = 15, waveCDDev = 7.5f;

  // Procedural generation.
  std::vector<UnitParameter> creepParameter;
  std::vector<Ref<UnitCreep>> creepList;  // from "PrefabListCreep"
  std::vector<Ref<PathTD>> allPath;       // the default path when empty
  int infinitePrespawnCount = 20;
  float startHPSum = 100, HPIncrement = 50;
  std::vector<float> rscGain = {0}, rscInc = {0}, rscDev = {0};
  int unitCount = 10;
  float countIncrement = 3, countDevMod = 0.2f;
  int scoreValue = 50, scoreValueInc = 25;
  float scoreValueDev = 0.2f;
  float subWaveCount = 1, subWaveCountInc = 0.75f;
  int maxSubWaveCount = 4;

  static void Describe(Fields<SpawnManager>& f);

  // ---- events (process statics, level_statics.h; a listener holds a Subscription) ----
  // Handlers: WaveStartSpawnHandler (the wave's index + 2, so the first
  // wave announces 2), WaveSpawnedHandler, WaveClearedHandler,
  // WaveClearedForSpawningHandler, CWaveSkippedHandler (seconds that were
  // left), WaveCSkippedHandler (creeps of the current wave still alive).
  static Event<int> onWaveStartSpawnE;
  static Event<int> onWaveSpawnedE;
  static Event<int> onWaveClearedE;
  static Event<bool> onClearForSpawningE;
  static Event<float> onContinousWaveSkippedE;
  static Event<int> onWaveClearedSkippedE;

  // ---- static operations (act on the published manager) ----
  // The player asks for the next wave; whether it was accepted.
  static bool Spawn();
  static bool IsClearForSpawning();
  static Wave* GetCurrentWave();
  static Wave* GetNextWave();
  static std::vector<Wave>* GetAllWaves();
  static int GetCurrentWaveID();
  // -1 for endless play, else the length of `waves`; 0 without a manager.
  static int GetTotalWaveCount();
  static float GetTimeNextSpawn();
  static _SpawnMode GetSpawnMode();
  static void SpawnIndependentUnit(const Object* unitTemplate, PathTD* path);
  // Endless play looks the id up among `spawnedWaves` (0 / false when it has
  // left the list); otherwise it indexes `waves` (0 / false past the list).
  static int GetScoreOnWave(int waveID);
  static bool IsBossWave(int waveID);
  // Cleared and clean.
  static bool IsCleanWave(int waveID);
  static int GetTotalUnitInWave(int ID);
  static int GetAcitveUnitInWave(int ID);
  static int GetClearedUnitInWave(int ID);
  static int GetRemainingUnitInWave(int ID);

  // CreepSpawnHooks: a creep split on death; the ids its children take.
  void AddActiveUnit(int waveID, int num) override;
  int NewUnitID() override;

  // Procedural generation (also used by tests).
  void InitAutoGenCreepPara();
  Wave GenerateWave(int waveNum);
  Wave GenerateWave(int waveNum, int rscCount);
  std::vector<const UnitParameter*> GenerateCreepListForWave(int waveNum) const;
  std::vector<int> PathAssignment(int count);
  std::vector<float> MatchRscLength(const std::vector<float>& list) const;
  void LoadCreep();
  void InitCreepParameter2(const std::vector<Ref<UnitCreep>>& creeps);

  // Handlers, subscribed while active: a creep died (Unit::onDeadE), a
  // creep reached the end of its path (UnitCreep::onScoreE; the wave is no
  // longer clean). Negative ids (independent or looping creeps) count nowhere.
  void OnCheckIsWaveCleared(int waveID);
  void OnSCheckIsWaveCleared(int waveID);

  // The published manager; reads null once it is destroyed.
  static Ref<SpawnManager> spawnManager;

 protected:
  void OnCreate() override;
  void OnFirstFrame() override;
  void OnActivate() override;
  void OnDestroyed() override;

 private:
  const Wave* FindWave(int waveID) const;
  // The wave a routine or a count acts on: endless play takes the last
  // spawned wave with the id, else `waves[waveID]`; null when there is none.
  // Looked up again after every wait, because `spawnedWaves` moves as waves
  // are appended and removed.
  Wave* LiveWave(int waveID);

  bool SpawnFinite();
  bool SpawnEndless();
  void StartOrSkip(bool endless);
  void SpawnWave(Wave& wave);
  // Generates, counts and starts the next endless wave; its spawn duration
  // in game seconds (read before it starts, as an empty wave may be gone
  // from `spawnedWaves` by the time it returns).
  float SpawnGeneratedWave();
  void SkipContinuous();
  void SkipContinuousEndless();
  void SkipWaveCleared();
  void SkipWaveClearedEndless();
  void ClearWave(int waveID);
  void ResetEndlessTimer(float spawnDuration);
  // An Infinite limit: waves are looked up, counted and dropped among
  // `spawnedWaves`. Starting them the endless way also needs autoGenWave;
  // designed waves start as a finite list whatever the limit says.
  bool Endless() const;

  Routine SubWaveRoutine(int waveID, int subWaveIndex);
  Routine SpawnCheckRoutine(int waveID);
  Routine ContinuousRoutine();
  Routine ContinuousEndlessRoutine();
  Routine WaveClearedRoutine();
  Routine WaveClearedEndlessRoutine();

  // The path a sub-wave walks (its own, else defaultPath); null when neither
  // is set.
  PathTD* PathFor(const SubWave& subWave) const;
  // A template with a creep, a count of 1 or more and a path to walk.
  bool CanSpawn(const SubWave& subWave) const;
  bool HasAnyPath() const;
  void ReportDesignedWaves();
  void ReportGeneratorPaths();
  // The scene file as content errors name it ("content/scenes/X.json").
  std::string SceneFile() const;
  void Debug(const std::string& line) const;
  float Now() const;
  bool LevelEnded();
  LevelPhase* Phase();

  // Derived before the first frame from the scene itself (the resource
  // catalogue, the level controller), so they are not part of the state:
  // the same scene gives them again.
  int rscCount_ = 1;
  LevelPhase* phase_ = nullptr;
  Ref<Component> phaseHost_;  // the component behind phase_; null once it is gone
  bool phaseLooked_ = false;
  bool reportedNoCreepRow_ = false;
  bool reportedNoPath_ = false;
};

}  // namespace rd

RD_ENUM_NAMES(rd::_SpawnMode, "Continuous", "WaveCleared", "RoundBased", "SkippableContinuous",
              "SkippableWaveCleared")
RD_ENUM_NAMES(rd::_SpawnLimit, "Finite", "Infinite")
