/*
 * Turns wave, creep and game-over events into points, and runs a second value that climbs toward
 * the score for display. The handlers add to the static playerScore directly; wave clears and
 * played time go through routines, because they need a frame or an interval to pass first.
 * Subscriptions start on activation, while the instance that the statistics queries read is
 * published at the first frame. The clean-wave combo carries from one cleared wave to the next, so
 * the order of clears affects the points.
 */
#include "level/control/score_manager.h"

#include <algorithm>

#include "level/control/game_control.h"
#include "level/services/level_statics.h"
#include "platform/core/rounding.h"
#include "platform/core/time.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace rd {

RD_REGISTER_COMPONENT(ScoreManager)

RD_LEVEL_STATIC(int, ScoreManager::playerScore, 0);
// What is shown; hashed with the rest, since the display steps on game time.
RD_LEVEL_STATIC(int, ScoreManager::displayScore, 0);
RD_LEVEL_STATIC(Ref<ScoreManager>, ScoreManager::instance);
RD_STATIC_EVENT(Event<int>, ScoreManager::onScoreUpdateE);
RD_STATIC_EVENT(Event<int>, ScoreManager::onCleanWaveE);
RD_STATIC_EVENT(Event<int>, ScoreManager::onBossWaveE);

void ScoreManager::Describe(Fields<ScoreManager>& f) {
  f.Add("deductScoreForCreepLost", &ScoreManager::deductScoreForCreepLost);
  f.Add("bossWaveBonus", &ScoreManager::bossWaveBonus);
  f.Add("cleanWaveComboInc", &ScoreManager::cleanWaveComboInc);
  f.Add("timeToScoreModifier", &ScoreManager::timeToScoreModifier);
  f.Add("unitRemainToScoreModifier", &ScoreManager::unitRemainToScoreModifier);
  f.Add("lifeRemainToScoreModifier", &ScoreManager::lifeRemainToScoreModifier);
  f.Add("scoreGainOverTimeInterval", &ScoreManager::scoreGainOverTimeInterval);
  f.Add("scoreGainPerTimeInterval", &ScoreManager::scoreGainPerTimeInterval);
  f.Add("cleanWaveCombo", &ScoreManager::cleanWaveCombo);
  f.Add("totalCreepKill", &ScoreManager::totalCreepKill);
  f.Add("totalCleanWave", &ScoreManager::totalCleanWave);
  f.Add("highestCleanWaveStreak", &ScoreManager::highestCleanWaveStreak);
  f.Add("totalTimeInterval", &ScoreManager::totalTimeInterval);
  f.Add("timeStart", &ScoreManager::timeStart);
  f.Add("timeEnd", &ScoreManager::timeEnd);
  // Shown here for the dump; the state hash takes it from the statics.
  f.Add("playerScore", &ScoreManager::playerScore_, false);
  // Hashed with the statics.
  f.Add("displayScore", &ScoreManager::displayScore_, false);
}

// ---- lifecycle -------------------------------------------------------------

void ScoreManager::OnActivate() {
  ListenWhileActive(SpawnManager::onWaveStartSpawnE, &ScoreManager::OnNewWave);
  ListenWhileActive(SpawnManager::onWaveClearedE, &ScoreManager::OnWaveCleared);
  ListenWhileActive(SpawnManager::onContinousWaveSkippedE, &ScoreManager::OnCWaveSkipped);
  ListenWhileActive(SpawnManager::onWaveClearedSkippedE, &ScoreManager::OnWaveCSkipped);
  ListenWhileActive(UnitCreep::onPlayerScoreE, &ScoreManager::OnCreepEvent);
  ListenWhileActive(GameControl::onGameOverE, &ScoreManager::OnGameOver);
}

void ScoreManager::OnFirstFrame() {
  // Replaces a keeper published earlier, so the statistics queries read the last one to reach its
  // first frame. The score itself is static and doesn't depend on this.
  instance = this;
  scoreGainOverTimeInterval = std::min(1, scoreGainOverTimeInterval);
  StartRoutine(DisplayRoutine(), "DisplayRoutine");
}

// ---- routines --------------------------------------------------------------

Routine ScoreManager::DisplayRoutine() {
  while (true) {
    // A fifth of the gap per step, at least one point; a lower score shows
    // at once because the step is clamped to the score.
    const int step = std::max(1, TruncateToInt(static_cast<float>(playerScore - displayScore) * 0.2f));
    // From 0 toward 100 the steps are 20, then 16, so 20 and 36 are shown. With a gap of 3 the
    // fifth truncates to 0 and the minimum of 1 applies.
    displayScore = std::min(playerScore, displayScore + step);
    // Raised on every pass, changed or not, and with the real score. A listener that wants the
    // climbing value has to read displayScore.
    onScoreUpdateE.Raise(playerScore);
    co_await WaitSeconds(0.01);
  }
}

Routine ScoreManager::TimeScoreRoutine() {
  // The state is tested before the wait, so an interval under way when the level ends still counts
  // as a tick, and timeEnd is taken after it.
  while (GameControl::gameState == _GameState::Started) {
    co_await WaitSeconds(scoreGainOverTimeInterval);
    totalTimeInterval += 1;
    playerScore += scoreGainPerTimeInterval;
  }
  timeEnd = static_cast<float>(Time::time());
}

Routine ScoreManager::WaveClearedRoutine(int waveID) {
  // A frame later, so the spawn manager has finished with the wave.
  co_await NextFrame();
  // Order matters here: the boss bonus is added before the multiplier, so it is multiplied too.
  // With a wave score of 10, a bonus of 1, a combo of 0 and an increment of 1, the points are 11,
  // the combo becomes 1 and 22 are added. The next clean wave counts three times.
  int points = SpawnManager::GetScoreOnWave(waveID);
  if (SpawnManager::IsBossWave(waveID)) {
    points += bossWaveBonus;
    onBossWaveE.Raise(bossWaveBonus);
  }
  if (SpawnManager::IsCleanWave(waveID)) {
    onCleanWaveE.Raise(cleanWaveCombo);
    cleanWaveCombo += cleanWaveComboInc;
    totalCleanWave += 1;
    points *= cleanWaveCombo + 1;
    highestCleanWaveStreak = std::max(highestCleanWaveStreak, cleanWaveCombo);
  } else {
    // A wave that isn't clean earns its plain points and restarts the combo; the recorded highest
    // streak stays.
    cleanWaveCombo = 0;
  }
  playerScore += points;
}

// ---- handlers --------------------------------------------------------------

void ScoreManager::OnNewWave(int waveID) {
  // The clock and the time points start with this one wave ID; other waves must not start a second
  // TimeScoreRoutine.
  if (waveID != 2) return;
  timeStart = static_cast<float>(Time::time());
  StartRoutine(TimeScoreRoutine(), "TimeScoreRoutine");
}

void ScoreManager::OnWaveCleared(int waveID) { StartRoutine(WaveClearedRoutine(waveID)); }

// At the default factor, 3.5 seconds give 5.25, which adds 5 points.
void ScoreManager::OnCWaveSkipped(float time) { playerScore += TruncateToInt(timeToScoreModifier * time); }

void ScoreManager::OnWaveCSkipped(int unitRemain) {
  playerScore += TruncateToInt(unitRemainToScoreModifier * static_cast<float>(unitRemain));
}

void ScoreManager::OnCreepEvent(int score) {
  // Negative scores are dropped unless the deduction is on. A zero passes but doesn't count as a
  // kill.
  if (score < 0 && !deductScoreForCreepLost) return;
  playerScore += score;
  if (score > 0) totalCreepKill += 1;
}

void ScoreManager::OnGameOver(bool flag) {
  // The flag isn't read: the bonus depends only on the life left, so 7 lives at 5 points add 35.
  playerScore += TruncateToInt(lifeRemainToScoreModifier * static_cast<float>(GameControl::GetPlayerLife()));
}

// ---- queries ---------------------------------------------------------------

int ScoreManager::GetTotalCreepKill() { return instance ? instance->totalCreepKill : 0; }
int ScoreManager::GetTotalCleanWave() { return instance ? instance->totalCleanWave : 0; }
int ScoreManager::GetHighestCleanWaveStreak() { return instance ? instance->highestCleanWaveStreak : 0; }

int ScoreManager::GetScoreGainedOverTime() {
  // Computed from the tick count and the current setting, so changing the points per tick at run
  // time also changes the amount reported for past ticks.
  return instance ? instance->totalTimeInterval * instance->scoreGainPerTimeInterval : 0;
}

float ScoreManager::GetTimeEscalated() {
  const ScoreManager* sm = instance.get();
  if (!sm) return 0;
  // timeEnd is -1 until TimeScoreRoutine finishes; from then on the result is frozen instead of
  // following the game clock.
  if (sm->timeEnd >= 0) return sm->timeEnd - sm->timeStart;
  return static_cast<float>(Time::time()) - sm->timeStart;
}

// Tells whether time points are configured, not whether the clock is already running.
bool ScoreManager::GainScoreOverTime() { return instance && instance->scoreGainPerTimeInterval > 0; }

bool ScoreManager::InUse() { return static_cast<bool>(instance); }

}  // namespace rd
