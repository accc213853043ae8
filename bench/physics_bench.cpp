// Physics queries under a tower-defense load (see bench/README.md).
//
// The overlap ticks are the case the engine's overlap structure exists for:
// every creep moves, then every tower looks for targets in its range, at the
// sizes levels reach (200 creeps and 30 towers up to 2,000 and 200, creeps
// on a road with towers beside it) and at 10,000 colliders roaming a 200 x
// 200 field with 500 queries of radius 8. BM_OverlapTick_Engine/<load> does
// it through PhysicsWorld, BM_OverlapTick_Tuned/<load> with a vectorised
// struct-of-arrays scan (the baseline), and BM_OverlapTick_Plain on the 10k
// load with the plain loop the engine was first judged by. Before any timing,
// main() checks that all of them produce identical id lists and that SetPose
// allocates nothing once warmed up; after the runs it prints, per load, the
// ratio of each baseline's median to the engine's.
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
};

// --- Overlap ticks ------------------------------------------------------------
//
// A tick as the game runs it: every creep takes its step, then every tower
// asks for the creeps within its range. Three contenders answer the same
// ticks: the engine (PhysicsWorld), a tuned scan (the best structure-free
// answer, and the baseline every case is judged against) and, on the 10k
// case only, the plain loop the engine was first measured against.

// One load. Path loads walk creeps along a serpentine road across the map,
// with towers beside the road, as levels do; the 10k load is Field above
// (creeps roaming the whole field), which the cast benchmarks share.
struct OverlapLoad {
  const char* name;
  int creeps;
  int towers;
  float field;     // map edge, world units
  float minRange;  // tower ranges are uniform in [minRange, maxRange]
  float maxRange;
  bool onPath;
};
constexpr OverlapLoad kLoads[] = {
    {"creeps200_towers30", 200, 30, 100.0f, 8.0f, 20.0f, true},
    {"creeps500_towers50", 500, 50, 150.0f, 8.0f, 20.0f, true},
    {"creeps2k_towers200", 2000, 200, 200.0f, 8.0f, 20.0f, true},
    {"colliders10k_queries500", kMovers, kQueries, kField, kQueryRadius, kQueryRadius, false},
};

// Positions are kept as the game keeps them (a vec3 per creep, in its
// transform); each contender copies them into its own structure in Move.
struct OverlapScene {
  std::vector<glm::vec3> position;
  std::vector<float> radius;
  std::vector<uint32_t> layerBit;
  std::vector<glm::vec3> towerAt;
  std::vector<float> towerRange;
  std::vector<uint32_t> towerMask;

  explicit OverlapScene(const OverlapLoad& load) : load_(load) {
    if (!load.onPath) {
      roam_ = std::make_unique<Field>(1);
      position = roam_->position;
      radius = roam_->radius;
      layerBit = roam_->layerBit;
      towerAt = roam_->queryCenter;
      towerRange.assign(towerAt.size(), kQueryRadius);
      towerMask = roam_->queryMask;
      return;
    }
    // The road: rows 25 units apart, joined at alternate ends.
    const float margin = 10.0f;
    bool east = true;
    for (float z = margin; z <= load.field - margin; z += 25.0f) {
      const float x0 = east ? margin : load.field - margin;
      const float x1 = east ? load.field - margin : margin;
      road_.push_back({x0, z});
      road_.push_back({x1, z});
      east = !east;
    }
    for (size_t i = 0; i + 1 < road_.size(); ++i) {
      roadStart_.push_back(roadLength_);
      roadLength_ += glm::distance(road_[i], road_[i + 1]);
    }
    std::mt19937 rng(load.creeps);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < load.creeps; ++i) {
      const bool flying = unit(rng) < 0.2f;
      Creep c;
      c.s = unit(rng) * roadLength_;
      c.lateral = (unit(rng) - 0.5f) * 3.0f;
      c.speed = 0.02f + unit(rng) * 0.13f;  // up to 9 units/s at 60 ticks/s
      c.height = flying ? 3.0f : unit(rng) * 0.5f;
      creeps_.push_back(c);
      position.push_back(Place(creeps_.back()));
      radius.push_back(0.3f + unit(rng) * 0.4f);
      layerBit.push_back(LayerBit(flying ? kFlyingLayer : kCreepLayer));
    }
    for (int t = 0; t < load.towers; ++t) {
      Creep spot;
      spot.s = unit(rng) * roadLength_;
      spot.lateral = (unit(rng) < 0.5f ? -1.0f : 1.0f) * (3.0f + unit(rng) * 5.0f);
      spot.height = 1.0f;
      towerAt.push_back(Place(spot));
      towerRange.push_back(load.minRange + unit(rng) * (load.maxRange - load.minRange));
      towerMask.push_back(t % 2 ? LayerBit(kCreepLayer) : (LayerBit(kCreepLayer) | LayerBit(kFlyingLayer)));
    }
  }

  void Step() {
    if (roam_) {
      roam_->Step();
      position = roam_->position;
      return;
    }
    for (size_t i = 0; i < creeps_.size(); ++i) {
      Creep& c = creeps_[i];
      c.s += c.speed;
      if (c.s >= roadLength_) {  // the creep got through; a fresh one enters
        c.s -= roadLength_;
        c.leg = 0;
      }
      position[i] = Place(c);
    }
  }

 private:
  struct Creep {
    float s = 0.0f;        // distance along the road
    float lateral = 0.0f;  // offset to the road's left
    float speed = 0.0f;    // world units per tick
    float height = 0.0f;
    size_t leg = 0;  // road segment s lies on; advances with s
  };

  glm::vec3 Place(Creep& c) const {
    while (c.leg + 1 < roadStart_.size() && c.s >= roadStart_[c.leg + 1]) ++c.leg;
    while (c.leg > 0 && c.s < roadStart_[c.leg]) --c.leg;
    const glm::vec2 a = road_[c.leg];
    const glm::vec2 b = road_[c.leg + 1];
    const glm::vec2 along = glm::normalize(b - a);
    const glm::vec2 p = a + along * (c.s - roadStart_[c.leg]) + glm::vec2(-along.y, along.x) * c.lateral;
    return {p.x, c.height, p.y};
  }

  OverlapLoad load_;
  std::unique_ptr<Field> roam_;
  std::vector<glm::vec2> road_;
  std::vector<float> roadStart_;  // by segment: distance along the road at its start
  float roadLength_ = 0.0f;
  std::vector<Creep> creeps_;
};

struct EngineSide {
  std::unique_ptr<PhysicsWorld> world = CreatePhysicsWorld();
  std::vector<ColliderId> ids;

  explicit EngineSide(const OverlapScene& scene) {
    for (size_t i = 0; i < scene.position.size(); ++i) {
      ColliderShape shape;
      shape.radius = scene.radius[i];
      ColliderPose pose;
      pose.position = scene.position[i];
      ids.push_back(world->Add(shape, pose, std::countr_zero(scene.layerBit[i]), false, nullptr));
    }
  }
  void Move(const OverlapScene& scene) {
    ColliderPose pose;
    for (size_t i = 0; i < ids.size(); ++i) {
      pose.position = scene.position[i];
      world->SetPose(ids[i], pose);
    }
  }
  void Query(const OverlapScene& scene, size_t t, std::vector<ColliderId>& out) {
    world->OverlapSphere(scene.towerAt[t], scene.towerRange[t], scene.towerMask[t], out, TriggerQuery::Ignore);
  }
};

// The baseline: no structure, but the scan a careful engineer would write.
// Struct of arrays, and an inner loop without branches that the compiler
// vectorises (GCC reports it with -fopt-info-vec); it writes a flag per
// creep for a block of 64, and only a block with a hit is compacted, by a
// store and a conditional increment per creep. Ids are the index + 1, the
// numbers the world hands out for this scene, ascending because the loop
// runs in index order.
struct TunedSide {
  static constexpr size_t kBlock = 64;
  std::vector<float> x, y, z, radius;
  std::vector<uint32_t> layerBit;
  std::vector<ColliderId> hits;

  explicit TunedSide(const OverlapScene& scene)
      : x(scene.position.size()),
        y(scene.position.size()),
        z(scene.position.size()),
        radius(scene.radius),
        layerBit(scene.layerBit),
        hits(scene.position.size()) {
    Move(scene);
  }
  void Move(const OverlapScene& scene) {
    for (size_t i = 0; i < x.size(); ++i) {
      x[i] = scene.position[i].x;
      y[i] = scene.position[i].y;
      z[i] = scene.position[i].z;
    }
  }
  void Query(const OverlapScene& scene, size_t t, std::vector<ColliderId>& out) {
    const glm::vec3 c = scene.towerAt[t];
    const float r = scene.towerRange[t];
    const uint32_t mask = scene.towerMask[t];
    const size_t n = x.size();
    const float* px = x.data();
    const float* py = y.data();
    const float* pz = z.data();
    const float* pr = radius.data();
    const uint32_t* pl = layerBit.data();
    ColliderId* h = hits.data();
    size_t count = 0;
    for (size_t base = 0; base < n; base += kBlock) {
      const size_t len = std::min(kBlock, n - base);
      uint32_t flag[kBlock];
      uint32_t any = 0;
      for (size_t i = 0; i < len; ++i) {
        const size_t j = base + i;
        const float dx = px[j] - c.x;
        const float dy = py[j] - c.y;
        const float dz = pz[j] - c.z;
        const float reach = r + pr[j];
        const uint32_t hit = ((pl[j] & mask) != 0) & (dx * dx + dy * dy + dz * dz <= reach * reach);
        flag[i] = hit;
        any |= hit;
      }
      if (!any) continue;
      for (size_t i = 0; i < len; ++i) {
        h[count] = static_cast<ColliderId>(base + i + 1);
        count += flag[i];
      }
    }
    out.assign(h, h + count);
  }
};

// The first baseline, kept for the record on the 10k case: the loop anyone
// writes first, branching on the mask and pushing each hit.
struct PlainSide {
  explicit PlainSide(const OverlapScene&) {}
  void Move(const OverlapScene&) {}
  void Query(const OverlapScene& scene, size_t t, std::vector<ColliderId>& out) {
    out.clear();
    const glm::vec3 c = scene.towerAt[t];
    const float r = scene.towerRange[t];
    const uint32_t mask = scene.towerMask[t];
    for (size_t i = 0; i < scene.position.size(); ++i) {
      if (!(scene.layerBit[i] & mask)) continue;
      const glm::vec3 d = scene.position[i] - c;
      const float reach = r + scene.radius[i];
      if (glm::dot(d, d) <= reach * reach) out.push_back(static_cast<ColliderId>(i + 1));
    }
  }
};

template <class Side>
void OverlapTick(benchmark::State& state, const OverlapLoad& load) {
  OverlapScene scene(load);
  Side side(scene);
  std::vector<ColliderId> out;
  out.reserve(scene.position.size());
  uint64_t found = 0;
  alloc::AllocationScope scope;
  for (auto _ : state) {
    scene.Step();
    side.Move(scene);
    for (size_t t = 0; t < scene.towerAt.size(); ++t) {
      side.Query(scene, t, out);
      found += out.size();
    }
    benchmark::DoNotOptimize(out.data());
  }
  CountAllocations(state, scope);
  state.counters["hits_per_query"] = benchmark::Counter(
      static_cast<double>(found) / (static_cast<double>(state.iterations()) * static_cast<double>(load.towers)));
}

void RegisterOverlapTicks() {
  for (const OverlapLoad& load : kLoads) {
    const std::string suffix = std::string("/") + load.name;
    benchmark::RegisterBenchmark(("BM_OverlapTick_Engine" + suffix).c_str(), OverlapTick<EngineSide>, load)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(("BM_OverlapTick_Tuned" + suffix).c_str(), OverlapTick<TunedSide>, load)
        ->Unit(benchmark::kMicrosecond);
    if (!load.onPath) {
      benchmark::RegisterBenchmark(("BM_OverlapTick_Plain" + suffix).c_str(), OverlapTick<PlainSide>, load)
          ->Unit(benchmark::kMicrosecond);
    }
  }
}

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
  CountAllocations(state, scope);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.origin.size()));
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
  CountAllocations(state, scope);
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rays.origin.size()));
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
  CountAllocations(state, scope);
  benchmark::DoNotOptimize(hits);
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
  CountAllocations(state, scope);
  state.counters["enters_per_tick"] =
      benchmark::Counter(static_cast<double>(entered) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TriggerTick)->Unit(benchmark::kMicrosecond);

// Same answers from every side over a few ticks of every load, and no
// allocation in SetPose once the world has seen every collider move.
bool CheckOverlapSidesAgree() {
  for (const OverlapLoad& load : kLoads) {
    OverlapScene scene(load);
    EngineSide engine(scene);
    TunedSide tuned(scene);
    PlainSide plain(scene);
    std::vector<ColliderId> a;
    std::vector<ColliderId> b;
    std::vector<ColliderId> c;
    for (int tick = 0; tick < 5; ++tick) {
      scene.Step();
      alloc::AllocationScope scope;
      engine.Move(scene);
      const uint64_t allocations = scope.Allocations();
      if (tick > 0 && allocations != 0) {
        std::fprintf(stderr, "%s: SetPose allocated %" PRIu64 " times in tick %d\n", load.name, allocations, tick);
        return false;
      }
      tuned.Move(scene);
      for (size_t t = 0; t < scene.towerAt.size(); ++t) {
        engine.Query(scene, t, a);
        tuned.Query(scene, t, b);
        plain.Query(scene, t, c);
        if (a != b || b != c) {
          std::fprintf(stderr, "%s tick %d tower %zu: engine found %zu, tuned scan %zu, plain loop %zu\n",
                       load.name, tick, t, a.size(), b.size(), c.size());
          return false;
        }
      }
    }
  }
  return true;
}

// Prints as the console does, and remembers each benchmark's median (or its
// only run) to print each baseline's ratio to the engine at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) {
        // A median, once present, wins over the single repetitions.
        auto& slot = times_[run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args)];
        if (median || !slot.median) slot = {run.GetAdjustedRealTime(), median};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Per load: how many times the engine's tick the baselines' ticks take.
  void PrintRatios() const {
    for (const OverlapLoad& load : kLoads) {
      const auto engine = times_.find(std::string("BM_OverlapTick_Engine/") + load.name);
      if (engine == times_.end() || engine->second.time <= 0) continue;
      for (const char* baseline : {"Tuned", "Plain"}) {
        const auto other = times_.find(std::string("BM_OverlapTick_") + baseline + "/" + load.name);
        if (other == times_.end()) continue;
        std::printf("Overlap tick %s: %s / engine = %.2fx (%s real time)\n", load.name, baseline,
                    other->second.time / engine->second.time,
                    engine->second.median && other->second.median ? "medians of" : "single runs of");
      }
    }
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
  if (!rd::CheckOverlapSidesAgree()) return 1;
  rd::RegisterOverlapTicks();
  rd::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
