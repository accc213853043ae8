#include "waves/spawn_manager.h"

#include "level/services/level_statics.h"
#include "platform/core/field.h"

namespace rd {

RD_REGISTER_COMPONENT(SpawnManager)

RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveStartSpawnE);
RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveSpawnedE);
RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveClearedE);
RD_STATIC_EVENT(Event<bool>, SpawnManager::onClearForSpawningE);
RD_STATIC_EVENT(Event<float>, SpawnManager::onContinousWaveSkippedE);
RD_STATIC_EVENT(Event<int>, SpawnManager::onWaveClearedSkippedE);
RD_LEVEL_STATIC(Ref<SpawnManager>, SpawnManager::spawnManager);

void Wave::Describe(Fields<Wave>& f) {
  f.Add("waveID", &Wave::waveID);
  f.Add("scoreGain", &Wave::scoreGain);
  f.Add("cleared", &Wave::cleared);
  f.Add("bossWave", &Wave::bossWave);
  f.Add("cleanWave", &Wave::cleanWave);
}

void SpawnManager::Describe(Fields<SpawnManager>& f) {
  f.Add("spawnLimit", &SpawnManager::spawnLimit);
  f.Add("waves", &SpawnManager::waves);
  f.Add("spawnedWaves", &SpawnManager::spawnedWaves);
}

void SpawnManager::OnCreate() { spawnManager = this; }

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

}  // namespace rd
