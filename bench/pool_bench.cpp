// The object pool's hot path: one Spawn + Unspawn pair of a pooled instance
// while the pool has spares, as the spawn manager, towers and shots do many
// times a second. Target: at most 150 ns per pair and no heap allocation,
// whatever the number of other pools and of spares waiting.
//
// Allocations are counted at the malloc level (tests/support/alloc_counter.h:
// every malloc-family call and every operator new form); only those made
// inside the timed loop are counted. The counter `allocs_per_pair` must read
// 0.
//
//   cmake --build BUILD --target pool_bench && BUILD/bench/pool_bench
//
// Variants: `Bare` is a root object with only its pool tag; `Creep` is a
// root with a body and an HP-bar child carrying mesh renderers and a probe
// component with activate/deactivate hooks, the shape of a real creep
// without its physics collider. Both run with 64 other objects hosting
// sleeping routines, as in a level in play, and with 0 or 100 other pools
// and 0 (8 in fact) or 10k spares: the pair must cost the same in all four.
//
// Also: clearing the pools of 1k to 8k creep-shaped spares, and an idle
// frame with none, 1k or 10k of them waiting inactive.
#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "level/services/object_pool_manager.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/routine.h"
#include "platform/render/mesh_renderer.h"
#include "support/alloc_counter.h"

namespace rd {
namespace {

// Stands for the behaviours a creep carries: it reacts to being spawned and
// returned.
class BenchProbe final : public Component {
  RD_COMPONENT(BenchProbe)
 public:
  int activations = 0;

 protected:
  void OnActivate() override { ++activations; }
  void OnDeactivate() override { --activations; }
};
RD_REGISTER_COMPONENT(BenchProbe)

void BuildCreep(Object& root, std::vector<std::unique_ptr<Object>>& parts) {
  root.AddComponent<MeshRenderer>();
  root.AddComponent<BenchProbe>();
  for (const char* name : {"Body", "HPBar"}) {
    parts.push_back(std::make_unique<Object>(name));
    parts.back()->AddComponent<MeshRenderer>();
    parts.back()->transform().SetParent(&root.transform(), false);
  }
}

// Stands for the walking, scanning and reloading routines of a level in
// play, so that deactivation looks its instance up among real routine hosts.
Routine Sleeper() {
  while (true) co_await WaitSeconds(1000);
}

// range(0) other pools are made first, so a search that walks the pools
// walks them all; range(1) spares wait in the measured pool (8 when 0), so
// every spawn hands out the instance that has waited longest, as cold as in
// a level whose waves have ended.
void RunPairs(benchmark::State& state, bool creepShape) {
  Engine engine(EngineOptions{});
  for (int i = 0; i < 64; ++i) engine.StartRoutine(engine.CreateObject("Walker"), Sleeper(), "walk");
  Object prefab(creepShape ? "Creep" : "Bare");
  std::vector<std::unique_ptr<Object>> parts;
  if (creepShape) BuildCreep(prefab, parts);
  ObjectPoolManager::Init();
  std::vector<std::unique_ptr<Object>> others;
  for (int64_t i = 0; i < state.range(0); ++i) {
    others.push_back(std::make_unique<Object>("Other"));
    ObjectPoolManager::New(others.back().get(), 1);
  }
  const int spares = state.range(1) > 0 ? static_cast<int>(state.range(1)) : 8;
  ObjectPoolManager::New(&prefab, spares);

  const glm::vec3 pos(3, 0, 4);
  const glm::quat rot = glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  // Warm-up: every spare has been out once while a frame ran, so its
  // first-frame hooks are behind it, as for any instance after its first
  // spawn in play. (An instance's first activation queues its components for
  // their first frame once; that is not part of the steady state.)
  std::vector<Object*> out;
  for (int i = 0; i < spares; ++i) out.push_back(ObjectPoolManager::Spawn(&prefab, pos, rot));
  engine.RunFrame();
  for (Object* o : out) ObjectPoolManager::Unspawn(o);

  uint64_t allocations = 0;
  {
    alloc::AllocationScope scope;
    for (auto _ : state) {
      Object* o = ObjectPoolManager::Spawn(&prefab, pos, rot);
      benchmark::DoNotOptimize(o);
      ObjectPoolManager::Unspawn(o);
    }
    allocations = scope.Allocations();
  }

  state.counters["allocs_per_pair"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations));
  ObjectPoolManager::ClearAll();
}

void BM_SpawnUnspawnPair_Bare(benchmark::State& state) { RunPairs(state, false); }
void BM_SpawnUnspawnPair_Creep(benchmark::State& state) { RunPairs(state, true); }
// Other pools x spares: 0 / 100 x 0 / 10k.
void PairCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"pools", "spares"});
  for (int64_t pools : {0, 100})
    for (int64_t spares : {0, 10000}) b->Args({pools, spares});
}
BENCHMARK(BM_SpawnUnspawnPair_Bare)->Apply(PairCases);
BENCHMARK(BM_SpawnUnspawnPair_Creep)->Apply(PairCases);

// Clearing the pools with `range(0)` creep-shaped spares, as a level's end
// does: the time must grow with the spares, not with their square (8k within
// 4.5x of 2k).
void BM_ClearCreepSpares(benchmark::State& state) {
  Engine engine(EngineOptions{});
  for (int i = 0; i < 64; ++i) engine.StartRoutine(engine.CreateObject("Walker"), Sleeper(), "walk");
  Object prefab("Creep");
  std::vector<std::unique_ptr<Object>> parts;
  BuildCreep(prefab, parts);
  for (auto _ : state) {
    state.PauseTiming();
    // Init, not only New: ClearAll forgets the pools but not the id count,
    // and a pool made after it would be filed under an id past the list.
    ObjectPoolManager::Init();
    ObjectPoolManager::New(&prefab, static_cast<int>(state.range(0)));
    state.ResumeTiming();
    ObjectPoolManager::ClearAll();
  }
}
BENCHMARK(BM_ClearCreepSpares)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// One frame of a level at rest with `range(0)` creep-shaped spares waiting
// in their pool: inactive objects must cost next to nothing (10k within 2x
// of none).
void BM_IdleFrameWithSpares(benchmark::State& state) {
  Engine engine(EngineOptions{});
  for (int i = 0; i < 64; ++i) engine.StartRoutine(engine.CreateObject("Walker"), Sleeper(), "walk");
  Object prefab("Creep");
  std::vector<std::unique_ptr<Object>> parts;
  BuildCreep(prefab, parts);
  ObjectPoolManager::Init();
  if (state.range(0) > 0) ObjectPoolManager::New(&prefab, static_cast<int>(state.range(0)));
  for (int i = 0; i < 4; ++i) engine.RunFrame();
  for (auto _ : state) engine.RunFrame();
  ObjectPoolManager::ClearAll();
}
BENCHMARK(BM_IdleFrameWithSpares)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rd

BENCHMARK_MAIN();
