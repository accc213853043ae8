#include "apps/redoubt/level_autoplay.h"

#include <cstdio>

#include "level/control/game_control.h"
#include "platform/core/engine.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace rd {

LevelAutoplay::LevelAutoplay(Engine& engine, bool report) : engine_(engine), report_(report) {
  // The start announcement carries the wave's index + 2.
  started_ = SpawnManager::onWaveStartSpawnE.Subscribe([this](int next) { Line("started", next - 1); });
  cleared_ = SpawnManager::onWaveClearedE.Subscribe([this](int waveID) { Line("cleared", waveID + 1); });
  clearForSpawning_ = SpawnManager::onClearForSpawningE.Subscribe([this](bool clear) {
    if (clear) pressDue_ = true;
  });
  over_ = GameControl::onGameOverE.Subscribe([this](bool win) { won_ = win; });
}

void LevelAutoplay::AfterFrame() {
  if (!pressDue_ || !HasLevel() || Ended() || !SpawnManager::spawnManager) return;
  if (!SpawnManager::IsClearForSpawning()) return;
  // One press per announcement: a refused press waits for the next one
  // rather than writing the refusal into the log every frame.
  pressDue_ = false;
  SpawnManager::Spawn();
}

bool LevelAutoplay::HasLevel() const { return static_cast<bool>(GameControl::gameControl); }

bool LevelAutoplay::Ended() const { return GameControl::gameState == _GameState::Ended; }

std::string LevelAutoplay::Outcome() const {
  if (!Ended()) return "still running";
  return won_.value_or(false) ? "won" : "lost";
}

void LevelAutoplay::Line(const char* what, int waveNumber) const {
  if (!report_) return;
  int alive = 0;
  for (const UnitCreep* c : engine_.FindComponents<UnitCreep>())
    if (!c->IsDead() && !c->scored) ++alive;
  const int total = SpawnManager::GetTotalWaveCount();
  std::fprintf(stderr, "wave %d%s%s %s: %d creeps alive, life %d\n", waveNumber, total > 0 ? " of " : "",
               total > 0 ? std::to_string(total).c_str() : "", what, alive, GameControl::GetPlayerLife());
}

}  // namespace rd
