// The player for level scenes, headless (--until-end, --autoplay) and in the
// window until the interface has its spawn button: it presses the spawn
// button whenever the level becomes clear for spawning (once at the start,
// then each time the spawn manager announces it), prints one line when a
// wave starts and one when a wave is cleared (wave number, creeps alive,
// life), keeps a record of every wave for the balance report, and tells the
// runner when the level has ended and how.
//
// With building on (--autoplay) it also plays the build menu through an
// AutoplayPlayer (autoplay_player.h): the wave lines then carry the
// resources and the tower count, and a wave is started early only once the
// player has spent what it can and the field is clear, as a careful player
// would; the first wave waits for the first towers.
//
// It plays through SpawnManager::Spawn, the call a spawn button makes, and
// reads only public state, so a run with it is the game's own rules with
// a patient player; it holds no game state itself. Pressing happens between
// frames, from what the frame left behind, so the same seed gives the same
// run. Scenes without a level controller (the demo) are left alone.
//
// Watching only (WatchOnly), it presses nothing: a journal replay or the
// pointer player (pointer_player.h) plays the level, and it keeps to the
// lines, the wave records and the outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apps/redoubt/autoplay_player.h"
#include "platform/core/subscription.h"

namespace rd {

class Engine;

// One wave as the player saw it: life, each resource kind and the towers on
// the field when it started and when it was cleared (or the level ended
// during it).
struct WaveRecord {
  int wave = 0;  // from 1
  int lifeStart = 0, lifeEnd = 0;
  std::vector<int> resourcesStart, resourcesEnd;
  int towersStart = 0, towersEnd = 0;
  bool cleared = false;
};

class LevelAutoplay {
 public:
  // `report`: print the per-wave lines (and the builder's lines) to stderr.
  // `build`: play the build menu too, drawing from a stream seeded by `seed`.
  LevelAutoplay(Engine& engine, bool report, bool build = false, uint64_t seed = 1);

  // After every frame: the builder's look, then the press that is due, if
  // the level is clear for it.
  void AfterFrame();

  // From now on it only watches: no spawn presses of its own. `towers`,
  // when given, counts the towers for the wave lines, which then carry the
  // resources as with building on.
  void WatchOnly(std::function<int()> towers = {});

  bool HasLevel() const;
  bool Ended() const;
  // "won", "lost", or "still running".
  std::string Outcome() const;
  const std::vector<WaveRecord>& Waves() const { return waves_; }
  const AutoplayPlayer* Builder() const { return builder_ ? &*builder_ : nullptr; }

 private:
  void Line(const char* what, int waveNumber) const;
  int Towers() const;
  bool FieldClear() const;
  void CloseOpenWaves();

  Engine& engine_;
  bool report_;
  bool pressDue_ = true;
  bool pressedOnce_ = false;
  std::optional<bool> won_;
  std::optional<AutoplayPlayer> builder_;
  bool watchOnly_ = false;
  std::function<int()> towerCount_;  // the watched player's count, when set
  std::vector<WaveRecord> waves_;
  Subscription started_, cleared_, clearForSpawning_, over_;
};

}  // namespace rd
