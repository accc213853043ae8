// A battle in full swing: one tick of a level in which N creeps walk
// multi-section paths while 300 towers of the shipped roster stand beside
// them, scan, aim, fire and resolve their hits. The tick (BM_BattleTick) is
// one engine Simulate at time scale 1, as in creep_bench: the creeps' walk
// and status routines, every tower's scan and attack routine, every shot's
// flight and hit, the effects they spawn, the collider sync and the frame's
// GUI pass. Target: 2,000 creeps within 4 ms on one core (aim for 1 ms), no
// heap allocation per tick in steady state, and 500 -> 2,000 -> 8,000
// growing at most 4.5x per 4x.
//
// The towers are the content templates (cannon, missile rack, beam, pulse,
// scorcher, frost, venom and beacon, in turn), so the bench runs what a
// level runs: their shots, trails, particle shots and hit effects come from
// the object pool, filled before timing. Each tower's template is turned up
// before any tower is made from it (cooldown 0.1 s, no clip, range 12: a
// tower reads its base stat as it is created, so a change to the placed
// tower would come too late) and every flying shot goes 16 units a second
// (five times a creep). So about 1,000 shots are in flight at 2,000 creeps:
// the five shooting towers in eight fire ten volleys a second (the missile
// rack two missiles each), and a flight lasts about half a second; a beam
// is drawn for half a cooldown only. `shots` reports the mean count of
// projectiles, missiles and beams out; `effects` the area towers' rings,
// flames and glows, which hit nothing and are counted apart. (At 4.5 units
// a second, half as fast again as a creep, shots chasing creeps that cannot
// die piled up and their pools kept growing.) Creeps have 1e9 HP, so none
// dies and the count stays steady; a fifth of them fly, for the missile
// racks. Eight looping paths of 10 to 20 points over a 240 x 240 field;
// towers stand 3 units beside a path point, so every tower has creeps in
// range.
//
// Before timing, every spare shot in the pools flies once (see
// FlyEverySpare) and every creep has room for the slows it carries at once:
// a spare's first life, and a creep's most slows, allocate what later ones
// reuse, and with far more spares than are ever out the pools' turn took
// thousands of ticks to reach them all.
//
// Allocations: counted at the malloc level (tests/support/alloc_counter.h)
// inside the timed loop only. `allocs_per_tick` is everything a tick
// allocates, the engine's share included; `battle_allocs` subtracts what the
// same tick allocates in the level before any creep or tower exists. Both
// must read 0.
//
//   cmake --preset release && cmake --build --preset release --target battle_bench
//   taskset -c 11 build/release/bench/battle_bench --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true
//
// How to read it: `Time` is one tick; the 2000/500 and 8000/2000 ratios of
// the medians are the growth per 4x. The creeps' own share is creep_bench's
// figure at the same count; the rest is the towers and their shots.
// BM_BattleTickIdle keeps the towers but gives them nothing to shoot (the
// creeps are parked far away): the towers' scanning floor.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_allocs.h"
#include "bench_paths.h"

#include "level/services/level_statics.h"
#include "level/services/object_pool_manager.h"
#include "paths/path_td.h"
#include "platform/audio/audio_headless.h"
#include "platform/content/resources.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/random.h"
#include "platform/render/camera.h"
#include "support/alloc_counter.h"
#include "units/shoot_object.h"
#include "units/unit_creep.h"
#include "units/unit_tower.h"

namespace rd {
namespace {

constexpr int kPaths = 8;
constexpr int kTowers = 300;
constexpr int kWarmUpFrames = 900;
constexpr std::array<const char*, 8> kRoster = {"Towers/Cannon",     "Towers/MissileRack", "Towers/BeamTower",
                                                "Towers/PulseTower", "Towers/Scorcher",    "Towers/FrostTower",
                                                "Towers/VenomTower", "Towers/Beacon"};
// Spares per shot template and per effect template; more than a roster
// member ever has out at once at 8,000 creeps, so no spawn grows a pool.
constexpr int kShotSpares = 600;
// Every tower's turned-up figures: seconds between volleys, world units.
constexpr float kCooldown = 0.1f;
constexpr float kRange = 12.0f;
constexpr float kShotSpeed = 16.0f;  // world units a second, every flying shot
constexpr size_t kSlowRoom = 256;
constexpr size_t kSoundWindow = 64;

using bench::CountAllocs;

EngineOptions BattleOptions() {
  EngineOptions o;
  o.contentRoot = REDOUBT_CONTENT_DIR;
  return o;
}

class BattleLevel {
 public:
  BattleLevel(int count, bool idle) : engine_(BattleOptions()) {
    LevelStatics::ResetAll();
    engine_.CreateObject("Main Camera")->AddComponent<Camera>()->main = true;
    ObjectPoolManager::Init();
    // The headless recorder gives each slot of its window of recent sounds
    // its room on first use; the idle level sounds only every few ticks and
    // was still filling the 4,096 slots in its timed ticks. Nothing here
    // reads the window.
    if (auto* audio = dynamic_cast<HeadlessAudio*>(&engine_.audio())) audio->SetEventWindow(kSoundWindow);
    Rng rng(42);
    for (int p = 0; p < kPaths; ++p) paths_.push_back(bench::MakeRandomPath(engine_, rng, 10 + (p * 10) / (kPaths - 1)));
    engine_.RunFrame();  // the paths build their sections
    emptySimulateAllocs_ = CountAllocs([this] { engine_.Simulate(); });

    PlaceTowers(rng);
    SpawnCreeps(rng, count, idle);
    for (int f = 0; f < kWarmUpFrames; ++f) engine_.RunFrame();
    if (!idle) FlyEverySpare(rng);
  }
  ~BattleLevel() { ObjectPoolManager::ClearAll(); }

  Engine& engine() { return engine_; }
  double emptyAllocs() const { return emptySimulateAllocs_; }
  // Shots out of the pool right now: with `effects` false those that fly
  // or are drawn to a target (projectiles, missiles, beams), with true the
  // towers' area effects (the pulse's ring, the scorcher's flame, the
  // beacon's glow), which stand where they were spawned until their
  // particles end and hit nothing themselves.
  int ShotsOut(bool effects) const {
    int n = 0;
    for (const Object* shot : shotTemplates_) {
      const ShootObject* so = shot->GetComponent<ShootObject>();
      if (!so || (so->type == ShootObject::_ShootObjectType::Effect) != effects) continue;
      for (const Ref<Object>& o : ObjectPoolManager::GetList(shot))
        if (o && o->activeSelf()) ++n;
    }
    return n;
  }

 private:
  void PlaceTowers(Rng& rng) {
    std::vector<const Object*> templates;
    for (const char* path : kRoster) {
      std::string error;
      const Object* t = engine_.resources().LoadTemplate(path, &error);
      if (!t) {
        fprintf(stderr, "battle_bench: %s\n", error.c_str());
        std::abort();
      }
      templates.push_back(t);
      // Turned up on the template: a tower takes its figures from its base
      // stat as it is created (UnitTower::OnCreate), so a change made to the
      // instance afterwards never reaches the tower's cooldown or range.
      TowerStat& stat = const_cast<Object*>(t)->GetComponent<UnitTower>()->baseStat;
      stat.cooldown = kCooldown;
      stat.clipSize = -1;
      stat.range = kRange;
      // The shot, and what it spawns on a hit, are pooled before timing.
      const Object* shot = t->GetComponent<UnitTower>()->baseStat.shootObject.get();
      if (!shot) continue;
      shotTemplates_.push_back(shot);
      // Flights five times as fast as a creep land soon enough that the
      // count in the air levels off instead of piling up behind creeps that
      // cannot die. A beam is drawn for half its tower's cooldown (0.05 s
      // here), whatever its duration, so beams add only a few.
      if (auto* so = const_cast<Object*>(shot)->GetComponent<ShootObject>()) so->speed = kShotSpeed;
      ObjectPoolManager::New(shot, kShotSpares);
      if (const ShootObject* so = shot->GetComponent<ShootObject>(); so && so->hitEffect)
        ObjectPoolManager::New(so->hitEffect.get(), kShotSpares);
    }
    for (int i = 0; i < kTowers; ++i) {
      PathTD* path = paths_[static_cast<size_t>(i % kPaths)];
      const std::vector<PathSection>& sections = path->GetPath();
      const glm::vec3 at = sections[static_cast<size_t>(rng.Range(0, static_cast<int>(sections.size())))].pos +
                           glm::vec3(rng.Range(-3.0f, 3.0f), 0, rng.Range(-3.0f, 3.0f));
      Object* o = engine_.Instantiate(*templates[static_cast<size_t>(i) % templates.size()], at, glm::quat(1, 0, 0, 0));
      towers_.push_back(o->GetComponent<UnitTower>());
    }
    engine_.RunFrame();  // the towers stand in the level and initialise
  }

  void SpawnCreeps(Rng& rng, int count, bool idle) {
    UnitCreep* ground = groundTmpl_.AddComponent<UnitCreep>();
    UnitCreep* air = airTmpl_.AddComponent<UnitCreep>();
    airTmpl_.SetLayer(30);
    air->flying = true;
    for (UnitCreep* proto : {ground, air}) {
      proto->HPAttribute.fullHPDefault = 1e9f;
      proto->moveSpeed = 3;
      proto->pathLooping = true;
      proto->valueMin = proto->valueMax = {0};
    }
    ObjectPoolManager::New(&groundTmpl_, count);
    ObjectPoolManager::New(&airTmpl_, count / 5 + 1);
    for (int i = 0; i < count; ++i) {
      Object* o = ObjectPoolManager::Spawn(i % 5 == 4 ? &airTmpl_ : &groundTmpl_);
      auto* c = o->GetComponent<UnitCreep>();
      PathTD* path = paths_[static_cast<size_t>(i % kPaths)];
      const std::vector<PathSection>& sections = path->GetPath();
      c->Init(path, i, 0);
      // Room for the slows a creep carries at once: a frost tower fires
      // every 0.1 s and its slow lasts 2 s, so twenty from each on its
      // target, and where frost towers stand together a creep was seen with
      // more than 128. The list only grows past its most, and a creep meets
      // its most only late in a long run.
      c->slowEffect.reserve(kSlowRoom);
      const int seg = rng.Range(1, static_cast<int>(sections.size()));
      const float t = rng.Range(0.0f, 1.0f);
      glm::vec3 at = glm::mix(sections[seg - 1].pos, sections[seg].pos, t) + c->dynamicOffset;
      if (idle) at += glm::vec3(0, 0, 10000);
      o->transform().SetPosition(at);
      c->wpCounter = seg;
      c->lastPosition = at;
      if (idle) c->SetEnabled(false);
    }
  }


  // Every spare shot in the pools flies once (from a tower of its kind to a
  // creep), with the effects it spawns, before the warm-up. The pools hand
  // spares out in turn, and a spare's first life makes what its later ones
  // reuse: its routine host entry, its trail's ring, its effects' entries.
  // The pools hold far more spares than are ever out at once, so without
  // this every tick for thousands kept meeting first lives.
  // Each goes at the target its tower holds, so it lands as a tower's own
  // shot does; yet one whose creep walks further off than the launch
  // distance (a warp back to the spawn) holds its launch pitch and never
  // comes down, so the warm-up's stragglers go back to the pool at its end,
  // leaving the count in flight to the towers' own shots.
  void FlyEverySpare(Rng& rng) {
    struct Flight {
      Ref<Object> shot;
      Ref<Unit> target;
    };
    std::vector<Flight> flights;
    for (const Object* shot : shotTemplates_) {
      std::vector<UnitTower*> from;
      for (UnitTower* t : towers_)
        if (t->baseStat.shootObject.get() == shot && t->target.get()) from.push_back(t);
      if (from.empty()) continue;
      size_t spares = 0;
      for (const Ref<Object>& o : ObjectPoolManager::GetList(shot)) spares += o && !o->activeSelf();
      for (size_t i = 0; i < spares; ++i) {
        UnitTower* tower = from[static_cast<size_t>(rng.Range(0, static_cast<int>(from.size())))];
        Object* o = ObjectPoolManager::Spawn(shot, tower->transform().position() + glm::vec3(0, 1, 0),
                                             glm::quat(1, 0, 0, 0));
        if (auto* so = o ? o->GetComponent<ShootObject>() : nullptr) {
          so->Shoot(tower->target.get(), tower);
          flights.push_back({Ref<Object>(o), so->target});
        }
      }
    }
    for (int f = 0; f < kWarmUpFrames; ++f) engine_.RunFrame();
    for (const Flight& f : flights) {
      Object* o = f.shot.get();
      auto* so = o && o->activeSelf() ? o->GetComponent<ShootObject>() : nullptr;
      if (so && !so->hit && so->target.get() == f.target.get()) so->Unspawn();
    }
    for (int f = 0; f < kWarmUpFrames / 3; ++f) engine_.RunFrame();
  }

  Engine engine_;
  Object groundTmpl_{"Creep"};
  Object airTmpl_{"Flyer"};
  std::vector<PathTD*> paths_;
  std::vector<UnitTower*> towers_;
  std::vector<const Object*> shotTemplates_;
  double emptySimulateAllocs_ = 0;
};

void RunTicks(benchmark::State& state, bool idle) {
  const int count = static_cast<int>(state.range(0));
  BattleLevel level(count, idle);
  uint64_t allocations = 0;
  double shots = 0;
  double effects = 0;
  int samples = 0;
  {
    alloc::AllocationScope scope;
    for (auto _ : state) level.engine().Simulate();
    allocations = scope.Allocations();
  }
  {
    // With REDOUBT_ALLOC_TRACE set, prints where the allocations of ten
    // more ticks come from.
    alloc::AllocationTrace trace(12);
    for (int i = 0; i < 10; ++i) level.engine().Simulate();
  }
  // Sampled after timing: the count walks every pool, which a tick does not.
  for (int i = 0; i < 30; ++i, ++samples) {
    level.engine().Simulate();
    shots += level.ShotsOut(false);
    effects += level.ShotsOut(true);
  }
  const double ticks = static_cast<double>(state.iterations());
  state.counters["allocs_per_tick"] = static_cast<double>(allocations) / ticks;
  state.counters["battle_allocs"] = static_cast<double>(allocations) / ticks - level.emptyAllocs();
  state.counters["shots"] = shots / samples;
  state.counters["effects"] = effects / samples;
}

void BM_BattleTick(benchmark::State& state) { RunTicks(state, false); }
void BM_BattleTickIdle(benchmark::State& state) { RunTicks(state, true); }

BENCHMARK(BM_BattleTick)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BattleTickIdle)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rd

BENCHMARK_MAIN();
