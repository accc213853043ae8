// The level's score keeper: points for kills, cleared waves (a boss bonus and
// a growing multiplier for consecutive clean waves), time played, waves
// started early and the life left at the end; optionally a deduction for
// creeps that reach the end. It also keeps the display value that catches up
// with the score, and the statistics the game-over screen and the leaderboard
// form read.
//
// It only listens: the spawn manager's wave events, the creeps' score events
// and the level controller's game over. It never changes another system's
// state, and the wave figures come from the spawn manager's queries.
//
// Points from a float factor are truncated toward zero. Times are game
// seconds (Time::time, scaled by the time scale). The score and the display
// value are level statics (level_statics.h): 0 when a scene loads.
#pragma once

#include "level/services/static_field.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/field.h"
#include "platform/core/live_table.h"
#include "platform/core/routine.h"

namespace rd {

class ScoreManager final : public Component {
  RD_COMPONENT(ScoreManager)
 public:
  // ---- designer settings ----
  bool deductScoreForCreepLost = false;
  int bossWaveBonus = 1;
  int cleanWaveComboInc = 1;
  float timeToScoreModifier = 1.5f;        // points per second skipped on a timed wave
  float unitRemainToScoreModifier = 10;    // points per living creep on a wave-cleared wave
  float lifeRemainToScoreModifier = 5;     // points per life left at the end
  int scoreGainOverTimeInterval = 1;       // seconds per time tick; at most 1 from the first frame on
  int scoreGainPerTimeInterval = 1;        // points per time tick

  // ---- state ----
  int cleanWaveCombo = 0;
  int totalCreepKill = 0;
  int totalCleanWave = 0;
  int highestCleanWaveStreak = 0;
  int totalTimeInterval = 0;
  float timeStart = -1;
  float timeEnd = -1;

  static void Describe(Fields<ScoreManager>& f);

  // Process statics; a listener holds a Subscription.
  // Handlers ScoreUpdateHandler (the score, on every display step),
  // CleanWaveHandler (the combo before its increment), BossWaveHandler (the
  // boss bonus).
  static Event<int> onScoreUpdateE;
  static Event<int> onCleanWaveE;
  static Event<int> onBossWaveE;

  // Queries on the published keeper; 0 or false without one.
  static int GetPlayerScore() { return playerScore; }
  static int GetTotalCreepKill();
  static int GetTotalCleanWave();
  static int GetHighestCleanWaveStreak();
  static int GetScoreGainedOverTime();
  static float GetTimeEscalated();
  static bool GainScoreOverTime();
  static bool InUse();

  // Handlers, subscribed while the keeper is active.
  void OnNewWave(int waveID);
  void OnWaveCleared(int waveID);
  void OnCWaveSkipped(float time);
  void OnWaveCSkipped(int unitRemain);
  void OnCreepEvent(int score);
  void OnGameOver(bool flag);

  // Level statics.
  static int playerScore;
  static int displayScore;
  // Published before the first frame; reads null once it is destroyed.
  static Ref<ScoreManager> instance;

 protected:
  void OnActivate() override;
  void OnFirstFrame() override;

 private:
  Routine DisplayRoutine();
  Routine TimeScoreRoutine();
  Routine WaveClearedRoutine(int waveID);

  StaticView<&playerScore> playerScore_;
  StaticView<&displayScore> displayScore_;
};

}  // namespace rd
