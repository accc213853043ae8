// Physics queries under a tower-defense load (see bench/README.md).
//
// The overlap tick is the case the grid exists for: 10,000 sphere colliders
// (creeps) roam a 200 x 200 field and all of them move every tick, then 500
// towers each look for targets within 8 units. BM_OverlapTick_Fast does it
// through PhysicsWorld; BM_OverlapTick_BruteForce does the same moves and the
// same queries as a plain loop over every sphere. Before any timing, main()
// checks that both produce identical id lists and that SetPose allocates
// nothing once warmed up, and after the runs it prints the ratio of the two
// medians.
#include <benchmark/benchmark.h>

#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/physics/physics.h"
#include "support/alloc_counter.h"

namespace rd {
namespace {

constexpr int kMovers = 10000;
constexpr float kField = 200.0f;
constexpr int kQueries = 500;
constexpr float kQueryRadius = 8.0f;
constexpr int kCreepLayer = 31;
constexpr int kFlyingLayer = 30;
constexpr int kTerrainLayer = 8;
constexpr int kTowerLayer = 29;

// Heap allocations per iteration of the timed loop, counted at the malloc
// level since `scope` began. The ticks and casts should read 0 once warm;
// a fraction means an occasional growth, a whole number a per-call one.
void CountAllocations(benchmark::State& state, const alloc::AllocationScope& scope) {
  state.counters["allocs_per_iter"] =
      benchmark::Counter(static_cast<double>(scope.Allocations()) / static_cast<double>(state.iterations()));
}

// The deterministic load: the same seed gives the same field, moves and
// queries in both variants.
struct Field {
  std::vector<glm::vec3> position;
  std::vector<glm::vec3> velocity;  // world units per tick
  std::vector<float> radius;
  std::vector<uint32_t> layerBit;
  std::vector<glm::vec3> queryCenter;
  std::vector<uint32_t> queryMask;

  explicit Field(uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < kMovers; ++i) {
      const bool flying = unit(rng) < 0.2f;
      position.emplace_back(unit(rng) * kField, flying ? 3.0f : unit(rng) * 0.5f, unit(rng) * kField);
      const float speed = 0.02f + unit(rng) * 0.13f;  // up to 9 units/s at 60 ticks/s
      const float heading = unit(rng) * 6.2831853f;
      velocity.emplace_back(std::cos(heading) * speed, 0.0f, std::sin(heading) * speed);
      radius.push_back(0.3f + unit(rng) * 0.4f);
      layerBit.push_back(LayerBit(flying ? kFlyingLayer : kCreepLayer));
    }
    for (int q = 0; q < kQueries; ++q) {
      queryCenter.emplace_back(unit(rng) * kField, 1.0f, unit(rng) * kField);
      // Half the towers shoot ground and air, half only ground.
      queryMask.push_back(q % 2 ? LayerBit(kCreepLayer) : (LayerBit(kCreepLayer) | LayerBit(kFlyingLayer)));
    }
  }

  // Creeps walk straight and bounce off the field's edges.
  void Step() {
    for (int i = 0; i < kMovers; ++i) {
      glm::vec3& p = position[i];
      glm::vec3& v = velocity[i];
      p += v;
      if (p.x < 0.0f || p.x > kField) v.x = -v.x;
      if (p.z < 0.0f || p.z > kField) v.z = -v.z;
    }
  }
};

struct FastSide {
  std::unique_ptr<PhysicsWorld> world = CreatePhysicsWorld();
  std::vector<ColliderId> ids;

  explicit FastSide(const Field& f) {
    for (int i = 0; i < kMovers; ++i) {
      ColliderShape shape;
      shape.radius = f.radius[i];
      ColliderPose pose;
      pose.position = f.position[i];
      ids.push_back(world->Add(shape, pose, std::countr_zero(f.layerBit[i]), false, nullptr));
    }
  }
  void Move(const Field& f) {
    ColliderPose pose;
    for (int i = 0; i < kMovers; ++i) {
      pose.position = f.position[i];
      world->SetPose(ids[i], pose);
    }
  }
  void Query(const Field& f, int q, std::vector<ColliderId>& out) {
    world->OverlapSphere(f.queryCenter[q], kQueryRadius, f.queryMask[q], out, TriggerQuery::Ignore);
  }
};

// The baseline: what a game without a spatial index would do. Ids are the
// index + 1, the same numbers the world hands out for this field, and come out
// ascending because the loop runs in index order.
struct BruteSide {
  void Query(const Field& f, int q, std::vector<ColliderId>& out) {
    out.clear();
    const glm::vec3 c = f.queryCenter[q];
    const uint32_t mask = f.queryMask[q];
    for (int i = 0; i < kMovers; ++i) {
      if (!(f.layerBit[i] & mask)) continue;
      const glm::vec3 d = f.position[i] - c;
      const float reach = kQueryRadius + f.radius[i];
      if (glm::dot(d, d) <= reach * reach) out.push_back(static_cast<ColliderId>(i + 1));
    }
  }
};

void BM_OverlapTick_Fast(benchmark::State& state) {
  Field field(1);
  FastSide fast(field);
  std::vector<ColliderId> out;
  out.reserve(1024);
  uint64_t found = 0;
  alloc::AllocationScope scope;
  for (auto _ : state) {
    field.Step();
    fast.Move(field);
    for (int q = 0; q < kQueries; ++q) {
      fast.Query(field, q, out);
      found += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["hits_per_query"] = benchmark::Counter(
      static_cast<double>(found) / (static_cast<double>(state.iterations()) * kQueries));
  CountAllocations(state, scope);
}
BENCHMARK(BM_OverlapTick_Fast)->Unit(benchmark::kMicrosecond);

void BM_OverlapTick_BruteForce(benchmark::State& state) {
  Field field(1);
  BruteSide brute;
  std::vector<ColliderId> out;
  out.reserve(1024);
  uint64_t found = 0;
  for (auto _ : state) {
    field.Step();
    for (int q = 0; q < kQueries; ++q) {
      brute.Query(field, q, out);
      found += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["hits_per_query"] = benchmark::Counter(
      static_cast<double>(found) / (static_cast<double>(state.iterations()) * kQueries));
}
BENCHMARK(BM_OverlapTick_BruteForce)->Unit(benchmark::kMicrosecond);

// A level's static scenery around the same creeps: ground, and tower boxes
// standing on it.
void AddScenery(PhysicsWorld& world, const Field& f) {
  ColliderShape ground;
  ground.kind = ShapeKind::Box;
  ground.size = glm::vec3(kField + 20.0f, 1.0f, kField + 20.0f);
  ColliderPose groundPose;
  groundPose.position = glm::vec3(kField / 2, -0.5f, kField / 2);
  world.Add(ground, groundPose, kTerrainLayer, false, nullptr);
  ColliderShape tower;
  tower.kind = ShapeKind::Box;
  tower.size = glm::vec3(1.5f, 3.0f, 1.5f);
  for (const glm::vec3& c : f.queryCenter) {
    ColliderPose pose;
    pose.position = glm::vec3(c.x, 1.5f, c.z);
    world.Add(tower, pose, kTowerLayer, false, nullptr);
  }
}

// Picks from the camera (high behind the field, looking in) and straight-down
// placement rays, alternating; the camera ray is the one a tap on the screen
// makes.
struct RayLoad {
  std::vector<glm::vec3> origin;
  std::vector<glm::vec3> dir;
  explicit RayLoad(int count) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < count; ++i) {
      const glm::vec3 target(unit(rng) * kField, 0.0f, unit(rng) * kField);
      const glm::vec3 from = i % 2 ? glm::vec3(kField / 2, 80.0f, -60.0f) : target + glm::vec3(0, 50, 0);
      origin.push_back(from);
      dir.push_back(glm::normalize(target - from));
    }
  }
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();

void BM_Raycast(benchmark::State& state) {
  Field field(1);
  FastSide fast(field);
  AddScenery(*fast.world, field);
  const RayLoad rays(1000);
  const uint32_t mask = LayerBit(kCreepLayer) | LayerBit(kFlyingLayer) | LayerBit(kTerrainLayer) | LayerBit(kTowerLayer);
  PhysicsHit hit;
  int hits = 0;
  alloc::AllocationScope scope;
  for (auto _ : state) {
    for (size_t i = 0; i < rays.origin.size(); ++i) {
      hits += fast.world->Raycast(rays.origin[i], rays.dir[i], kInfinity, mask, hit, TriggerQuery::Ignore);
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.origin.size()));
  CountAllocations(state, scope);
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

void BM_SphereCast(benchmark::State& state) {
  Field field(1);
  FastSide fast(field);
  AddScenery(*fast.world, field);
  const RayLoad rays(1000);
  const uint32_t mask = LayerBit(kCreepLayer) | LayerBit(kFlyingLayer) | LayerBit(kTowerLayer);
  PhysicsHit hit;
  int hits = 0;
  alloc::AllocationScope scope;
  for (auto _ : state) {
    for (size_t i = 0; i < rays.origin.size(); ++i) {
      hits += fast.world->SphereCast(rays.origin[i], 0.5f, rays.dir[i], 120.0f, mask, hit, TriggerQuery::Ignore);
    }
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.origin.size()));
  CountAllocations(state, scope);
}
BENCHMARK(BM_SphereCast)->Unit(benchmark::kMicrosecond);

// The price of lazy syncing: every creep moves, then a handful of rays (the
// tick's taps and placement probes) pay to bring Bullet up to date.
void BM_RaycastAfterMoves(benchmark::State& state) {
  Field field(1);
  FastSide fast(field);
  AddScenery(*fast.world, field);
  const RayLoad rays(10);
  PhysicsHit hit;
  int hits = 0;
  alloc::AllocationScope scope;
  for (auto _ : state) {
    field.Step();
    fast.Move(field);
    for (size_t i = 0; i < rays.origin.size(); ++i) {
      hits += fast.world->Raycast(rays.origin[i], rays.dir[i], kInfinity, kAllLayers, hit);
    }
  }
  benchmark::DoNotOptimize(hits);
  CountAllocations(state, scope);
}
BENCHMARK(BM_RaycastAfterMoves)->Unit(benchmark::kMicrosecond);

// 500 shots (small trigger spheres) fly across the moving creeps; each tick
// polls the new contacts.
void BM_TriggerTick(benchmark::State& state) {
  Field field(1);
  FastSide fast(field);
  std::vector<ColliderId> shots;
  std::vector<glm::vec3> shotPos = field.queryCenter;
  ColliderShape shotShape;
  shotShape.radius = 0.25f;
  for (const glm::vec3& p : shotPos) {
    ColliderPose pose;
    pose.position = p;
    shots.push_back(fast.world->Add(shotShape, pose, 0, true, nullptr));
  }
  std::vector<std::pair<ColliderId, ColliderId>> enters;
  uint64_t entered = 0;
  ColliderPose pose;
  alloc::AllocationScope scope;
  for (auto _ : state) {
    field.Step();
    fast.Move(field);
    for (size_t i = 0; i < shots.size(); ++i) {
      shotPos[i].x += 0.5f;
      if (shotPos[i].x > kField) shotPos[i].x -= kField;
      pose.position = shotPos[i];
      fast.world->SetPose(shots[i], pose);
    }
    fast.world->CollectTriggerEnters(enters);
    entered += enters.size();
  }
  state.counters["enters_per_tick"] =
      benchmark::Counter(static_cast<double>(entered) / static_cast<double>(state.iterations()));
  CountAllocations(state, scope);
}
BENCHMARK(BM_TriggerTick)->Unit(benchmark::kMicrosecond);

// Same answers from both sides over a few ticks, and no allocation in
// SetPose once the world has seen every collider move.
bool CheckFastAgainstBruteForce() {
  Field fieldA(1);
  Field fieldB(1);
  FastSide fast(fieldA);
  BruteSide brute;
  std::vector<ColliderId> a;
  std::vector<ColliderId> b;
  for (int tick = 0; tick < 5; ++tick) {
    fieldA.Step();
    fieldB.Step();
    alloc::AllocationScope scope;
    fast.Move(fieldA);
    const uint64_t allocations = scope.Allocations();
    if (tick > 0 && allocations != 0) {
      std::fprintf(stderr, "SetPose allocated %" PRIu64 " times in tick %d\n", allocations, tick);
      return false;
    }
    for (int q = 0; q < kQueries; ++q) {
      fast.Query(fieldA, q, a);
      brute.Query(fieldB, q, b);
      if (a != b) {
        std::fprintf(stderr, "tick %d query %d: fast found %zu, brute force %zu\n", tick, q, a.size(), b.size());
        return false;
      }
    }
  }
  return true;
}

// Prints as the console does, and remembers each benchmark's median (or its
// only run) to print the fast/brute-force ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        // A median, once present, wins over the single repetitions.
        auto& slot = times_[run.run_name.function_name];
        if (median || !slot.median) slot = {run.GetAdjustedRealTime(), median};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void PrintRatio() const {
    const auto fast = times_.find("BM_OverlapTick_Fast");
    const auto brute = times_.find("BM_OverlapTick_BruteForce");
    if (fast == times_.end() || brute == times_.end() || fast->second.time <= 0) return;
    std::printf("Overlap tick: brute force / fast = %.1fx (%s real time)\n", brute->second.time / fast->second.time,
                fast->second.median && brute->second.median ? "medians of" : "single runs of");
  }

 private:
  struct Time {
    double time = 0;
    bool median = false;
  };
  std::map<std::string, Time> times_;
};

}  // namespace
}  // namespace rd

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!rd::CheckFastAgainstBruteForce()) return 1;
  rd::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio();
  benchmark::Shutdown();
  return 0;
}
