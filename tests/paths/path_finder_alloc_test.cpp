// Route requests in steady state allocate nothing: asking (binding the
// callback, queueing) and answering reuse the finder's storage, so a wave of
// creeps re-routing after a build costs no heap traffic. Allocations are
// counted at the malloc level (support/alloc_counter.h), only inside the
// measured blocks.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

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
  std::vector<NodeTD*> graph;
  void Ask() {
    PathFinderTD::GetPath({0, 0, 0}, {1, 0, 0}, graph, PathCallback::To<&RouteSeeker::OnPath, &RouteSeeker::life>(this));
  }
  void OnPath(const std::vector<glm::vec3>&) { ++answers; }
};
RD_REGISTER_COMPONENT(RouteSeeker)

namespace {

uint64_t Count(const auto& block) {
  alloc::AllocationScope scope;
  block();
  return scope.Allocations();
}

TEST(PathFinderAllocTest, SteadyStateRequestsAndAnswersAllocateNothing) {
  if (!alloc::Available()) GTEST_SKIP() << "allocation counting is compiled out under sanitizers (they own malloc)";
  Engine engine{EngineOptions{}};
  std::vector<RouteSeeker*> seekers;
  for (int i = 0; i < 200; ++i) seekers.push_back(engine.CreateObject("Seeker")->AddComponent<RouteSeeker>());
  engine.RunFrame();
  // Warm-up: the finder exists and its queues have grown to a wave's size.
  for (int round = 0; round < 2; ++round) {
    for (RouteSeeker* s : seekers) s->Ask();
    engine.RunFrame();
    engine.RunFrame();
  }
  const uint64_t idle = Count([&] { engine.RunFrame(); });

  EXPECT_EQ(Count([&] {
              for (RouteSeeker* s : seekers) s->Ask();
            }),
            0u) << "asking";
  const int before = seekers[0]->answers;
  EXPECT_EQ(Count([&] { engine.RunFrame(); }), idle) << "a frame that answers 200 requests against an idle one";
  EXPECT_EQ(seekers[0]->answers, before + 1);
}

}  // namespace
}  // namespace rd::test
