// One tap on a busy platform: the build test the build manager runs when the
// player taps a tile (PlatformTD::CheckForBlock). The platform is 32 x 32
// cells of 1, grid laid by the generator over a real slab, and three paths
// cross it: two west to east (rows 8 and 23) and one south to north (column
// 16). The tapped tile is the middle point of the first route: on the open
// slab (16, 8), on two routes and near none of the third's points.
//
//   BM_Tap/<maze>/<smoothing>   CheckForBlock(tile, -1). maze 0: the open
//                               slab; 1: walls of towers across every
//                               fourth row, a gap at alternate ends, so
//                               every route winds the length of the slab.
//                               smoothing 1: the finder's default (mean);
//                               every path object is searched again.
//                               0: off; only routes with a point on the tile
//                               (on the open slab two of three; in the
//                               maze the first only).
//
// Target: median <= 1 ms for every case (the test runs within the frame of
// the tap). Pin it:
//   cmake --preset release && cmake --build --preset release --target platform_tap_bench
//   taskset -c 12 build/release/bench/platform_tap_bench --benchmark_repetitions=10
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "level/services/level_statics.h"
#include "paths/build_grid.h"
#include "paths/node_td.h"
#include "paths/path_finder_td.h"
#include "paths/path_td.h"
#include "paths/platform_td.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/physics/collider.h"

namespace rd {
namespace {

constexpr int kSide = 32;

struct TapWorld {
  explicit TapWorld(bool maze, bool smoothing) {
    LevelStatics::ResetAll();
    BuildGrid::Publish(1);
    PathFinderTD::Instance()->pathSmoothing = smoothing ? _PathSmoothing::Mean : _PathSmoothing::None;
    Object* slab = engine.CreateObject("Platform");
    slab->transform().SetLocalScale({kSide, 1, kSide});
    slab->AddComponent<BoxCollider>();
    platform = slab->AddComponent<PlatformTD>();
    engine.RunFrame();
    // Cell (col, row) is centred at (col - 15.5, 0.6, row - 15.5).
    auto at = [](float col, float row) { return glm::vec3(col - 15.5f, 0.6f, row - 15.5f); };
    Crossing({at(-4, 8), at(kSide + 3, 8)});
    // The maze's walls stand before the other two paths start, so their
    // first routes already wind.
    if (maze) {
      for (int row = 3; row < kSide; row += 4) {
        const bool gapEast = (row / 4) % 2 == 0;
        for (int col = 0; col < kSide; ++col) {
          if (gapEast ? col >= kSide - 2 : col < 2) continue;
          platform->Prebuild(at(col, row), 0);
        }
      }
    }
    Crossing({at(-4, 23), at(kSide + 3, 23)});
    Crossing({at(16, -4), at(16, kSide + 3)});
    for (int i = 0; i < 4000 && !platform->queue.empty(); ++i) engine.RunFrame();
    // The middle of the first route: on the open slab cell (16, 8); in the
    // maze wherever the winding route has its middle point.
    const std::vector<glm::vec3>& first = platform->pathObjects[0].currentPath;
    if (!first.empty()) tap = platform->GetNearestNode(first[first.size() / 2])->pos;
  }
  ~TapWorld() { LevelStatics::ResetAll(); }

  void Crossing(std::vector<glm::vec3> ends) {
    Object* o = engine.CreateObject("Path");
    o->SetActive(false);
    auto* p = o->AddComponent<PathTD>();
    Object* a = engine.CreateObject("wp");
    a->transform().SetPosition(ends[0]);
    Object* b = engine.CreateObject("wp");
    b->transform().SetPosition(ends[1]);
    p->waypoints = {a, &platform->object(), b};
    p->generatePathObject = false;
    o->SetActive(true);
    engine.RunFrame();
  }

  Engine engine{EngineOptions{}};
  PlatformTD* platform = nullptr;
  glm::vec3 tap{0};
};

void BM_Tap(benchmark::State& state) {
  TapWorld world(state.range(0) != 0, state.range(1) != 0);
  size_t routes = 0;
  for (const PathOnPlatform& c : world.platform->pathObjects) routes += c.currentPath.empty() ? 0 : 1;
  if (routes != 3) {
    state.SkipWithError("a path has no route across the slab");
    return;
  }
  bool blocked = false;
  for (auto _ : state) {
    blocked = world.platform->CheckForBlock(world.tap, -1);
    benchmark::DoNotOptimize(blocked);
  }
  if (blocked) state.SkipWithError("the tapped tile blocks");
  size_t searched = 0;
  for (const PathOnPlatform& c : world.platform->pathObjects) searched += c.altPath.size();
  state.counters["alt_points"] = static_cast<double>(searched);
}
BENCHMARK(BM_Tap)
    ->ArgNames({"maze", "smoothing"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace rd

BENCHMARK_MAIN();
