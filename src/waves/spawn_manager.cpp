#include "waves/spawn_manager.h"

#include "level/services/level_statics.h"
#include "paths/path_td.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "units/unit_creep.h"

namespace rd {

RD_REGISTER_COMPONENT(SpawnManager)

RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveStartSpawnE);
RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveSpawnedE);
RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveClearedE);
RD_STATIC_EVENT(Event<bool>, SpawnManager::onClearForSpawningE);
RD_STATIC_EVENT(Event<float>, SpawnManager::onContinousWaveSkippedE);
RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveClearedSkippedE);
RD_LEVEL_STATIC(Ref<SpawnManager>, SpawnManager::spawnManager);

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

void SpawnManager::OnCreate() {
  spawnManager = this;
  CreepSpawnHooks::Install(this);
}

void SpawnManager::OnDestroyed() { CreepSpawnHooks::Uninstall(this); }

void SpawnManager::OnFirstFrame() {}

void SpawnManager::OnActivate() {}

int SpawnManager::GetTotalWaveCount() {
  const SpawnManager* sm = spawnManager.get();
  if (!sm) return 0;
  if (sm->spawnLimit == _SpawnLimit::Infinite) return -1;
  return static_cast<int>(sm->waves.size());
}

const Wave* SpawnManager::FindWave(int waveID) const {
  if (spawnLimit == _SpawnLimit::Infinite) {
    for (const Wave& w : spawnedWaves)
      if (w.waveID == waveID) return &w;
    return nullptr;
  }
  if (waveID < 0 || waveID >= static_cast<int>(waves.size())) return nullptr;
  return &waves[static_cast<size_t>(waveID)];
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

// Not built yet: the waves work fills these in.
bool SpawnManager::Spawn() { return false; }
bool SpawnManager::IsClearForSpawning() { return spawnManager && spawnManager->isClearForSpawning; }
Wave* SpawnManager::GetCurrentWave() { return nullptr; }
Wave* SpawnManager::GetNextWave() { return nullptr; }
std::vector<Wave>* SpawnManager::GetAllWaves() { return spawnManager ? &spawnManager->waves : nullptr; }
int SpawnManager::GetCurrentWaveID() { return spawnManager ? std::max(1, spawnManager->currentWave) : 1; }
float SpawnManager::GetTimeNextSpawn() { return -1; }
_SpawnMode SpawnManager::GetSpawnMode() { return spawnManager ? spawnManager->spawnMode : _SpawnMode::Continuous; }
void SpawnManager::SpawnIndependentUnit(const Object*, PathTD*) {}
int SpawnManager::GetTotalUnitInWave(int) { return 0; }
int SpawnManager::GetAcitveUnitInWave(int) { return 0; }
int SpawnManager::GetClearedUnitInWave(int) { return 0; }
int SpawnManager::GetRemainingUnitInWave(int) { return 0; }
void SpawnManager::AddActiveUnit(int, int) {}
int SpawnManager::NewUnitID() { return totalSpawnCount++; }
void SpawnManager::InitAutoGenCreepPara() {}
Wave SpawnManager::GenerateWave(int waveNum) { return GenerateWave(waveNum, 1); }
Wave SpawnManager::GenerateWave(int, int) { return Wave{}; }
std::vector<const UnitParameter*> SpawnManager::GenerateCreepListForWave(int) const { return {}; }
std::vector<int> SpawnManager::PathAssignment(int) { return {}; }
std::vector<float> SpawnManager::MatchRscLength(const std::vector<float>& list) const { return list; }
void SpawnManager::LoadCreep() {}
void SpawnManager::InitCreepParameter2(const std::vector<Ref<UnitCreep>>&) {}

}  // namespace rd
