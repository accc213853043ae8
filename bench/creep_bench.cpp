// Creeps in play: one tick of a level in which N creeps walk multi-section
// paths, a quarter of them slowed and under a damage-over-time effect. The
// tick (BM_CreepTick) is one engine Simulate at time scale 1: one fixed step
// (the creeps' walk, their status routines, the collider sync of every moved
// creep, and the step and late-step hooks of the components whose types
// have them) plus the frame's GUI pass. The level holds nothing but a camera, paths and creeps, so the cost
// is the creeps' and the engine's passes over them. Target: 5,000 creeps
// within 2 ms on one core, no heap allocation per tick in steady state, and
// 1,250 -> 5,000 -> 20,000 growing at most 4.5x per 4x.
//
// Variants: BM_CreepTickPlain drops the slows and dots, to tell the walk from
// the status effects; BM_CreepFrame adds the headless render pass
// (Engine::RunFrame); BM_CreepTickParked disables the creeps' own component,
// leaving their objects, colliders and pool tags in play: the engine's floor
// under the creeps.
//
// Eight looping paths of 10 to 20 points over a 240 x 240 field; every creep
// starts at a random place along its path (so the physics grid sees them
// spread, as a level does), walks at 3 world units per second with a
// lateral offset, and warps back to its spawn at the end, so the count stays
// steady. Slows last the whole run (each slowed creep resumes its slow
// routine every step); dots tick every half second on 1e9 HP.
//
// Allocations: counted at the malloc level (tests/support/alloc_counter.h),
// only inside the timed loop. `allocs_per_tick` is everything a tick
// allocates, the engine's share included; `creep_allocs` subtracts what the
// same tick allocates in the level before any creep exists. Both must read 0.
//
//   cmake --preset release && cmake --build --preset release --target creep_bench
//   taskset -c 14 build/release/bench/creep_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true   (one line)
//
// How to read it: `Time` is one tick; `per_creep` is it divided by N. The
// 20000/5000 and 5000/1250 ratios of the medians are the growth per 4x. At
// 20,000 what a walking creep touches per step (its own component, its
// transform and children, its collider's pose) no longer fits the shared
// last-level cache, and the figure depends on what else the machine runs;
// compare runs taken close together. The engine visits only components
// whose types have a per-step hook, so the parked floor stays a few
// nanoseconds per creep.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_allocs.h"
#include "bench_paths.h"

#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "paths/path_td.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/render/camera.h"
#include "support/alloc_counter.h"
#include "units/unit_creep.h"

namespace rd {
namespace {

constexpr int kPaths = 8;

using bench::CountAllocs;
constexpr int kWarmUpFrames = 120;

class CreepLevel {
 public:
  CreepLevel(int count, bool effects) : engine_(EngineOptions{}) {
    LevelStatics::ResetAll();
    // A level has its main camera from the start; without one, every lookup
    // of it (a unit's creation, the sound listener each frame) scans every
    // object.
    engine_.CreateObject("Main Camera")->AddComponent<Camera>()->main = true;
    ObjectPoolManager::Init();
    Rng rng(42);
    for (int p = 0; p < kPaths; ++p) paths_.push_back(bench::MakeRandomPath(engine_, rng, 10 + (p * 10) / (kPaths - 1)));
    engine_.RunFrame();  // the paths build their sections
    // What a tick allocates with no creep at all: the engine's own share.
    emptySimulateAllocs_ = CountAllocs([this] { engine_.Simulate(); });
    emptyFrameAllocs_ = CountAllocs([this] { engine_.RunFrame(); });

    UnitCreep* proto = tmpl_.AddComponent<UnitCreep>();
    proto->HPAttribute.fullHPDefault = 1e9f;
    proto->moveSpeed = 3;
    proto->pathLooping = true;
    proto->valueMin = proto->valueMax = {0};
    ObjectPoolManager::New(&tmpl_, count);

    std::vector<UnitCreep*>& creeps = creeps_;
    creeps.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      Object* o = ObjectPoolManager::Spawn(&tmpl_);
      auto* c = o->GetComponent<UnitCreep>();
      PathTD* path = paths_[static_cast<size_t>(i % kPaths)];
      const std::vector<PathSection>& sections = path->GetPath();
      c->Init(path, i, 0);
      // Somewhere along a random segment, heading for its end.
      const int seg = rng.Range(1, static_cast<int>(sections.size()));
      const float t = rng.Range(0.0f, 1.0f);
      const glm::vec3 at = glm::mix(sections[seg - 1].pos, sections[seg].pos, t) + c->dynamicOffset;
      o->transform().SetPosition(at);
      c->wpCounter = seg;
      c->lastPosition = at;
      creeps.push_back(c);
    }
    // First frames reset each unit's status, so the effects go on after.
    engine_.RunFrame();
    if (effects) {
      Dot dot;
      dot.duration = 1e5f;
      dot.interval = 0.5f;
      dot.modifier1 = 1;
      Slow slow;
      slow.duration = 1e6f;
      slow.slowFactor = 0.5f;
      for (size_t i = 0; i < creeps.size(); i += 4) {
        creeps[i]->ApplySlow(slow);
        creeps[i]->ApplyDot(dot, 0);
      }
    }
    for (int f = 0; f < kWarmUpFrames; ++f) engine_.RunFrame();
  }
  ~CreepLevel() { ObjectPoolManager::ClearAll(); }

  Engine& engine() { return engine_; }
  // The creeps stop taking steps; their objects, colliders and pool tags
  // stay in play, as the engine's passes see them.
  void Park() {
    for (UnitCreep* c : creeps_) c->SetEnabled(false);
  }
  // Allocations per call with paths but no creep: the engine's own share.
  double emptyAllocs(bool render) const { return render ? emptyFrameAllocs_ : emptySimulateAllocs_; }

 private:
  Engine engine_;
  Object tmpl_{"Creep"};
  std::vector<PathTD*> paths_;
  std::vector<UnitCreep*> creeps_;
  double emptySimulateAllocs_ = 0;
  double emptyFrameAllocs_ = 0;
};

void RunTicks(benchmark::State& state, bool effects, bool render, bool parked = false) {
  const int count = static_cast<int>(state.range(0));
  CreepLevel level(count, effects);
  if (parked) level.Park();
  uint64_t allocations = 0;
  {
    alloc::AllocationScope scope;
    if (render) {
      for (auto _ : state) level.engine().RunFrame();
    } else {
      for (auto _ : state) level.engine().Simulate();
    }
    allocations = scope.Allocations();
  }
  const double ticks = static_cast<double>(state.iterations());
  state.counters["allocs_per_tick"] = static_cast<double>(allocations) / ticks;
  // The engine allocates a few times per frame whatever plays (the main
  // camera look-up, the headless renderer's records); this is the rest.
  state.counters["creep_allocs"] =
      static_cast<double>(allocations) / ticks - level.emptyAllocs(render);
  state.counters["per_creep"] = benchmark::Counter(
      ticks * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CreepTick(benchmark::State& state) { RunTicks(state, true, false); }
void BM_CreepTickPlain(benchmark::State& state) { RunTicks(state, false, false); }
void BM_CreepFrame(benchmark::State& state) { RunTicks(state, true, true); }
void BM_CreepTickParked(benchmark::State& state) { RunTicks(state, false, false, true); }

BENCHMARK(BM_CreepTick)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreepTickPlain)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreepFrame)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreepTickParked)->Arg(1250)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rd

BENCHMARK_MAIN();
