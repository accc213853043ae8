// What a search costs the heap once the finder has warmed up: a routine
// search (asked, queued, searched, smoothed, answered) allocates nothing,
// its scratch arrays and answer list being the finder's own and reused; a
// ForceSearch allocates only the route it returns. So a wave of creeps
// re-routing after a build costs no heap traffic. Allocations are counted at
// the malloc level (support/alloc_counter.h), only inside the measured
// blocks.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "level/services/level_statics.h"
#include "paths/path_finder_grid_support.h"
#include "paths/path_finder_td.h"
#include "platform/core/engine.h"
#include "platform/core/field.h"
#include "platform/core/object.h"
#include "support/alloc_counter.h"

namespace rd::test {

class RouteSeeker final : public Component {
  RD_COMPONENT(RouteSeeker)
 public:
  static void Describe(Fields<RouteSeeker>&) {}
  uint32_t life = 0;
  int answers = 0;
  size_t lastSize = 0;
  const HandGrid* grid = nullptr;
  void Ask() {
    PathFinderTD::GetPath(grid->at(0, 0), grid->at(grid->cols - 1, grid->rows - 1), grid->graph,
                          PathCallback::To<&RouteSeeker::OnPath, &RouteSeeker::life>(this));
  }
  void OnPath(const std::vector<glm::vec3>& route) {
    ++answers;
    lastSize = route.size();
  }
};
RD_REGISTER_COMPONENT(RouteSeeker)

namespace {

uint64_t Count(const auto& block) {
  alloc::AllocationScope scope;
  block();
  return scope.Allocations();
}

TEST(PathFinderAllocTest, WarmSearchesAllocateOnlyForceSearchRoutes) {
  if (!alloc::Available()) GTEST_SKIP() << "allocation counting is compiled out under sanitizers (they own malloc)";
  LevelStatics::ResetAll();
  Engine engine{EngineOptions{}};
  HandGrid grid = MakeGrid(24, 24, true, RandomObstacles(24, 24, 0.2, 5, {0, 24 * 24 - 1}));
  std::vector<RouteSeeker*> seekers;
  for (int i = 0; i < 20; ++i) {
    seekers.push_back(engine.CreateObject("Seeker")->AddComponent<RouteSeeker>());
    seekers.back()->grid = &grid;
  }
  engine.RunFrame();
  PathFinderTD::Instance()->ScanNodeLimitPerFrame = 40;  // each search spans frames
  int frames = 0;
  const auto wave = [&] {
    frames = 0;
    for (RouteSeeker* s : seekers) s->Ask();
    PathFinderTD* finder = PathFinderTD::Instance();
    while ((finder->pendingCount() > 0 || finder->searching()) && frames < 1000) {
      engine.RunFrame();
      ++frames;
    }
  };
  // Warm-up: the queue, the scratch arrays and the answer list have grown.
  wave();
  wave();
  const uint64_t idle = Count([&] { engine.RunFrame(); });
  const int before = seekers[0]->answers;
  const uint64_t waveAllocations = Count(wave);
  EXPECT_GT(frames, 20) << "each search spans frames";
  EXPECT_EQ(seekers[0]->answers, before + 1);
  EXPECT_EQ(seekers.back()->answers, before + 1);
  EXPECT_GT(seekers[0]->lastSize, 1u);
  EXPECT_EQ(waveAllocations, idle * static_cast<uint64_t>(frames))
      << "a wave of 20 routine searches against as many idle frames";

  const auto force = [&] {
    auto route = PathFinderTD::ForceSearch(grid.at(0, 0), grid.at(23, 23), grid.at(5, 5), grid.graph, -1);
    EXPECT_FALSE(route.empty());
  };
  force();
  EXPECT_EQ(Count(force), 1u) << "the returned route only";
}

}  // namespace
}  // namespace rd::test
