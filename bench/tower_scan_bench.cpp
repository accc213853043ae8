// Tower target scans under a full field: 300 towers (a third each all-around,
// directional cone and straight line; half of them ground-only, priorities
// Nearest, Weakest, Toughest and First in turn, ranges 8 to 20) stand on a
// 240 x 240 field where 2,000 creeps (a fifth flying) walk straight and
// bounce off the edges at up to 9 world units per second.
//
// One iteration is one scan pass of every tower, each tower without a
// target, so every one searches (the dear case: a tower holding a target
// only re-checks it). Before each pass, with the clock paused, every creep
// takes its step and every target is cleared.
//
//   BM_TowerScan_Engine   one engine step (Engine::Simulate) in which the
//                         towers' scan routines run: an OverlapSphere into
//                         the tower's scratch list and the one-pass choice,
//                         or a sphere sweep for the straight line. The step
//                         also syncs the moved creeps' colliders and runs
//                         the creeps' per-step hook.
//   BM_TowerScan_Floor    the same step with the towers' routines stopped:
//                         what the step costs without any scan.
//   BM_TowerScan_Brute    the baseline: every tower tests every creep over
//                         struct-of-arrays positions (vectorised squared
//                         distances, then the few within reach; the same
//                         cone test; an analytic sphere sweep for the
//                         line), then the same choice.
//
// Before any timing main() runs twenty passes of both and checks that every
// tower chose the same creep each time, ties of HP included. After the runs it prints Brute/Engine and
// Brute/(Engine - Floor). The bar: the engine scan at least 10x faster than
// the brute force, and 0 allocations per pass (allocs_per_pass, counted at
// the malloc level; tests/support/alloc_counter.h).
//
//   cmake --preset release && cmake --build --preset release --target tower_scan_bench
//   taskset -c 14 build/release/bench/tower_scan_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "bench_median_reporter.h"
#include "level/services/layer_manager.h"
#include "level/services/level_statics.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "support/alloc_counter.h"
#include "units/tower_targeting.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace rd {
namespace {

constexpr int kCreeps = 2000;
constexpr int kTowers = 300;
constexpr float kField = 240.0f;
constexpr float kCreepRadius = 0.25f;  // the creeps' default collider

using P = UnitTower::_TargetPriority;
using Area = UnitTower::_TargetingArea;

// The field as the brute force keeps it (struct of arrays), and the scene
// the engine scans, built from the same seed.
class ScanField {
 public:
  ScanField() : engine_(EngineOptions{}) {
    LevelStatics::ResetAll();
    std::mt19937 rng(240);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const uint32_t ground = LayerBit(LayerManager::LayerCreep());
    const uint32_t air = LayerBit(LayerManager::LayerCreepF());
    for (int i = 0; i < kCreeps; ++i) {
      const bool flying = unit(rng) < 0.2f;
      const glm::vec3 p(unit(rng) * kField, flying ? 3.0f : unit(rng) * 0.5f, unit(rng) * kField);
      const float speed = 0.02f + unit(rng) * 0.13f;
      const float heading = unit(rng) * 6.2831853f;
      x_.push_back(p.x);
      y_.push_back(p.y);
      z_.push_back(p.z);
      vx_.push_back(std::cos(heading) * speed);
      vz_.push_back(std::sin(heading) * speed);
      layer_.push_back(flying ? air : ground);
      hp_.push_back(static_cast<float>(10 + static_cast<int>(unit(rng) * 90)));
      moved_.push_back(0);
      Object* o = engine_.CreateObject("Creep");
      o->SetActive(false);
      auto* c = o->AddComponent<UnitCreep>();
      c->flying = flying;
      c->HPAttribute.fullHPDefault = hp_.back();
      o->transform().SetPosition(p);
      o->SetActive(true);
      creeps_.push_back(c);
    }
    static constexpr P kPriorities[] = {P::Nearest, P::Weakest, P::Toughest, P::First};
    for (int t = 0; t < kTowers; ++t) {
      Object* o = engine_.CreateObject("Tower");
      o->SetActive(false);
      auto* u = o->AddComponent<UnitTower>();
      u->built = true;
      u->type = UnitTower::_TowerType::TurretTower;
      u->targetingArea = static_cast<Area>(t % 3);
      u->targetPriority = kPriorities[(t / 3) % 4];
      u->targetMode = t % 2 ? UnitTower::_TargetMode::Ground : UnitTower::_TargetMode::Hybrid;
      u->targetingDirection = unit(rng) * 360.0f;
      u->effRange = 8.0f + unit(rng) * 12.0f;
      // No turret part: the turret routine only waits, so the step's tower
      // work is the scan.
      o->transform().SetPosition({unit(rng) * kField, 1.0f, unit(rng) * kField});
      o->SetActive(true);
      towers_.push_back(u);
    }
    engine_.RunFrame();  // first frames: the creeps' and towers' Init
    for (UnitTower* u : towers_) u->RestartTypeRoutines();
    for (UnitTower* u : towers_) {
      towerAt_.push_back(u->transform().position());
      range_.push_back(u->effRange);
      mask_.push_back(u->maskTarget);
      area_.push_back(u->targetingArea);
      priority_.push_back(u->targetPriority);
      scanRot_.push_back(u->scanQuaternion);
      fov_.push_back(u->targetingFOV);
      lineDir_.push_back(u->scanDirection);
      // The straight-line scan's start and sweep radius for a unit scale.
      lineStart_.push_back(u->transform().position() + glm::vec3(0, 0.5f, 0));
    }
    hits_.resize(kCreeps);
    d2_.resize(kCreeps);
    chosen_.resize(kTowers);
    candidates_.reserve(kCreeps);
    index_.reserve(kCreeps);
    // Warm up for 50 game seconds: every tower's overlap list grows to the
    // most creeps its range will hold (the creeps cross the field meanwhile),
    // so the timed passes see only steady state.
    for (int f = 0; f < 3000; ++f) {
      Step();
      EnginePass();
    }
  }

  // Every creep walks one step (both sides see the move) and every target
  // is cleared, so the next pass searches everywhere.
  void Step() {
    for (int i = 0; i < kCreeps; ++i) {
      x_[i] += vx_[i];
      z_[i] += vz_[i];
      if (x_[i] < 0.0f || x_[i] > kField) vx_[i] = -vx_[i];
      if (z_[i] < 0.0f || z_[i] > kField) vz_[i] = -vz_[i];
      creeps_[i]->transform().SetPosition({x_[i], y_[i], z_[i]});
    }
    for (UnitTower* u : towers_) u->target = nullptr;
  }

  void EnginePass() { engine_.Simulate(); }

  void Park() {
    for (UnitTower* u : towers_) u->StopAllRoutines();
  }

  void BrutePass() {
    for (int t = 0; t < kTowers; ++t) chosen_[t] = BruteTower(t);
  }

  // Towers whose engine target differs from the brute force's choice.
  int Mismatches() const {
    int bad = 0;
    for (int t = 0; t < kTowers; ++t) {
      const Unit* want = chosen_[t] < 0 ? nullptr : creeps_[static_cast<size_t>(chosen_[t])];
      if (towers_[t]->target.get() != want) ++bad;
    }
    return bad;
  }
  int Targets() const {
    int n = 0;
    for (int c : chosen_) n += c >= 0;
    return n;
  }
  // The creeps' own distance walked (their step sums it from the moves),
  // copied in for the check; the timed passes read whatever is there.
  void SyncMoved() {
    for (int i = 0; i < kCreeps; ++i) moved_[i] = creeps_[i]->distanceMoved;
  }
  // Counts, while on, the towers whose HP priority chose among equals.
  void CountTies(bool on) { countTies_ = on; }
  int Ties() const { return ties_; }

 private:
  int BruteTower(int t) {
    const glm::vec3 at = towerAt_[t];
    const uint32_t mask = mask_[t];
    if (area_[t] == Area::StraightLine) return BruteLine(t);
    // Squared distances first, in a loop the compiler vectorises; then the
    // few within reach (a percent or two) are picked out, a branch that is
    // almost never taken and so almost never mispredicted.
    const float reach = range_[t] + kCreepRadius;
    const float reach2 = reach * reach;
    const float* xs = x_.data();
    const float* ys = y_.data();
    const float* zs = z_.data();
    float* d2 = d2_.data();
    for (int i = 0; i < kCreeps; ++i) {
      const float dx = xs[i] - at.x, dy = ys[i] - at.y, dz = zs[i] - at.z;
      d2[i] = dx * dx + dy * dy + dz * dz;
    }
    int count = 0;
    for (int i = 0; i < kCreeps; ++i)
      if (d2[i] <= reach2 && (layer_[i] & mask)) hits_[count++] = i;
    const bool cone = area_[t] == Area::DirectionalCone;
    candidates_.clear();
    for (int k = 0; k < count; ++k) {
      const int i = hits_[k];
      const glm::vec3 p(x_[i], y_[i], z_[i]);
      if (cone && !WithinAngle(scanRot_[t], TowerLookRotation(p - at), fov_[t])) continue;
      candidates_.push_back({creeps_[i], glm::distance(at, p), hp_[i], moved_[i]});
      index_.push_back(i);
    }
    const int k = ChooseTarget(candidates_, priority_[t]);
    if (countTies_ && k >= 0 && (priority_[t] == P::Weakest || priority_[t] == P::Toughest))
      for (size_t j = 0; j < candidates_.size(); ++j)
        if (static_cast<int>(j) != k && candidates_[j].unit && candidates_[j].hp == candidates_[static_cast<size_t>(k)].hp) {
          ++ties_;
          break;
        }
    const int i = k < 0 ? -1 : index_[static_cast<size_t>(k)];
    index_.clear();
    return i;
  }

  // The first creep a sphere of radius 0.5 meets moving from the start
  // along the scan direction up to the range; creeps the sphere already
  // touches at the start are skipped, as the engine's sweep skips them.
  int BruteLine(int t) {
    const glm::vec3 s = lineStart_[t];
    const glm::vec3 d = glm::normalize(lineDir_[t]);
    const float rr = 0.5f + kCreepRadius;
    float best = INFINITY;
    int chosen = -1;
    for (int i = 0; i < kCreeps; ++i) {
      if (!(layer_[i] & mask_[t])) continue;
      const glm::vec3 m(x_[i] - s.x, y_[i] - s.y, z_[i] - s.z);
      const float mm = glm::dot(m, m);
      if (mm <= rr * rr) continue;
      const float along = glm::dot(m, d);
      const float perp2 = mm - along * along;
      if (perp2 > rr * rr) continue;
      const float enter = along - std::sqrt(rr * rr - perp2);
      if (enter < 0 || enter > range_[t] || !(enter < best)) continue;
      best = enter;
      chosen = i;
    }
    return chosen;
  }

  Engine engine_;
  std::vector<UnitCreep*> creeps_;
  std::vector<UnitTower*> towers_;
  // Creeps, struct of arrays.
  std::vector<float> x_, y_, z_, vx_, vz_, hp_, moved_;
  std::vector<uint32_t> layer_;
  // Towers.
  std::vector<glm::vec3> towerAt_, lineStart_, lineDir_;
  std::vector<float> range_, fov_;
  std::vector<uint32_t> mask_;
  std::vector<Area> area_;
  std::vector<P> priority_;
  std::vector<glm::quat> scanRot_;
  // Scratch.
  std::vector<int> hits_;
  std::vector<float> d2_;
  std::vector<TargetCandidate> candidates_;
  std::vector<int> index_;
  std::vector<int> chosen_;
  bool countTies_ = false;
  int ties_ = 0;
};

ScanField& Shared() {
  // Process lifetime: one field for every benchmark, built once.
  static ScanField field;
  return field;
}

void CountAllocations(benchmark::State& state, const alloc::AllocationScope& scope) {
  state.counters["allocs_per_pass"] =
      benchmark::Counter(static_cast<double>(scope.Allocations()) / static_cast<double>(state.iterations()));
}

void BM_TowerScan_Engine(benchmark::State& state) {
  ScanField& f = Shared();
  alloc::AllocationScope scope;
  for (auto _ : state) {
    state.PauseTiming();
    f.Step();
    state.ResumeTiming();
    f.EnginePass();
  }
  CountAllocations(state, scope);
}

void BM_TowerScan_Brute(benchmark::State& state) {
  ScanField& f = Shared();
  alloc::AllocationScope scope;
  for (auto _ : state) {
    state.PauseTiming();
    f.Step();
    state.ResumeTiming();
    f.BrutePass();
  }
  CountAllocations(state, scope);
}

// Last: it stops the towers' routines for good.
void BM_TowerScan_Floor(benchmark::State& state) {
  ScanField& f = Shared();
  f.Park();
  alloc::AllocationScope scope;
  for (auto _ : state) {
    state.PauseTiming();
    f.Step();
    state.ResumeTiming();
    f.EnginePass();
  }
  CountAllocations(state, scope);
}

BENCHMARK(BM_TowerScan_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TowerScan_Brute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TowerScan_Floor)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rd

int main(int argc, char** argv) {
  using namespace rd;
  {
    // Twenty passes a step apart. The engine's hits come in no order and
    // its ties go to the lower id, the brute force's to the earlier creep:
    // HP are whole numbers from 10 to 99, so the weakest and toughest meet
    // ties among their equals in most passes, and both must choose alike.
    ScanField& f = Shared();
    int targets = 0, bad = 0;
    f.CountTies(true);
    for (int pass = 0; pass < 20; ++pass) {
      f.Step();
      f.EnginePass();
      f.SyncMoved();
      f.BrutePass();
      targets += f.Targets();
      bad += f.Mismatches();
    }
    f.CountTies(false);
    std::printf("check: 20 passes, %d choices with a target (%d among equal HP), %d differ between engine and brute force\n",
                targets, f.Ties(), bad);
    if (bad != 0) return 1;
  }
  benchmark::Initialize(&argc, argv);
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.times;
  if (t.count("BM_TowerScan_Engine") && t.count("BM_TowerScan_Brute")) {
    const double engine = t.at("BM_TowerScan_Engine"), brute = t.at("BM_TowerScan_Brute");
    std::printf("Brute/Engine: %.1fx\n", brute / engine);
    if (t.count("BM_TowerScan_Floor") && engine > t.at("BM_TowerScan_Floor"))
      std::printf("Brute/(Engine - Floor): %.1fx\n", brute / (engine - t.at("BM_TowerScan_Floor")));
  }
  benchmark::Shutdown();
  return 0;
}
