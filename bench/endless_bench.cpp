// An endless level in a long soak: 200 generated waves on the timer,
// headless, every creep killed once it has lived the benchmark's argument in
// game seconds (0: within the frame it spawns in; a frame here is 50 steps
// of 1/60 s). With 5 s several creeps of each sub-wave are alive at once, as
// against towers that take a while, so the pools must grow to the largest
// burst and then hold.
//
// What it measures is whether anything grows with the waves played: the
// process's resident memory, the creeps the pools ever made, the live
// objects, the endless list of waves in play and the log (the pool writes a
// line each time it has to make a creep, so that count follows the pools).
// Each is read at wave 20 and at wave 200 (the pools and the RSS at wave 100
// too); a bounded level reads about the same at all of them, or grows to the
// largest burst by wave 100 and holds. The time per wave (first 20, last 20) is reported too; it
// grows with the waves by design, as later waves have more creeps.
//
//   cmake --preset release && cmake --build --preset release --target endless_bench
//   taskset -c 4 build/release/bench/endless_bench
//
// It plays the endless scene of the wave tests (tests/waves/data/scenes/
// Endless.json) with a short cooldown between waves (2 s +- 1 s): the 200
// waves are about 40,000 game seconds, 2.4 million steps.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
#include <utility>

#include <benchmark/benchmark.h>

#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "units/unit_creep.h"
#include "waves/spawn_manager.h"

namespace {

double ResidentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Reading {
  double rssMB = 0;
  int pooled = 0;  // creeps the pools ever made
  size_t objects = 0;
  size_t wavesInPlay = 0;
  size_t logLines = 0;
  double seconds = 0;  // wall time to reach it (benchmark only)
};

Reading Read(const rd::Engine& engine, const rd::SpawnManager& sm) {
  Reading r;
  r.rssMB = ResidentMB();
  for (const auto& pool : rd::ObjectPoolManager::PoolList()) r.pooled += pool.GetTotalCount();
  r.objects = engine.objects().size();
  r.wavesInPlay = sm.spawnedWaves.size();
  r.logLines = rd::Log::Lines().size();
  return r;
}

void BM_Endless200Waves(benchmark::State& state) {
  constexpr int kWaves = 200;
  const double lifetime = static_cast<double>(state.range(0));
  for (auto _ : state) {
    rd::LevelStatics::ResetAll();
    rd::Log::Clear();
    // The source tree from this file's own path, so the program needs no
    // build setting to find the scene.
    const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/waves/data";
    rd::Engine engine(rd::EngineOptions{data, 1});
    std::string error;
    if (!engine.LoadSceneNow("Endless", &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    rd::SpawnManager* sm = rd::SpawnManager::spawnManager.get();
    sm->waveCD = 2;
    sm->waveCDDev = 1;
    engine.SetHostSpeed(50);
    engine.RunFrame();
    rd::SpawnManager::Spawn();

    Reading at20, at100, at200;
    double at180 = 0;
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    // Per creep instance: the unit id of its current life and when it began.
    std::unordered_map<const rd::UnitCreep*, std::pair<int, double>> born;
    while (sm->currentWave < kWaves) {
      engine.RunFrame();
      const double now = engine.time().time;
      for (rd::UnitCreep* c : engine.FindComponents<rd::UnitCreep>()) {
        auto [it, fresh] = born.try_emplace(c, c->unitID, now);
        if (!fresh && it->second.first != c->unitID) it->second = {c->unitID, now};
        if (now - it->second.second >= lifetime) c->Kill();
      }
      if (sm->currentWave == 20 && at20.seconds == 0) {
        at20 = Read(engine, *sm);
        at20.seconds = elapsed();
      }
      if (sm->currentWave == 100 && at100.seconds == 0) {
        at100 = Read(engine, *sm);
        at100.seconds = elapsed();
      }
      if (sm->currentWave == 180 && at180 == 0) at180 = elapsed();
    }
    at200 = Read(engine, *sm);
    at200.seconds = elapsed();

    state.counters["rss_MB_w20"] = at20.rssMB;
    state.counters["rss_MB_w200"] = at200.rssMB;
    state.counters["pooled_w20"] = at20.pooled;
    state.counters["pooled_w100"] = at100.pooled;
    state.counters["pooled_w200"] = at200.pooled;
    state.counters["rss_MB_w100"] = at100.rssMB;
    state.counters["objects_w20"] = static_cast<double>(at20.objects);
    state.counters["objects_w200"] = static_cast<double>(at200.objects);
    state.counters["waves_in_play_w200"] = static_cast<double>(at200.wavesInPlay);
    state.counters["log_lines_w200"] = static_cast<double>(at200.logLines);
    state.counters["creeps_spawned"] = sm->totalSpawnCount;
    state.counters["game_s"] = engine.time().time;
    state.counters["ms_per_wave_1_20"] = 1000 * at20.seconds / 20;
    state.counters["ms_per_wave_181_200"] = 1000 * (at200.seconds - at180) / 20;
    rd::LevelStatics::ResetAll();
  }
}

}  // namespace

BENCHMARK(BM_Endless200Waves)
    ->ArgName("creep_lifetime_s")
    ->Arg(0)
    ->Arg(5)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
