// The spawn manager, for now only the face the level controller and the
// score keeper meet: the six static wave events, the published instance, and
// the wave queries (total wave count, a wave's score, boss and clean flags)
// over a minimal wave record and the finite/endless limit.
//
// Not built yet, and coming with the waves work: sub-waves and their
// creeps, the five spawn modes, the spawn routine and the player's early
// start, wave-cleared detection and its resource reward, procedural
// generation of finite and endless waves, default paths and pool
// pre-filling. Until then nothing here raises the events; whoever drives a
// level (a test, a later spawn routine) raises them, and a wave's flags are
// designer fields or set by that driver.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/enum_names.h"
#include "platform/core/event.h"
#include "platform/core/live_table.h"

namespace rd {

enum class _SpawnLimit : int32_t { Finite = 0, Infinite = 1 };

// The fields of a wave that scoring reads; the rest arrives with spawning.
struct Wave {
  int waveID = -1;        // the wave's index, set when it starts spawning
  int scoreGain = 100;    // score for clearing it
  bool cleared = false;
  bool bossWave = false;
  bool cleanWave = true;  // no creep of it reached the end

  static void Describe(Fields<Wave>& f);
};

class SpawnManager final : public Component {
  RD_COMPONENT(SpawnManager)
 public:
  _SpawnLimit spawnLimit = _SpawnLimit::Finite;
  std::vector<Wave> waves = std::vector<Wave>(1);  // the finite list; one empty slot by default
  // Endless play: the generated waves not yet cleared, looked up by waveID.
  std::vector<Wave> spawnedWaves;

  static void Describe(Fields<SpawnManager>& f);

  // Process statics (level_statics.h); a listener holds a Subscription.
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

  // -1 for endless play, else the length of `waves`; 0 without a manager.
  static int GetTotalWaveCount();
  // Endless play looks the id up among `spawnedWaves` (0 / false when it has
  // left the list); otherwise it indexes `waves` (0 / false past the list).
  static int GetScoreOnWave(int waveID);
  static bool IsBossWave(int waveID);
  // Cleared and clean.
  static bool IsCleanWave(int waveID);

  // The published manager; reads null once it is destroyed.
  static Ref<SpawnManager> spawnManager;

 protected:
  void OnCreate() override;

 private:
  const Wave* FindWave(int waveID) const;
};

}  // namespace rd

RD_ENUM_NAMES(rd::_SpawnLimit, "Finite", "Infinite")
