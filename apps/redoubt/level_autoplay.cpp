/*
 * Keeps a record of each wave from level events and starts waves between frames. The handlers set
 * up in the constructor do the bookkeeping: a wave's start opens a record, its clearing or the
 * game's end fills in the closing figures, and a clear-for-spawning announcement marks a press as
 * due. AfterFrame spends that mark on one Spawn call once its checks pass. The handlers capture
 * this, so the object must stay at one address while they are subscribed.
 */
#include "apps/redoubt/level_autoplay.h"

#include <cstdio>
#include <utility>

#include "level/control/game_control.h"
#include "level/services/resource_manager.h"
#include "platform/core/engine.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace rd {

LevelAutoplay::LevelAutoplay(Engine& engine, bool report, bool build, uint64_t seed)
    : engine_(engine), report_(report) {
  if (build) builder_.emplace(engine, seed, report);
  // The start announcement carries the wave's index + 2.
  started_ = SpawnManager::onWaveStartSpawnE.Subscribe([this](int next) {
    WaveRecord r;
    // For the second wave (index 1) the event brings 3, stored here as wave 2; the cleared event
    // brings the index itself, so 1 + 1 finds the same record.
    r.wave = next - 1;
    r.lifeStart = GameControl::GetPlayerLife();
    r.resourcesStart = GameControl::GetAllResourceVal();
    r.towersStart = Towers();
    waves_.push_back(std::move(r));
    Line("started", next - 1);
  });
  cleared_ = SpawnManager::onWaveClearedE.Subscribe([this](int waveID) {
    for (WaveRecord& r : waves_)
      if (r.wave == waveID + 1 && !r.cleared) {
        r.cleared = true;
        r.lifeEnd = GameControl::GetPlayerLife();
        r.resourcesEnd = GameControl::GetAllResourceVal();
        r.towersEnd = Towers();
      }
    Line("cleared", waveID + 1);
  });
  clearForSpawning_ = SpawnManager::onClearForSpawningE.Subscribe([this](bool clear) {
    if (clear) pressDue_ = true;
  });
  over_ = GameControl::onGameOverE.Subscribe([this](bool win) {
    won_ = win;
    CloseOpenWaves();
  });
}

// Closes the waves the level's end cut short: cleared stays false, and an empty resourcesEnd is
// the sign that no closing figures were taken yet.
void LevelAutoplay::CloseOpenWaves() {
  for (WaveRecord& r : waves_)
    if (!r.cleared && r.resourcesEnd.empty()) {
      r.lifeEnd = GameControl::GetPlayerLife();
      r.resourcesEnd = GameControl::GetAllResourceVal();
      r.towersEnd = Towers();
    }
}

int LevelAutoplay::Towers() const {
  // The watched player's count wins over the builder's.
  if (towerCount_) return towerCount_();
  return builder_ ? builder_->TowerCount() : 0;
}

void LevelAutoplay::WatchOnly(std::function<int()> towers) {
  watchOnly_ = true;
  towerCount_ = std::move(towers);
}

bool LevelAutoplay::FieldClear() const {
  for (const UnitCreep* c : GameControl::GetAllCreep())
    if (!c->IsDead() && !c->scored) return false;
  return true;
}

void LevelAutoplay::AfterFrame() {
  if (builder_) builder_->AfterFrame();
  // The builder has had its turn by now; watching holds back only the spawn press.
  if (watchOnly_) return;
  if (!pressDue_ || !HasLevel() || Ended() || !SpawnManager::spawnManager) return;
  // Returning here leaves pressDue_ set, so the press is tried again after the next frame.
  if (!SpawnManager::IsClearForSpawning()) return;
  // A builder finishes its building first, and starts a wave early only
  // once the last one is off the field.
  if (builder_ && (!builder_->DoneSpending() || (pressedOnce_ && !FieldClear()))) return;
  // One press per announcement: a refused press waits for the next one
  // rather than writing the refusal into the log every frame.
  pressDue_ = false;
  pressedOnce_ = true;
  SpawnManager::Spawn();
}

bool LevelAutoplay::HasLevel() const { return static_cast<bool>(GameControl::gameControl); }

bool LevelAutoplay::Ended() const { return GameControl::gameState == _GameState::Ended; }

std::string LevelAutoplay::Outcome() const {
  if (!Ended()) return "still running";
  // Until a game-over event arrives won_ is empty, and an ended level then counts as lost.
  return won_.value_or(false) ? "won" : "lost";
}

void LevelAutoplay::Line(const char* what, int waveNumber) const {
  if (!report_) return;
  int alive = 0;
  for (const UnitCreep* c : engine_.FindComponents<UnitCreep>())
    if (!c->IsDead() && !c->scored) ++alive;
  const int total = SpawnManager::GetTotalWaveCount();
  std::string extra;
  if (builder_ || towerCount_) {
    extra = ", resources";
    const std::vector<int> have = GameControl::GetAllResourceVal();
    const std::vector<Resource>& kinds = GameControl::GetResourceList();
    for (size_t i = 0; i < have.size(); ++i)
      extra += " " + (i < kinds.size() ? kinds[i].name : "resource" + std::to_string(i)) + " " + std::to_string(have[i]);
    extra += ", towers " + std::to_string(Towers());
  }
  // With a total of 10 this reads "wave 3 of 10 started: ..."; a total of 0 drops the "of 10".
  std::fprintf(stderr, "wave %d%s%s %s: %d creeps alive, life %d%s\n", waveNumber, total > 0 ? " of " : "",
               total > 0 ? std::to_string(total).c_str() : "", what, alive, GameControl::GetPlayerLife(),
               extra.c_str());
}

}  // namespace rd
